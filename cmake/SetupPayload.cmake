# Run with cmake -P at build time: copies the two plug-in modules that the
# setup program carries into OUT (only when their bytes changed, so the
# resources recompile exactly then) and writes OUT/payload.rc naming both.
# A module that is missing or empty fails the build: a setup program without
# it would leave every folder that needs that build without a plug-in.
#   -DOUT=folder -DX86=module path -DX64=module path
# Each entry has its own LANGUAGE line: the resource compiler would join a
# file name and the next entry's quoted name into one string.
cmake_minimum_required(VERSION 3.20)
set(missing "")
foreach(build X86 X64)
  set(module "${${build}}")
  set(size 0)
  if(EXISTS "${module}" AND NOT IS_DIRECTORY "${module}")
    file(SIZE "${module}" size)
  endif()
  if(size EQUAL 0)
    string(APPEND missing "\n  ${build} module: ${module}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "Setup payload: the setup program must carry both plug-in modules; "
          "missing or empty:${missing}\n"
          "Build the other architecture's module first (make builds win64, then win32, "
          "then the x86-64 setup program).")
endif()

set(script "// The plug-in modules the setup program installs (generated).\n")
foreach(build X86 X64)
  if(build STREQUAL "X86")
    set(copy "${OUT}/payload_x86.bin")
    set(entry "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\"TORQUEL.8BF\" 3000 \"${copy}\"\n")
  else()
    set(copy "${OUT}/payload_x64.bin")
    set(entry "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\"TORQUEL(X64).8BF\" 3001 \"${copy}\"\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${${build}}" "${copy}"
                  RESULT_VARIABLE copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR "Setup payload: cannot copy ${${build}} to ${copy}")
  endif()
  string(APPEND script "${entry}")
endforeach()
set(rc "${OUT}/payload.rc")
set(old "")
if(EXISTS "${rc}")
  file(READ "${rc}" old)
endif()
if(NOT old STREQUAL script)
  file(WRITE "${rc}" "${script}")
endif()
