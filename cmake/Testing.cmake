# torquel_add_gtest(NAME SOURCES ... LIBS ... [OWN_ENVIRONMENT])
# A GoogleTest executable. Natively every test case is a CTest entry; in the
# x86-64 Windows build the executable runs once under Wine; the x86 build's
# run in the x86 lane (lanes/test-x86). A Windows test program gets a registry and a temporary
# folder of its own (testhost/testing/private_test_environment.cpp) unless it
# says OWN_ENVIRONMENT.
if(WIN32)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(torquel_add_gtest name)
  cmake_parse_arguments(T "OWN_ENVIRONMENT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest)
  if(WIN32)
    if(NOT T_OWN_ENVIRONMENT)
      target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testhost/testing/private_test_environment.cpp)
    endif()
    if(NOT TORQUEL_NO_RUN_TESTS)
      add_test(NAME ${name} COMMAND ${name} --gtest_color=no
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
