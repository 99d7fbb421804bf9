# The Debian package (`make package`, or `cpack -G DEB` in the build folder):
# the program, its desktop entry, icons, AppStream metadata, manual page and
# licence texts. Its run-time dependencies are read off the binary by
# dpkg-shlibdeps. Nothing in it runs at installation or removal, so removing
# it leaves the author's projects (in their data folder) as they are.

set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${PACKAGE_DIR})

# Debian keeps manual pages and changelogs gzip-compressed, without a time
# stamp in the header (-n), so the same sources give the same package.
add_custom_command(
  OUTPUT ${PACKAGE_DIR}/velmora.1.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/velmora.1 > ${PACKAGE_DIR}/velmora.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/velmora.1
  VERBATIM)

# The release is named once, in the AppStream metadata: its newest entry must
# be this version, and its date dates the changelog.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/${APP_ID}.metainfo.xml RELEASE_LINE
     REGEX "<release version=\"[^\"]+\" date=\"[0-9-]+\"" LIMIT_COUNT 1)
if(NOT RELEASE_LINE MATCHES "version=\"${PROJECT_VERSION}\" date=\"([0-9]+)-([0-9]+)-([0-9]+)\"")
  message(FATAL_ERROR "data/${APP_ID}.metainfo.xml: its first release is not ${PROJECT_VERSION} with a date")
endif()
execute_process(COMMAND date -R -u -d "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}"
                OUTPUT_VARIABLE RELEASE_STAMP OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(VELMORA_MAINTAINER "Velmora developers <dev@velmora.app>" CACHE STRING "Maintainer of the Debian package")
file(CONFIGURE OUTPUT ${PACKAGE_DIR}/changelog CONTENT
     "velmora (${PROJECT_VERSION}) stable; urgency=medium\n\n  * Velmora ${PROJECT_VERSION}.\n\n -- ${VELMORA_MAINTAINER}  @RELEASE_STAMP@\n")
add_custom_command(
  OUTPUT ${PACKAGE_DIR}/changelog.gz
  COMMAND gzip -9nc ${PACKAGE_DIR}/changelog > ${PACKAGE_DIR}/changelog.gz
  DEPENDS ${PACKAGE_DIR}/changelog
  VERBATIM)

# The copyright file: Velmora's licence, then the list of what it ships from
# others. Licences Debian keeps in /usr/share/common-licenses are named by
# their path there; every licence text the application itself shows (About
# Velmora) comes beside it as THIRD_PARTY_NOTICES.gz.
file(CONFIGURE OUTPUT ${PACKAGE_DIR}/copyright-end CONTENT "
==============================================================================
Licence texts
==============================================================================

The full licence texts of the libraries and the typeface above are in
/usr/share/doc/velmora/THIRD_PARTY_NOTICES.gz, as Velmora shows them in
Velmora > About Velmora. On Debian systems the Apache License 2.0 is also in
/usr/share/common-licenses/Apache-2.0 and the GNU Lesser General Public
License 2.1 in /usr/share/common-licenses/LGPL-2.1.
")
add_custom_command(
  OUTPUT ${PACKAGE_DIR}/copyright
  COMMAND ${CMAKE_COMMAND} -E cat ${CMAKE_SOURCE_DIR}/LICENSE ${PACKAGE_DIR}/blank-line
          ${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES ${PACKAGE_DIR}/copyright-end > ${PACKAGE_DIR}/copyright
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES ${PACKAGE_DIR}/copyright-end
  VERBATIM)
file(CONFIGURE OUTPUT ${PACKAGE_DIR}/blank-line CONTENT "\n")
add_custom_command(
  OUTPUT ${PACKAGE_DIR}/THIRD_PARTY_NOTICES.gz
  COMMAND gzip -9nc ${DIST_DIR}/THIRD_PARTY_NOTICES.txt > ${PACKAGE_DIR}/THIRD_PARTY_NOTICES.gz
  DEPENDS ${DIST_DIR}/THIRD_PARTY_NOTICES.txt
  VERBATIM)

add_custom_target(velmora-package-files ALL
  DEPENDS ${PACKAGE_DIR}/velmora.1.gz ${PACKAGE_DIR}/changelog.gz ${PACKAGE_DIR}/copyright
          ${PACKAGE_DIR}/THIRD_PARTY_NOTICES.gz)

install(FILES data/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PACKAGE_DIR}/velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGE_DIR}/copyright ${PACKAGE_DIR}/changelog.gz ${PACKAGE_DIR}/THIRD_PARTY_NOTICES.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velmora.app)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "e-learning courses from PDF documents and images
Velmora turns PDF documents and JPEG or PNG images into an interactive
course and exports it as a ZIP that any learning management system
imports: SCORM 1.2, SCORM 2004 4th Edition, cmi5, or a web course for
any web server. Slides take hotspots with videos, notes and quizzes, and
the course player works by mouse, touch, keyboard and screen reader.")
include(CPack)
