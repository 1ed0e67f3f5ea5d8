# The typed enumerables, arrays and enumerators of every element tag, and the generic callback table:
# generated from the element table (codegen/gen_generic_arrays.py) into the build tree. The module
# pieces compile once against the limited API of the oldest interpreter (like the bindings) and link
# into every module; the type objects compile per interpreter; the stand-in's generic interop classes
# join the interop assembly.

set(TABRIX_GENERIC_ARRAYS_GENERATED "${CMAKE_BINARY_DIR}/generated/generic_arrays")
set(_ga_dir "${TABRIX_GENERIC_ARRAYS_GENERATED}")
set(_ga_tools "${CMAKE_SOURCE_DIR}/codegen/gen_generic_arrays.py" "${CMAKE_SOURCE_DIR}/codegen/apidesc.py"
              "${CMAKE_SOURCE_DIR}/codegen/gen_interop.py")
file(GLOB_RECURSE _ga_api CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/api/*.api" "${CMAKE_SOURCE_DIR}/api/*.lst")
set(_ga_module "${_ga_dir}/pygn_array_pieces.cpp" "${_ga_dir}/pygn_iter_pieces.cpp")
set(_ga_types "${_ga_dir}/pygn_types.cpp")
set(_ga_interop "${_ga_dir}/generic_interop.cpp")
add_custom_command(
  OUTPUT "${_ga_dir}/generic_arrays.stamp"
  BYPRODUCTS ${_ga_module} ${_ga_types} ${_ga_interop}
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/codegen/gen_generic_arrays.py" "${_ga_dir}"
          --api "${CMAKE_SOURCE_DIR}/api"
  DEPENDS ${_ga_tools} ${_ga_api}
  COMMENT "Generating the typed arrays, enumerables and enumerators"
  VERBATIM)
add_custom_target(tabrix_generic_arrays_sources DEPENDS "${_ga_dir}/generic_arrays.stamp")

# The oldest interpreter of the build (its headers compile the shared part).
set(_ga_oldest "")
foreach(_ver IN LISTS TABRIX_PYTHON_VERSIONS)
  if(_ga_oldest STREQUAL "" OR _ver VERSION_LESS _ga_oldest)
    set(_ga_oldest "${_ver}")
  endif()
endforeach()
string(REPLACE "." "" _ga_oldest_tag "${_ga_oldest}")
string(REPLACE "." ";" _ga_parts "${_ga_oldest}")
list(GET _ga_parts 0 _ga_major)
list(GET _ga_parts 1 _ga_minor)
math(EXPR _ga_limited "${_ga_major} * 16777216 + ${_ga_minor} * 65536" OUTPUT_FORMAT HEXADECIMAL)

add_library(tabrix_generic_arrays OBJECT ${_ga_module})
add_dependencies(tabrix_generic_arrays tabrix_generic_arrays_sources tabrix_bindings_sources)
target_compile_definitions(tabrix_generic_arrays PRIVATE Py_LIMITED_API=${_ga_limited})
target_include_directories(tabrix_generic_arrays PRIVATE
  "${CMAKE_SOURCE_DIR}/generic" "${CMAKE_SOURCE_DIR}/api_runtime" "${TABRIX_BINDINGS_GENERATED}"
  $<TARGET_PROPERTY:tabrix_py${_ga_oldest_tag},INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:tabrix_host,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(tabrix_generic_arrays PRIVATE -g1)

foreach(_ver IN LISTS TABRIX_PYTHON_VERSIONS)
  string(REPLACE "." "" _tag "${_ver}")
  set(_lib tabrix_generic_types_py${_tag})
  add_library(${_lib} OBJECT ${_ga_types})
  add_dependencies(${_lib} tabrix_generic_arrays_sources)
  target_include_directories(${_lib} PRIVATE
    "${CMAKE_SOURCE_DIR}/generic"
    $<TARGET_PROPERTY:tabrix_py${_tag},INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:tabrix_host,INTERFACE_INCLUDE_DIRECTORIES>)
  target_sources(tabrix_py${_tag} PRIVATE $<TARGET_OBJECTS:${_lib}> $<TARGET_OBJECTS:tabrix_generic_arrays>)
endforeach()

# The stand-in's generic interop classes.
target_sources(standin_interop PRIVATE ${_ga_interop})
set_source_files_properties(${_ga_interop} TARGET_DIRECTORY standin_interop PROPERTIES COMPILE_OPTIONS -g1 GENERATED TRUE)
target_include_directories(standin_interop PRIVATE "${CMAKE_SOURCE_DIR}/platform/interop/generic")
add_dependencies(standin_interop tabrix_generic_arrays_sources)
