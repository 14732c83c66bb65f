# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes from it.
include(GNUInstallDirs)

set(PK_APP_ID io.github.paint_kettle.paintkettle)
set(PK_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/paint-kettle)

install(TARGETS paint-kettle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES assets/${PK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/${PK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(PK_ICONS ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 32)
  install(FILES assets/png/logo_${size}.png DESTINATION ${PK_ICONS}/${size}x${size}/apps
          RENAME paint-kettle.png)
endforeach()
foreach(size 48 64 128 256)
  install(FILES assets/icons/paint-kettle_${size}.png DESTINATION ${PK_ICONS}/${size}x${size}/apps
          RENAME paint-kettle.png)
endforeach()
install(FILES assets/icons/paint-kettle.svg DESTINATION ${PK_ICONS}/scalable/apps)

# The manual page and the changelog, compressed the way Debian wants them: at the highest level,
# without the file's name and time, so that every build makes the same bytes.
file(STRINGS cmake/debian/changelog PK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PK_CHANGELOG_TOP MATCHES "^paint-kettle \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with version ${PROJECT_VERSION}")
endif()
find_program(PK_GZIP gzip REQUIRED)
set(PK_COMPRESSED)
foreach(pair "docs/paint-kettle.1;paint-kettle.1.gz" "cmake/debian/changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${output}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${PK_GZIP} ${CMAKE_SOURCE_DIR}/${source}
            ${CMAKE_BINARY_DIR}/${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND PK_COMPRESSED ${CMAKE_BINARY_DIR}/${output})
endforeach()
add_custom_target(pk_compressed_docs ALL DEPENDS ${PK_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/paint-kettle.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES cmake/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${PK_DOCDIR})

# cpack -G DEB from a Release build: paint-kettle_<version>_<arch>.deb, its dependencies read
# from the binary by dpkg-shlibdeps, the binary stripped.
set(CPACK_PACKAGE_NAME paint-kettle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Paint Kettle developers")
set(CPACK_PACKAGE_CONTACT "The Paint Kettle developers <developers@paint-kettle.github.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drawing and colouring program for young children")
# Lines of the description within 80 characters, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION
    "Paint Kettle has one window with a white drawing area, a pencil in three
widths, a wide eraser and a paint kettle that pours colour into closed areas
but never over the black outlines of a colouring page. Colours come from a
gradient palette; five colouring pages are put down from their thumbnails.
It works with a mouse, a graphics tablet, a touch screen or an interactive
whiteboard.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING AND PK_DEB_ARCHITECTURE)
  # A cross build (cmake/arm64.sh) names its architecture, and the dependencies dpkg-shlibdeps
  # found for it in its sysroot (the system's own packages are another architecture's).
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PK_DEB_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${PK_DEB_DEPENDS}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://paint-kettle.github.io/)
include(CPack)
