# Configures the project as `make demo` does, in a scratch folder where no test or benchmark
# framework can be found, builds only the program and the demo's sound generator, and makes the
# demo's loops with them.
#   cmake -DSOURCE_DIR=<source> -DSCRATCH=<folder> -DGENERATOR=<generator> -DCOMPILER=<c++>
#         -P demo_build_check.cmake
file(REMOVE_RECURSE ${SCRATCH})
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

run("configuring without the test frameworks"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${COMPILER} -DLOOPMIX_TESTS=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run("building the program and the demo's generator"
    ${CMAKE_COMMAND} --build ${SCRATCH} -j ${cores} --target loopmix make_demo_sound)
run("the demo" sh ${SOURCE_DIR}/tools/demo.sh ${SCRATCH})
foreach(loop PADLOOP.WAV PADLOOP.EWS)
  if(NOT EXISTS ${SCRATCH}/demo/${loop})
    message(FATAL_ERROR "the demo made no ${loop}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
