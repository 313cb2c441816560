# How the program is linked: the build's own program as LOOPMIX_STATIC made it, and the program
# built again in scratch folders (only the program, no tests) in the ways a packager builds it:
# dynamically with LOOPMIX_STATIC=OFF, and with the usual sanitizer flags, with g++ and clang++,
# which must link, run and make the very loop of the build's program.
#   cmake -DSOURCE_DIR=<source> -DSCRATCH=<folder> -DGENERATOR=<generator> -DPROGRAM=<loopmix>
#         -DSTATIC=<ON|OFF> -DREADELF=<readelf> -DMAKE_SOUND=<make_demo_sound>
#         "-DCOMPILERS=<c++;...>" -P link_modes_check.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

# The shared libraries that a program names; none for a static one.
function(needed_libraries variable program)
  execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read ${program}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]*\\]" entries "${dynamic}")
  set(libraries)
  foreach(entry ${entries})
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${entry}")
    list(APPEND libraries ${library})
  endforeach()
  set(${variable} ${libraries} PARENT_SCOPE)
endfunction()

# A loop of a short stereo sound, with a fixed seed, in a folder of its own (TEMP.TAP goes there).
run("making the sound" ${MAKE_SOUND} ${SCRATCH}/pad.wav 0.5 2)
function(make_loop program folder)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=7 ${program}
                          ${SCRATCH}/pad.wav loop.wav /S=4096 /T=20
                  WORKING_DIRECTORY ${folder} INPUT_FILE /dev/null RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output MATCHES "^LOOPMIX Average sound generator v1\\.2\n")
    message(FATAL_ERROR "${program} does not run as it should (${status}):\n${output}")
  endif()
endfunction()
make_loop(${PROGRAM} ${SCRATCH}/expected)

needed_libraries(libraries ${PROGRAM})
if(STATIC AND libraries)
  message(FATAL_ERROR "the build's program is to be static, but it needs ${libraries}")
endif()

set(sanitizerFlags -fsanitize=address,undefined)
set(builds "g++ OFF none")
foreach(compiler ${COMPILERS})
  list(APPEND builds "${compiler} ON sanitized")
endforeach()
foreach(build ${builds})
  separate_arguments(build)
  list(GET build 0 compiler)
  list(GET build 1 static)
  list(GET build 2 flags)
  string(MAKE_C_IDENTIFIER "${compiler}-${flags}" name)
  set(folder ${SCRATCH}/${name})
  set(flagArguments)
  if(flags STREQUAL "sanitized")
    set(flagArguments -DCMAKE_CXX_FLAGS=${sanitizerFlags}
                      -DCMAKE_EXE_LINKER_FLAGS=${sanitizerFlags})
  endif()
  # No optimisation (the build type "None"): the build is checked for how it links, not for speed.
  run("configuring with ${compiler}, LOOPMIX_STATIC=${static}, ${flags}"
      ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${folder} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${compiler} -DCMAKE_BUILD_TYPE=None -DLOOPMIX_STATIC=${static}
      ${flagArguments})
  run("building with ${compiler}, ${flags}"
      ${CMAKE_COMMAND} --build ${folder} -j ${cores} --target loopmix)
  needed_libraries(libraries ${folder}/loopmix)
  if(NOT libraries MATCHES "libc\\.so")
    message(FATAL_ERROR
            "${compiler} with ${flags} made a program that is not linked dynamically: ${libraries}")
  endif()
  make_loop(${folder}/loopmix ${folder}/run)
  run("comparing the loop of ${compiler} with ${flags}"
      ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/expected/LOOP.WAV ${folder}/run/LOOP.WAV)
  file(REMOVE_RECURSE ${folder})
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
