# What is installed, and the packages that cpack makes of it: on Linux a
# Debian package, on Windows a zip.

set(docs ${PROJECT_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${docs})
set(pages ${PROJECT_SOURCE_DIR}/iconflip/iconflip.1 ${PROJECT_SOURCE_DIR}/bitrows/bitrows.1)

if(WIN32)
  # The programs, a README for Windows, the licence, the manual pages as
  # plain text and the example, every text with Windows line ends.
  set(text_pages ${docs}/iconflip.txt ${docs}/bitrows.txt)
  foreach(page text_page IN ZIP_LISTS pages text_pages)
    add_custom_command(OUTPUT ${text_page}
      COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DOUTPUT=${text_page}
        -P ${PROJECT_SOURCE_DIR}/cmake/text_page.cmake
      DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/text_page.cmake VERBATIM)
  endforeach()
  set(texts packaging/README-windows.txt LICENSE examples/smiley.xbm examples/smiley.picture)
  set(windows_texts ${docs}/README.txt ${docs}/LICENSE.txt ${docs}/examples/smiley.xbm
    ${docs}/examples/smiley.picture)
  foreach(text windows_text IN ZIP_LISTS texts windows_texts)
    add_custom_command(OUTPUT ${windows_text}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${text} -DOUTPUT=${windows_text}
        -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${text} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake VERBATIM)
  endforeach()
  add_custom_target(docs ALL DEPENDS ${text_pages} ${windows_texts})
  install(TARGETS iconflip bitrows RUNTIME DESTINATION .)
  install(FILES ${docs}/README.txt ${docs}/LICENSE.txt ${text_pages} DESTINATION .)
  install(FILES ${docs}/examples/smiley.xbm ${docs}/examples/smiley.picture DESTINATION examples)
else()
  # The programs, their manual pages and the package's copyright and
  # changelog. The pages and the changelog are compressed as Debian wants
  # them, without a time stamp, so that the same sources always give the
  # same bytes.
  include(GNUInstallDirs)
  install(TARGETS iconflip bitrows RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  function(gzip_file source output)
    add_custom_command(OUTPUT ${output} COMMAND gzip -9n -c ${source} > ${output}
      DEPENDS ${source} VERBATIM)
  endfunction()
  gzip_file(${PROJECT_SOURCE_DIR}/iconflip/iconflip.1 ${docs}/iconflip.1.gz)
  gzip_file(${PROJECT_SOURCE_DIR}/bitrows/bitrows.1 ${docs}/bitrows.1.gz)
  gzip_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${docs}/changelog.gz)
  add_custom_target(docs ALL
    DEPENDS ${docs}/iconflip.1.gz ${docs}/bitrows.1.gz ${docs}/changelog.gz)

  # The copyright file states the licence in Debian's machine-readable
  # form, its terms taken from LICENSE: all that follows the copyright
  # line, each line indented, each blank line a lone full stop.
  file(READ LICENSE licence)
  string(REGEX REPLACE "^.*Copyright [^\n]*\n\n" "" terms "${licence}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " LICENSE_TERMS " ${terms}")
  configure_file(packaging/copyright.in ${docs}/copyright @ONLY)

  install(FILES ${docs}/iconflip.1.gz ${docs}/bitrows.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${docs}/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME bitmap-tools)
endif()

set(BITMAP_TOOLS_MAINTAINER "bitmap-tools authors <bitmap-tools@example.org>" CACHE STRING
  "The Debian package's Maintainer: a name and a mail address")
set(CPACK_PACKAGE_NAME bitmap-tools)
set(CPACK_PACKAGE_VENDOR "the bitmap-tools authors")
set(CPACK_PACKAGE_CONTACT "${BITMAP_TOOLS_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converters between XBM icons, byte lists and rows of binary digits")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two small command-line tools for one-bit (black and white) bitmap data."
  ""
  "iconflip reads a 48x48 XBM image and writes its pixel bytes with the bit"
  "order of each byte reversed, so that the leftmost pixel sits in the most"
  "significant bit: one item such as 0x3c, per byte, six to a line, one line"
  "per row of pixels."
  ""
  "bitrows reads a list of hexadecimal numbers, such as that byte list, and"
  "writes each as 16 binary digits into out.dat, six numbers to a line, which"
  "draws an icon's byte list as its picture.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps works out the dependencies: with the C++ runtime linked in,
# that is the C library alone.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
endif()

# Packages are made with their files' times set to that of the changelog's
# newest entry, so that the same sources give the same bytes on any day; a
# SOURCE_DATE_EPOCH of the caller's own wins.
file(STRINGS packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
set(date_pattern "([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9]+)")
if(NOT trailer MATCHES "${date_pattern}")
  message(FATAL_ERROR "packaging/changelog: no date in the newest entry's trailer line")
endif()
set(day ${CMAKE_MATCH_1})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
set(year ${CMAKE_MATCH_3})
math(EXPR day_seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR zone_seconds "${CMAKE_MATCH_8} / 100 * 3600 + ${CMAKE_MATCH_8} % 100 * 60")
if(CMAKE_MATCH_7 STREQUAL "-")
  math(EXPR zone_seconds "-${zone_seconds}")
endif()
# Days since 1970-01-01 of a day in the Gregorian calendar, counted in
# years that begin in March, so that the leap day comes last.
if(month LESS 2)
  math(EXPR year "${year} - 1")
endif()
math(EXPR march_month "(${month} + 10) % 12")
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${march_month} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR BITMAP_TOOLS_SOURCE_DATE_EPOCH "${days} * 86400 + ${day_seconds} - ${zone_seconds}")

# A Debian package must hold programs for the machine it is labelled for,
# with the dependencies worked out from that machine's C library: that
# takes a native Linux build.
if(WIN32)
  set(BITMAP_TOOLS_DEB_REFUSAL "a Debian package holds Linux programs; this build is for ${CMAKE_SYSTEM_NAME} (cpack -G ZIP makes its zip)")
elseif(CMAKE_CROSSCOMPILING)
  set(BITMAP_TOOLS_DEB_REFUSAL "this is a cross build for ${CMAKE_SYSTEM_PROCESSOR}, and dpkg-shlibdeps works out a package's dependencies only from the C library of the machine it runs on: build the package natively on the target")
endif()
configure_file(packaging/cpack-options.cmake.in ${PROJECT_BINARY_DIR}/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)
include(CPack)
