# The Debian package (cpack -G DEB), for LOOPMIX_DEBIAN_PACKAGE=ON: the program under /usr, linked
# dynamically as Debian's policy asks, its manual page compressed, the documents Debian expects in
# /usr/share/doc/loopmix. The release (tools/release.sh) builds it for amd64 and for arm64.
if(LOOPMIX_LINKS_STATIC)
  message(FATAL_ERROR "A Debian package links the program dynamically: give -DLOOPMIX_STATIC=OFF")
endif()
set(LOOPMIX_PACKAGE_CONTACT "The LOOPMIX developers <loopmix@example.org>" CACHE STRING
    "The package's maintainer, as Debian writes it (name <address>)")
set(LOOPMIX_DEB_DEPENDS "" CACHE STRING
    "The package's Depends, for a cross build (dpkg-shlibdeps cannot see the target's libraries)")
set(docs ${CMAKE_BINARY_DIR}/debian-docs)
set(docFolder ${CMAKE_INSTALL_DATAROOTDIR}/doc/loopmix)

# A native package's change log, in Debian's format, dated by the last commit (SOURCE_DATE_EPOCH,
# which string(TIMESTAMP) takes) so that two builds of a commit give the same bytes.
string(TIMESTAMP changeDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${docs}/changelog
     "loopmix (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}; what it brings is in /usr/share/doc/loopmix/NEWS.gz.\n\n"
     " -- ${LOOPMIX_PACKAGE_CONTACT}  ${changeDate}\n")
file(COPY ${CMAKE_SOURCE_DIR}/NEWS DESTINATION ${docs})

# gzip -9n: no name or time in the header, the same bytes from every build.
find_program(LOOPMIX_GZIP gzip REQUIRED)
set(compressed)
foreach(file ${CMAKE_BINARY_DIR}/loopmix.1 ${docs}/changelog ${docs}/NEWS)
  add_custom_command(OUTPUT ${file}.gz COMMAND ${LOOPMIX_GZIP} -9nkf ${file} DEPENDS ${file})
  list(APPEND compressed ${file}.gz)
endforeach()
add_custom_target(debian_documents ALL DEPENDS ${compressed})

install(FILES ${CMAKE_BINARY_DIR}/loopmix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/changelog.gz ${docs}/NEWS.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${docFolder})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loopmix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${LOOPMIX_PACKAGE_CONTACT})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn one recorded sound into a seamless loop for a sampler")
# CPack puts the summary first and indents each line of this by one blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "loopmix lays a recorded sound many times into a loop of fixed length, each
time from another offset, alternately added and subtracted, scales the sum to
full range and starts the loop at the sample nearest to zero. The sound's
character is spread evenly over the loop, which plays as a steady texture
without a click at the loop point. It reads and writes WAV files and EWS
wave-sample files.")
if(LOOPMIX_DEB_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${LOOPMIX_DEB_DEPENDS})
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_stage_times.cmake)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
