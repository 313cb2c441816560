# Installs the build into a scratch prefix and checks what lands there: the program and its
# manual page, nothing else, and the installed program runs.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DPREFIX=<scratch> -DBINDIR=bin
#         -DMANDIR=share/man -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(program ${PREFIX}/${BINDIR}/loopmix)
set(manual ${PREFIX}/${MANDIR}/man1/loopmix.1)
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
file(RELATIVE_PATH expectedProgram ${PREFIX} ${program})
file(RELATIVE_PATH expectedManual ${PREFIX} ${manual})
set(expected ${expectedProgram} ${expectedManual})
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}; expected: ${expected}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILD_DIR}/loopmix.1 ${manual}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed manual page differs from the build's loopmix.1")
endif()

# Without arguments the program prints its banner and the syntax text and ends with exit code 1.
execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 1 OR NOT output MATCHES "^LOOPMIX Average sound generator v1\\.2\n.*Syntax:")
  message(FATAL_ERROR "the installed program does not run as it should: ${status}\n${output}")
endif()
file(REMOVE_RECURSE ${PREFIX})
