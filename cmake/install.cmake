# What an installation holds, and the Debian package made of it (`make
# package`: cpack in the release tree).
#
#   bin/diascope, bin/diascope-saver
#   libexec/xscreensaver/diascope    the demo saver under the name XScreenSaver's
#                                    hack folder gives it (Debian's xscreensaver
#                                    keeps its hacks in /usr/libexec/xscreensaver);
#                                    a link to share/diascope/Demo.scr
#   share/diascope/Demo.scr          the demo show, a self-contained saver
#   share/xscreensaver/config/diascope.xml   the hack's description for XScreenSaver's settings
#   share/applications/diascope-settings.desktop
#   share/man/man1/diascope.1.gz, share/man/man6/diascope-saver.6.gz
include(GNUInstallDirs)

install(TARGETS diascope diascope-saver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(DIASCOPE_DEMO_INSTALLED ${CMAKE_INSTALL_FULL_DATADIR}/diascope/Demo.scr)
install(FILES ${PROJECT_BINARY_DIR}/demo/Demo.scr DESTINATION ${CMAKE_INSTALL_DATADIR}/diascope
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A relative link, so that the tree works wherever it is unpacked.
set(hack_dir ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
file(RELATIVE_PATH hack_target ${CMAKE_INSTALL_PREFIX}/${hack_dir} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/diascope/Demo.scr)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${hack_dir}\")
  file(CREATE_LINK \"${hack_target}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${hack_dir}/diascope\" SYMBOLIC)
")
install(FILES data/diascope.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
configure_file(data/diascope-settings.desktop.in ${PROJECT_BINARY_DIR}/diascope-settings.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/diascope-settings.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Manual pages, compressed as Debian keeps them (-n: no name or time in
# the file, so the same page gives the same bytes).
find_program(GZIP gzip REQUIRED)
set(man_pages)
foreach(page diascope.1 diascope-saver.6)
  string(REGEX REPLACE ".*\\." "" section ${page})
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME diascope)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "diascope developers <diascope@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "slide-show screen saver player")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Plays slide-show screen savers that carry their show (pictures, captions, transition effects, schedules) "
  "as a package appended to the program file, old Windows .scr files among them: full screen, or as an "
  "XScreenSaver hack. The diascope toolkit inspects, renders, unpacks, packs and installs shows.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package installs where the tree was configured to (the desktop entry
# names the demo by its full path): /usr for `make package`.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries the programs link, as dpkg-shlibdeps finds them, and the
# fonts that captions fall back on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_STRIP_FILES ON)
include(CPack)
