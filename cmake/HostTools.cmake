# Build-time generators (resource data, skin bitmaps) are native programs.
# The native build makes them; the Windows builds run the native build's
# copies, found through TORQUEL_HOST_TOOLS_DIR.
set(TORQUEL_HOST_TOOLS_DIR "" CACHE PATH "Folder of the native build's generator programs")

function(torquel_host_tool var name)
  if(CMAKE_CROSSCOMPILING)
    if(NOT TORQUEL_HOST_TOOLS_DIR)
      message(FATAL_ERROR "Cross builds need TORQUEL_HOST_TOOLS_DIR (the native build's tools folder)")
    endif()
    set(${var} ${TORQUEL_HOST_TOOLS_DIR}/${name} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${name}> PARENT_SCOPE)
  endif()
endfunction()
