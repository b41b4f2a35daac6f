# Run with cmake -P at build time: copies the two plug-in modules that the
# setup program carries into OUT (only when their bytes changed, so the
# resources recompile exactly then) and writes OUT/payload.rc naming the ones
# that exist. A module that is not built yet is left out of the script; its
# copy is an empty placeholder so that the build's dependencies still hold.
#   -DOUT=folder -DX86=module path -DX64=module path
# Each entry has its own LANGUAGE line: the resource compiler would join a
# file name and the next entry's quoted name into one string.
set(script "// The plug-in modules the setup program installs (generated).\n")
cmake_minimum_required(VERSION 3.20)
foreach(build X86 X64)
  if(build STREQUAL "X86")
    set(copy "${OUT}/payload_x86.bin")
    set(entry "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\"TORQUEL.8BF\" 3000 \"${copy}\"\n")
  else()
    set(copy "${OUT}/payload_x64.bin")
    set(entry "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\"TORQUEL(X64).8BF\" 3001 \"${copy}\"\n")
  endif()
  if(EXISTS "${${build}}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${${build}}" "${copy}")
    string(APPEND script "${entry}")
  else()
    message(WARNING "Setup payload: ${build} module missing (${${build}}); left out")
    if(NOT EXISTS "${copy}")
      file(WRITE "${copy}" "")
    endif()
  endif()
endforeach()
set(rc "${OUT}/payload.rc")
set(old "")
if(EXISTS "${rc}")
  file(READ "${rc}" old)
endif()
if(NOT old STREQUAL script)
  file(WRITE "${rc}" "${script}")
endif()
