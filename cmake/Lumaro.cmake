# Helpers shared by every component's CMakeLists.txt.

# lumaro_library(name [SHARED|MODULE] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A library whose include root is the repository root, so headers are
# included by their path ("platform/log/Log.h").
function(lumaro_library name)
  cmake_parse_arguments(ARG "SHARED;MODULE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  elseif(ARG_MODULE)
    set(kind MODULE)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# lumaro_executable(name SOURCES ... [DEPS ...]) -> build/bin/name
function(lumaro_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# Every test program marked TSAN (see lumaro_test), for the ThreadSanitizer run.
add_custom_target(tsan_tests)

# The build's folders as defaults for test programs run by hand, outside ctest.
add_library(lumaro_test_environment OBJECT ${CMAKE_CURRENT_LIST_DIR}/TestEnvironment.cpp)
target_compile_definitions(lumaro_test_environment PRIVATE
  LUMARO_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin" LUMARO_TEST_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
  LUMARO_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# lumaro_test(name LABEL label [PROCESSORS n] SOURCES ... [DEPS ...]): a
# GoogleTest executable whose tests run in ctest under the given label. Tests
# find the build through LUMARO_BIN_DIR, LUMARO_LIB_DIR and LUMARO_SOURCE_DIR.
# A test program run by hand gets the same folders as defaults.
# PROCESSORS: how many of ctest's parallel slots each test takes; tests that
# start whole daemons with real-time timers take more, so a loaded machine
# runs fewer of them at once.
# TSAN: the program also joins the ThreadSanitizer run: in a LUMARO_TSAN
# build its label is "tsan" and the target tsan_tests builds it.
function(lumaro_test name)
  cmake_parse_arguments(ARG "TSAN" "LABEL;PROCESSORS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:lumaro_test_environment>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The build's folders reach each test through its environment; env(1) sets
  # them because gtest_discover_tests splits a list-valued ENVIRONMENT.
  set(label ${ARG_LABEL})
  set(sanitizer_env "")
  if(LUMARO_TSAN)
    # No sleep at exit (each test is a process of its own); a report fails the
    # test. Without the sleep, a queue that a process-wide I/O thread releases
    # as the process ends is still being joined there at exit, which the
    # sanitizer would report as a leaked thread: not a race, so thread leaks
    # are not reported.
    set(sanitizer_env ";TSAN_OPTIONS=atexit_sleep_ms=0:second_deadlock_stack=1:report_thread_leaks=0")
    if(ARG_TSAN)
      set(label tsan)
      add_dependencies(tsan_tests ${name})
    endif()
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;LUMARO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;LUMARO_LIB_DIR=${CMAKE_BINARY_DIR}/lib;LUMARO_SOURCE_DIR=${CMAKE_SOURCE_DIR}${sanitizer_env}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${label} PROCESSORS ${ARG_PROCESSORS})
endfunction()

# lumaro_benchmark(name SOURCES ... [DEPS ...]) -> build/bench/name (not run by ctest)
function(lumaro_benchmark name)
  if(NOT LUMARO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
