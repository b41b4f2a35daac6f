# Build-time generators (resource data, skin bitmaps) are native programs.
# The native build leaves them in its generators folder; the cross builds
# run those copies and take the native build's fixtures and help document,
# so they are told where the native build is.
set(TORQUEL_NATIVE_BUILD "" CACHE PATH "The native build folder, whose generators and fixtures the cross builds use")
# A cross build folder configured before the generators had a folder of
# their own names the native build's old tools folder instead.
if(NOT TORQUEL_NATIVE_BUILD AND TORQUEL_HOST_TOOLS_DIR)
  get_filename_component(old_native_build ${TORQUEL_HOST_TOOLS_DIR} DIRECTORY)
  set_property(CACHE TORQUEL_NATIVE_BUILD PROPERTY VALUE ${old_native_build})
endif()
if(CMAKE_CROSSCOMPILING AND NOT TORQUEL_NATIVE_BUILD)
  message(FATAL_ERROR "Cross builds need TORQUEL_NATIVE_BUILD (the native build folder)")
endif()
# The folder of a build that holds its generator programs.
set(TORQUEL_GENERATORS_FOLDER generators)

# torquel_generator(TARGET): a native program the cross builds run.
function(torquel_generator name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${TORQUEL_GENERATORS_FOLDER})
endfunction()

# torquel_host_tool(VAR TARGET): the generator TARGET to run in this build.
function(torquel_host_tool var name)
  if(CMAKE_CROSSCOMPILING)
    set(${var} ${TORQUEL_NATIVE_BUILD}/${TORQUEL_GENERATORS_FOLDER}/${name} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${name}> PARENT_SCOPE)
  endif()
endfunction()
