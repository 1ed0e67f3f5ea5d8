# The module side of every bound type, generated from the API description into the build tree
# (codegen/gen_module.py): the generated sources are compiled once, for the stable ABI, and linked
# with the runtime of api_runtime/ and the type objects, compiled per interpreter, into every module.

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
set(_bindings_types "${TABRIX_BINDINGS_GENERATED}/wrp_types.cpp")
set(_bindings_headers "${TABRIX_BINDINGS_GENERATED}/wrp_api.h" "${TABRIX_BINDINGS_GENERATED}/wrp_generic_pieces.h")

add_custom_command(
  OUTPUT "${TABRIX_BINDINGS_GENERATED}/bindings.stamp"
  BYPRODUCTS ${_bindings_sources} ${_bindings_types} ${_bindings_headers}
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/codegen/gen_module.py" --out "${TABRIX_BINDINGS_GENERATED}"
          --api "${CMAKE_SOURCE_DIR}/api"
  COMMAND ${CMAKE_COMMAND} -E touch "${TABRIX_BINDINGS_GENERATED}/bindings.stamp"
  DEPENDS ${_bindings_tools} ${_bindings_api}
  COMMENT "Generating the bindings of the bound types"
  VERBATIM)
add_custom_target(tabrix_bindings_sources DEPENDS "${TABRIX_BINDINGS_GENERATED}/bindings.stamp")

# The oldest interpreter of the build: its headers compile the shared part.
set(_oldest "")
foreach(_ver IN LISTS TABRIX_PYTHON_VERSIONS)
  if(_oldest STREQUAL "" OR _ver VERSION_LESS _oldest)
    set(_oldest "${_ver}")
  endif()
endforeach()
string(REPLACE "." "" _oldest_tag "${_oldest}")
string(REPLACE "." ";" _oldest_parts "${_oldest}")
list(GET _oldest_parts 0 _oldest_major)
list(GET _oldest_parts 1 _oldest_minor)
math(EXPR _limited_api "${_oldest_major} * 16777216 + ${_oldest_minor} * 65536" OUTPUT_FORMAT HEXADECIMAL)

# The generated sources, compiled once against the limited API of the oldest interpreter (stable ABI)
# and linked into every module.
add_library(tabrix_bindings OBJECT ${_bindings_sources})
add_dependencies(tabrix_bindings tabrix_bindings_sources)
target_compile_definitions(tabrix_bindings PRIVATE Py_LIMITED_API=${_limited_api})
target_include_directories(tabrix_bindings PRIVATE
  "${CMAKE_SOURCE_DIR}/api_runtime" "${TABRIX_BINDINGS_GENERATED}"
  $<TARGET_PROPERTY:tabrix_py${_oldest_tag},INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:tabrix_host,INTERFACE_INCLUDE_DIRECTORIES>)
target_precompile_headers(tabrix_bindings PRIVATE "${CMAKE_SOURCE_DIR}/api_runtime/wrp_bindings.h")
# Line tables only: full debug information of thousands of small functions doubles the time.
target_compile_options(tabrix_bindings PRIVATE -g1)

foreach(_ver IN LISTS TABRIX_PYTHON_VERSIONS)
  string(REPLACE "." "" _tag "${_ver}")
  # The runtime and the type objects, whose layout is the interpreter's.
  set(_lib tabrix_bindings_py${_tag})
  add_library(${_lib} OBJECT "${CMAKE_SOURCE_DIR}/api_runtime/wrp_runtime.cpp" ${_bindings_types})
  add_dependencies(${_lib} tabrix_bindings_sources)
  target_include_directories(${_lib} PRIVATE
    "${CMAKE_SOURCE_DIR}/api_runtime" "${TABRIX_BINDINGS_GENERATED}"
    $<TARGET_PROPERTY:tabrix_py${_tag},INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:tabrix_host,INTERFACE_INCLUDE_DIRECTORIES>)
  target_sources(tabrix_py${_tag} PRIVATE $<TARGET_OBJECTS:${_lib}> $<TARGET_OBJECTS:tabrix_bindings>)
endforeach()

# Test stand-in of the interop assembly that records delegate calls (tests/python/test_bindings*.py),
# in the assembly layout the runtime searches: testmods/recorder/tabrix/WrpInterop.Orvane.Tabrix.so.
add_library(tabrix_recording_interop SHARED "${CMAKE_SOURCE_DIR}/tests/bindings/recording_interop.cpp")
target_link_libraries(tabrix_recording_interop PRIVATE standin_common ${CMAKE_DL_LIBS})
set_target_properties(tabrix_recording_interop PROPERTIES OUTPUT_NAME WrpInterop.Orvane.Tabrix PREFIX ""
                      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/testmods/recorder/tabrix")

# The hand-written yardstick of bench/bench_bindings.py, per interpreter, beside the build's stage:
# bench/python3.X/_tabrix_bench.
foreach(_ver IN LISTS TABRIX_PYTHON_VERSIONS)
  string(REPLACE "." "" _tag "${_ver}")
  add_library(tabrix_bench_py${_tag} MODULE "${CMAKE_SOURCE_DIR}/bench/hand_bindings.cpp")
  target_include_directories(tabrix_bench_py${_tag} PRIVATE $<TARGET_PROPERTY:tabrix_py${_tag},INCLUDE_DIRECTORIES>)
  target_link_libraries(tabrix_bench_py${_tag} PRIVATE ${CMAKE_DL_LIBS})
  get_target_property(_suffix tabrix_py${_tag} SUFFIX)
  set_target_properties(tabrix_bench_py${_tag} PROPERTIES OUTPUT_NAME _tabrix_bench PREFIX "" SUFFIX "${_suffix}"
                        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench/python${_ver}")
  # Its pybind11 peer for the slowest shapes, where pybind11's headers are installed.
  if(EXISTS /usr/include/pybind11/pybind11.h)
    add_library(tabrix_bench_pyb_py${_tag} MODULE "${CMAKE_SOURCE_DIR}/bench/pybind_bindings.cpp")
    target_include_directories(tabrix_bench_pyb_py${_tag} PRIVATE $<TARGET_PROPERTY:tabrix_py${_tag},INCLUDE_DIRECTORIES>)
    target_link_libraries(tabrix_bench_pyb_py${_tag} PRIVATE ${CMAKE_DL_LIBS})
    set_target_properties(tabrix_bench_pyb_py${_tag} PROPERTIES OUTPUT_NAME _tabrix_bench_pyb PREFIX ""
                          SUFFIX "${_suffix}" CXX_VISIBILITY_PRESET hidden
                          LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench/python${_ver}")
  endif()
endforeach()
