# The typed collections and typed lists of every element tag, generated from the API description
# (codegen/gen_generic_lists.py) into the build tree. The module side is compiled once, for the
# stable ABI like the bindings, and linked into every module; its shared operations are
# generic/pygn_list_family.cpp (part of every module build). The stand-in side joins the interop
# assembly.

set(TABRIX_GNLIST_GENERATED "${CMAKE_BINARY_DIR}/generated/gnlist")
set(_gnlist_chunks 4)
set(_gnlist_tools "${CMAKE_SOURCE_DIR}/codegen/gen_generic_lists.py" "${CMAKE_SOURCE_DIR}/codegen/apidesc.py")
file(GLOB_RECURSE _gnlist_api CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/api/*.api" "${CMAKE_SOURCE_DIR}/api/*.lst")
set(_gnlist_module "")
math(EXPR _gnlist_last "${_gnlist_chunks} - 1")
foreach(_k RANGE 0 ${_gnlist_last})
  list(APPEND _gnlist_module "${TABRIX_GNLIST_GENERATED}/gnlist_module_${_k}.cpp")
endforeach()
set(_gnlist_interop "${TABRIX_GNLIST_GENERATED}/gnlist_interop.cpp")

add_custom_command(
  OUTPUT "${TABRIX_GNLIST_GENERATED}/gnlist.stamp"
  BYPRODUCTS ${_gnlist_module} ${_gnlist_interop}
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/codegen/gen_generic_lists.py" "${TABRIX_GNLIST_GENERATED}"
          --api "${CMAKE_SOURCE_DIR}/api"
  DEPENDS ${_gnlist_tools} ${_gnlist_api}
  COMMENT "Generating the typed collections and typed lists"
  VERBATIM)
add_custom_target(tabrix_gnlist_sources DEPENDS "${TABRIX_GNLIST_GENERATED}/gnlist.stamp")

# Module side: the limited API of the oldest interpreter (the bindings' _limited_api and _oldest_tag),
# with the bindings' generated header of the pieces they link.
add_library(tabrix_gnlist OBJECT ${_gnlist_module})
add_dependencies(tabrix_gnlist tabrix_gnlist_sources tabrix_bindings_sources)
target_compile_definitions(tabrix_gnlist PRIVATE Py_LIMITED_API=${_limited_api})
target_include_directories(tabrix_gnlist PRIVATE
  "${CMAKE_SOURCE_DIR}/api_runtime" "${CMAKE_SOURCE_DIR}/generic" "${TABRIX_BINDINGS_GENERATED}"
  $<TARGET_PROPERTY:tabrix_py${_oldest_tag},INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:tabrix_host,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(tabrix_gnlist PRIVATE -g1)
foreach(_ver IN LISTS TABRIX_PYTHON_VERSIONS)
  string(REPLACE "." "" _tag "${_ver}")
  target_sources(tabrix_py${_tag} PRIVATE $<TARGET_OBJECTS:tabrix_gnlist>)
endforeach()

# Stand-in side.
target_sources(standin_interop PRIVATE ${_gnlist_interop})
set_source_files_properties(${_gnlist_interop} DIRECTORY "${CMAKE_SOURCE_DIR}/platform" PROPERTIES GENERATED TRUE
                            COMPILE_OPTIONS -g1)
add_dependencies(standin_interop tabrix_gnlist_sources)
