# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS): every staged file and
# folder gets the time of the last commit, SOURCE_DATE_EPOCH, as its mtime, which the DEB
# generator writes into the package, so that two builds of a commit give the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
if(staged)
  execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${staged}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
