# The module side of every bound type, generated from the API description into the build tree
# (codegen/gen_module.py) and compiled, with the shared runtime of api_runtime/, into the module of
# every interpreter. Each interpreter gets one object library with its own precompiled header.

option(TABRIX_BINDINGS "Build the generated bindings into the module" OFF)
if(NOT TABRIX_BINDINGS)
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TABRIX_BINDINGS_GENERATED "${CMAKE_BINARY_DIR}/generated/bindings")
file(GLOB_RECURSE _bindings_api CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/api/*.api" "${CMAKE_SOURCE_DIR}/api/*.lst")
set(_bindings_tools "${CMAKE_SOURCE_DIR}/codegen/gen_module.py" "${CMAKE_SOURCE_DIR}/codegen/apidesc.py")
# The split into sources follows the description, so the list is taken when configuring (a change
# of the description or of the generator configures again).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_bindings_tools})
execute_process(
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/codegen/gen_module.py" --list --api "${CMAKE_SOURCE_DIR}/api"
  OUTPUT_VARIABLE _bindings_names OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _bindings_rc)
if(NOT _bindings_rc EQUAL 0)
  message(FATAL_ERROR "codegen/gen_module.py --list failed")
endif()
string(REPLACE "\n" ";" _bindings_names "${_bindings_names}")
set(_bindings_sources "")
foreach(_name IN LISTS _bindings_names)
  list(APPEND _bindings_sources "${TABRIX_BINDINGS_GENERATED}/${_name}")
endforeach()
set(_bindings_headers "${TABRIX_BINDINGS_GENERATED}/wrp_api.h" "${TABRIX_BINDINGS_GENERATED}/wrp_generic_pieces.h")

add_custom_command(
  OUTPUT "${TABRIX_BINDINGS_GENERATED}/bindings.stamp"
  BYPRODUCTS ${_bindings_sources} ${_bindings_headers}
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/codegen/gen_module.py" --out "${TABRIX_BINDINGS_GENERATED}"
          --api "${CMAKE_SOURCE_DIR}/api"
  COMMAND ${CMAKE_COMMAND} -E touch "${TABRIX_BINDINGS_GENERATED}/bindings.stamp"
  DEPENDS ${_bindings_tools} ${_bindings_api}
  COMMENT "Generating the bindings of the bound types"
  VERBATIM)
add_custom_target(tabrix_bindings_sources DEPENDS "${TABRIX_BINDINGS_GENERATED}/bindings.stamp")

foreach(_ver IN LISTS TABRIX_PYTHON_VERSIONS)
  string(REPLACE "." "" _tag "${_ver}")
  set(_lib tabrix_bindings_py${_tag})
  add_library(${_lib} OBJECT "${CMAKE_SOURCE_DIR}/api_runtime/wrp_runtime.cpp" ${_bindings_sources})
  add_dependencies(${_lib} tabrix_bindings_sources)
  # The interpreter's headers and the runtime's folders, as the module itself sees them.
  target_include_directories(${_lib} PRIVATE
    "${CMAKE_SOURCE_DIR}/api_runtime" "${TABRIX_BINDINGS_GENERATED}"
    $<TARGET_PROPERTY:tabrix_py${_tag},INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:tabrix_host,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(${_lib} PRIVATE "${CMAKE_SOURCE_DIR}/api_runtime/wrp_bindings.h")
  # Line tables only: full debug information of thousands of template instances doubles the time.
  target_compile_options(${_lib} PRIVATE -g1)
  target_sources(tabrix_py${_tag} PRIVATE $<TARGET_OBJECTS:${_lib}>)
  target_compile_definitions(tabrix_py${_tag} PRIVATE TABRIX_BINDINGS_DEV=1)
endforeach()
