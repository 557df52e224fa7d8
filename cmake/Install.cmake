# What `cmake --install` lays out under a prefix. The program finds its libraries and its help book in
# its own folder (the real file behind /proc/self/exe), so they go beside it in bin/. A program in
# lib/quillmark behind a bin/ link would do as well for the libraries, but the toolkit takes the
# prefix to be the folder above the program's "bin", and that is where share/ (help book, catalogues)
# is looked for. Icons and the desktop entry are installed with the art (cmake/Art.cmake), the help
# book with the help (help/CMakeLists.txt). Every library the program needs is the system's, so the
# installed files carry no search path at all.
include(GNUInstallDirs)

install(TARGETS Quillmark64 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Folioscan64 Novaprobe64 LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
# The file-manager extension beside the program (it starts the program from its own folder), and the
# file manager's module in that file manager's extension folder under the prefix.
install(TARGETS qmext64 LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET qmext-nautilus)
  install(TARGETS qmext-nautilus LIBRARY DESTINATION ${QM_NAUTILUS_MODULE_DIR})
endif()

if(QM_TESTS)
  # Installs this build into a fresh prefix and checks what a user's system would get.
  add_test(NAME install
    COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check_install.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install PROPERTIES LABELS install TIMEOUT 300)
endif()
