# What `make install` puts where, and the Debian package made of the same
# files (CPack's DEB generator, dependencies from the linked libraries).
include(GNUInstallDirs)

# Installing builds nothing: `make install` and `make deb` build the two
# programs and the pages first, so the tests stay out of a release build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Debian keeps games in /usr/games (the package); `make install` puts
# them in bin under its PREFIX.
set(GURDO_INSTALL_BINDIR "games" CACHE STRING "Where gurdo and gurdo-sim go, under the prefix")

set(GURDO_PROGRAMS gurdo-sim)
if(TARGET gurdo)
  list(PREPEND GURDO_PROGRAMS gurdo)
endif()
install(TARGETS ${GURDO_PROGRAMS} RUNTIME DESTINATION ${GURDO_INSTALL_BINDIR})

# The standalone relay is no game: it goes with the other programs, and its
# systemd units (one relay, and one of several behind a proxy), which name
# where it went, with the system's units; the proxy's configuration with
# the examples.
if(TARGET gurdo-relay)
  install(TARGETS gurdo-relay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(unit_name gurdo-relay.service gurdo-relay@.service)
    install(CODE "
      file(READ \"${CMAKE_SOURCE_DIR}/dist/${unit_name}\" unit)
      string(REPLACE \"/usr/bin/gurdo-relay\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/gurdo-relay\" unit \"\${unit}\")
      file(WRITE \"${CMAKE_BINARY_DIR}/dist/${unit_name}\" \"\${unit}\")")
    install(FILES ${CMAKE_BINARY_DIR}/dist/${unit_name} DESTINATION lib/systemd/system)
  endforeach()
  install(FILES dist/nginx/gurdo-relays.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/nginx)
endif()

# The web page that gurdo --host serves, as make web built it (make install
# and make deb build it first), in share/gurdo/site beside the programs'
# folder, where gurdo looks for it.
set(GURDO_WEB_SITE_DIR "${PROJECT_SOURCE_DIR}/build-web/site" CACHE PATH "The built web page to install")
install(DIRECTORY "${GURDO_WEB_SITE_DIR}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/gurdo/site OPTIONAL
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The manual pages and the changelog, compressed as Debian wants them
# (gzip -n: no name or time stamp inside, so the bytes do not change).
set(GURDO_COMPRESSED_DOCS "")
foreach(source doc/gurdo.6 doc/gurdo-sim.6 doc/gurdo-relay.8 doc/changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND GURDO_COMPRESSED_DOCS ${compressed})
endforeach()
add_custom_target(gurdo_docs ALL DEPENDS ${GURDO_COMPRESSED_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/doc/gurdo.6.gz ${CMAKE_BINARY_DIR}/doc/gurdo-sim.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET gurdo-relay)
  install(FILES ${CMAKE_BINARY_DIR}/doc/gurdo-relay.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
endif()
install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop entry for `gurdo --window`, and its icons drawn at build time.
if(TARGET gurdo_window)
  install(FILES data/gurdo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_BINARY_DIR}/gurdo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size ${GURDO_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/gurdo.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gurdo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Gurdo for Linux authors <gurdo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "digit-shooting game for 1-4 players at one keyboard")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Rows of digit invaders step in from the right; each player turns an aim"
  "symbol through the digits and fires at the nearest matching invader before"
  "it reaches the exit. One to four players share one keyboard, in contest or"
  "team play. The same menu opens a four-register RPN calculator with large"
  "digits that plays each result as a tune."
  "."
  "It plays in a text terminal, with PC-speaker sound through SDL. gurdo-sim"
  "runs it on a simulated PC from a script, and replays games recorded with"
  "gurdo --record.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Directories as dpkg makes them: 0755, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
