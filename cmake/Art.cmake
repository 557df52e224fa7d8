# The program's images: every src/art/*.svg is compiled into qm_widgets as a text (cmake/EmbedArt.cmake), and the
# program icon is rendered into the icon-theme sizes with a .desktop file beside it, in the build tree's share/
# folder as they are installed.
include(GNUInstallDirs)

set(QM_ART_DIR ${CMAKE_SOURCE_DIR}/src/art)
file(GLOB QM_ART_SVGS CONFIGURE_DEPENDS ${QM_ART_DIR}/*.svg)
set(QM_ART_SOURCE ${CMAKE_BINARY_DIR}/generated/art/ArtData.cpp)
add_custom_command(
  OUTPUT ${QM_ART_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DSVG_DIR=${QM_ART_DIR} -DOUT=${QM_ART_SOURCE} -P ${CMAKE_CURRENT_LIST_DIR}/EmbedArt.cmake
  DEPENDS ${QM_ART_SVGS} ${CMAKE_CURRENT_LIST_DIR}/EmbedArt.cmake
  COMMENT "Compiling the images of src/art into the program"
  VERBATIM)
target_sources(qm_widgets PRIVATE ${QM_ART_SOURCE})

# The renderer runs during the build, so it is built without sanitizers: their leak report at exit would fail it.
add_executable(qm_render_icon ${QM_ART_DIR}/render/RenderIcon.cpp)
set_property(TARGET qm_render_icon PROPERTY COMPILE_OPTIONS -Wall -Wextra)
set_property(TARGET qm_render_icon PROPERTY LINK_OPTIONS "")
set_property(TARGET qm_render_icon PROPERTY RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
qm_use_wx(qm_render_icon "${QM_WX_GUI_LIBS}")

set(QM_ICON_SVG ${QM_ART_DIR}/quillmark.svg)
set(QM_SHARE_DIR ${CMAKE_BINARY_DIR}/share)
set(QM_HICOLOR_DIR ${QM_SHARE_DIR}/icons/hicolor)
set(QM_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QM_ICON_FILES ${QM_HICOLOR_DIR}/scalable/apps/quillmark.svg ${QM_SHARE_DIR}/applications/quillmark.desktop)
foreach(side ${QM_ICON_SIZES})
  list(APPEND QM_ICON_FILES ${QM_HICOLOR_DIR}/${side}x${side}/apps/quillmark.png)
endforeach()
add_custom_command(
  OUTPUT ${QM_ICON_FILES}
  COMMAND qm_render_icon ${QM_ICON_SVG} ${QM_HICOLOR_DIR} quillmark ${QM_ICON_SIZES}
  COMMAND ${CMAKE_COMMAND} -E copy ${QM_ICON_SVG} ${QM_HICOLOR_DIR}/scalable/apps/quillmark.svg
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/quillmark.desktop
          ${QM_SHARE_DIR}/applications/quillmark.desktop
  DEPENDS qm_render_icon ${QM_ICON_SVG} ${CMAKE_SOURCE_DIR}/data/quillmark.desktop
  COMMENT "Rendering the program icon"
  VERBATIM)
add_custom_target(qm_icons ALL DEPENDS ${QM_ICON_FILES})

install(DIRECTORY ${QM_HICOLOR_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
# The entry names the program by its absolute path, known only when the install runs (its prefix
# may be given then).
install(CODE "set(QM_DESKTOP_SOURCE \"${CMAKE_SOURCE_DIR}/data/quillmark.desktop\")
  set(QM_DESKTOP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QM_DESKTOP_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(QM_DESKTOP_STAGE \"${CMAKE_BINARY_DIR}/install-stage\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")")
