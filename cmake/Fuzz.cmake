# make fuzz: the libFuzzer targets of tests/fuzz, built with clang against the
# whole program's code. Everything, JUCE's modules included, is built with
# the address and undefined-behaviour sanitizers and coverage instrumentation
# (CMakeLists.txt sets the flags), so that the fuzzer also steers through
# JUCE's own readers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "the fuzz build needs clang (CXX=clang++)")
endif()

set(corandel_ubsan -fsanitize=undefined -fno-sanitize-recover=undefined)

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
foreach(source ${fuzz_sources})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE corandel_core)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
  target_compile_options(${name} PRIVATE ${corandel_ubsan})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
