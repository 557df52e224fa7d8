# Run by `cmake --install`: installs the desktop entry with the installed program's absolute path in
# its Exec line, so the menu entry starts the program wherever the prefix put it, whatever PATH holds.
# The prefix is the one of this install (`--prefix` included); DESTDIR is left out of the path, since
# it only stages the files.
#
# In: QM_DESKTOP_SOURCE (the entry, with "Exec=Quillmark64"), QM_DESKTOP_BINDIR and QM_DESKTOP_DATADIR
# (the install folders as configured, relative to the prefix or absolute), QM_DESKTOP_STAGE (a folder
# of the build tree for the rewritten entry).

function(qm_install_folder dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# The program as one argument of an Exec line: quoted when it holds a character the desktop entry
# format reserves (with `"`, `` ` ``, `$` and `\` escaped inside the quotes), "%" doubled, and
# then every "\" doubled once more for the key file's own escaping.
function(qm_exec_argument path out)
  if(path MATCHES "[\n\r\t]")
    message(FATAL_ERROR "The program's path cannot be written into a desktop entry: ${path}")
  endif()
  set(argument "${path}")
  if(argument MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" argument "${argument}")
    string(REPLACE "\"" "\\\"" argument "${argument}")
    string(REPLACE "`" "\\`" argument "${argument}")
    string(REPLACE "$" "\\$" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "%" "%%" argument "${argument}")
  string(REPLACE "\\" "\\\\" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

qm_install_folder("${QM_DESKTOP_BINDIR}" bindir)
qm_install_folder("${QM_DESKTOP_DATADIR}" datadir)
qm_exec_argument("${bindir}/Quillmark64" exec)

file(READ "${QM_DESKTOP_SOURCE}" entry)
string(REPLACE "\nExec=Quillmark64\n" "\nExec=${exec}\n" installed "${entry}")
if(installed STREQUAL entry)
  message(FATAL_ERROR "${QM_DESKTOP_SOURCE} has no line \"Exec=Quillmark64\" to complete")
endif()
file(MAKE_DIRECTORY "${QM_DESKTOP_STAGE}")
file(WRITE "${QM_DESKTOP_STAGE}/quillmark.desktop" "${installed}")
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${QM_DESKTOP_STAGE}/quillmark.desktop")
