# Build helpers shared by every folder.

# Adds each direct subfolder of DIR that has a CMakeLists.txt, in name order.
function(navi_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(child STREQUAL "support" AND dir STREQUAL "tests")
      continue()
    endif()
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# A subsystem's code: a static library of position-independent objects that the
# engine library and the test programs link. Usage:
#   navi_module(navi_util SOURCES a.cpp b.cpp LIBS navi_platform ZLIB::ZLIB)
function(navi_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(M_LIBS)
    target_link_libraries(${name} PUBLIC ${M_LIBS})
  endif()
endfunction()

# A test program: one per subsystem (or per process-wide state), each test its own
# CTest entry so that tests run in parallel and in separate processes. Usage:
#   navi_test(util_tests SOURCES geometry_test.cpp LIBS navi_util)
function(navi_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  # navi_test_runtime: the program's own runtime folder (tests/support/private_runtime.cpp).
  target_link_libraries(${name} PRIVATE ${T_LIBS} navi_test_runtime navi_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    NAVI_SHARED_DATA_DIR="${NAVI_SHARED_DATA_DIR}"
    NAVI_DEVICE_DIR="${NAVI_DEVICE_DIR}"
    NAVI_DEVICE_DATA_DIR="${NAVI_DEVICE_DATA_DIR}"
    NAVI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    NAVI_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}/tests")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # GL tests draw with Mesa's software rasteriser whatever GPU the machine has,
  # so that their pictures are the same on every machine.
  set(properties TIMEOUT ${T_TIMEOUT} ENVIRONMENT LIBGL_ALWAYS_SOFTWARE=1)
  if(NAVI_TSAN)
    # The ThreadSanitizer build makes only the threaded parts' programs; the
    # others stay defined (their folders set them up further) but unbuilt.
    if(NOT name IN_LIST NAVI_TSAN_PROGRAMS)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      return()
    endif()
    add_dependencies(navi_tsan_tests ${name})
    # Instrumented code runs several times slower.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    set(properties TIMEOUT ${T_TIMEOUT} LABELS tsan ENVIRONMENT LIBGL_ALWAYS_SOFTWARE=1)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# A test program built with ThreadSanitizer, with the platform layer compiled
# into it and without the sanitizer flags of the tree. Usage:
#   navi_tsan_test(speech_tsan SOURCES a_test.cpp ../src/voice/x.cpp)
function(navi_tsan_test name)
  cmake_parse_arguments(T "" "" "SOURCES" ${ARGN})
  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
  find_package(PNG REQUIRED)
  find_package(Freetype REQUIRED)
  file(GLOB platform_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
       ${CMAKE_SOURCE_DIR}/src/platform/ui/*.cpp)
  add_executable(${name} ${T_SOURCES} ${platform_sources} ${CMAKE_SOURCE_DIR}/tests/support/private_runtime.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    COMPILE_OPTIONS "-fsanitize=thread;-fno-omit-frame-pointer;-Wall;-Wextra" LINK_OPTIONS "-fsanitize=thread")
  target_compile_definitions(${name} PRIVATE PLAT_BUILDING=1 NAVI_SHARED_DATA_DIR="${NAVI_SHARED_DATA_DIR}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/platform
                             ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS} rt
                        PkgConfig::SDL2 PNG::PNG Freetype::Freetype PkgConfig::ESPEAK_NG)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1" TIMEOUT 300)
endfunction()
