# The files that cannot take the version from CMake say the one that CMake holds: NEWS begins with
# this release's notes, and every version that the README names (a "version X.Y.Z", an archive's
# loopmix-X.Y.Z or a package's loopmix_X.Y.Z) is this one.
#   cmake -DSOURCE_DIR=<source> -DVERSION=<x.y.z> -P version_check.cmake
file(STRINGS ${SOURCE_DIR}/NEWS news LIMIT_COUNT 1)
if(NOT news MATCHES "^loopmix ${VERSION} \\(")
  message(FATAL_ERROR "NEWS begins with \"${news}\", not with the notes of ${VERSION}")
endif()

file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCHALL "(loopmix[-_]|[Vv]ersion )[0-9]+\\.[0-9]+(\\.[0-9]+)?" named "${readme}")
if(NOT named)
  message(FATAL_ERROR "the README names no version")
endif()
foreach(mention ${named})
  string(REGEX REPLACE "^(loopmix[-_]|[Vv]ersion )" "" version "${mention}")
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "the README names \"${mention}\", but the version is ${VERSION}")
  endif()
endforeach()
