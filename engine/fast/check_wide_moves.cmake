# Fails when an object file holds an aligned 256- or 512-bit move to or from
# memory (vmovdqa, vmovdqa32, vmovdqa64, vmovaps, vmovapd with a ymm or zmm
# register and a memory operand). On Windows the stack is only 16-byte
# aligned, so such a spill faults on real systems even where Wine lets it
# pass.
#
#   cmake -DOBJDUMP=<objdump> -DOBJECTS=<a.obj;b.obj> -P check_wide_moves.cmake
cmake_policy(SET CMP0007 NEW)
if(NOT OBJDUMP OR NOT OBJECTS)
  message(FATAL_ERROR "check_wide_moves: OBJDUMP and OBJECTS are required")
endif()
set(found "")
list(REMOVE_ITEM OBJECTS "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${object}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "check_wide_moves: ${OBJDUMP} failed on ${object}: ${errors}")
  endif()
  string(REPLACE ";" "," listing "${listing}")
  string(REGEX MATCHALL "[^\n]*vmov(aps|apd|dqa|dqa32|dqa64)[ \t][^\n]*" moves "${listing}")
  foreach(line IN LISTS moves)
    if(line MATCHES "%[yz]mm" AND line MATCHES "\\(")
      string(APPEND found "\n  ${object}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Aligned wide vector moves to or from memory:${found}")
endif()
