# Test-only extension modules, built per interpreter into the test-module folder and never staged.
#
# _tabrix_probe runs the value conversions of marshal/ directly on Python objects and C values. It
# links a per-interpreter static library of the conversion sources, over one library of the builders
# that do not use Python.

set(_TABRIX_TESTMODS_DIR "${CMAKE_CURRENT_LIST_DIR}")
# The start-up helpers' probe (tabrix_add_startup_probe) lives beside this file.
include("${CMAKE_CURRENT_LIST_DIR}/startup_probe.cmake")
# The object model's probe (tabrix_add_objmodel_probe) too.
include("${CMAKE_CURRENT_LIST_DIR}/objmodel.cmake")
set(_TABRIX_VALUE_CORE_SOURCES
  datetime_arg_builder.cpp decimal_arg_in_builder.cpp decimal_arg_out_builder.cpp ten_pow.cpp
  timespan_arg_builder.cpp)
set(_TABRIX_VALUE_SOURCES
  py_bool_convert.cpp py_buffer_convert.cpp py_bytes_arg_builder.cpp py_char_convert.cpp py_date_convert.cpp
  py_decimal_convert.cpp py_float_convert.cpp py_index_limits.cpp py_long_convert.cpp py_nullable_convert.cpp
  py_output_parameters.cpp py_uuid_convert.cpp py_variant_convert.cpp)
list(TRANSFORM _TABRIX_VALUE_CORE_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/marshal/values/")
list(TRANSFORM _TABRIX_VALUE_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/marshal/values/")
# The shared start-up helpers they use: the interned identifiers, the type marks, the type import.
foreach(_shared py_exception_chaining py_import_type py_intern_id py_markattrs)
  list(APPEND _TABRIX_VALUE_SOURCES "${CMAKE_SOURCE_DIR}/pyshell/${_shared}.cpp")
endforeach()

function(tabrix_add_test_modules tag include libpython ext_suffix outdir)
  if(NOT TARGET tabrix_values_core)
    add_library(tabrix_values_core STATIC ${_TABRIX_VALUE_CORE_SOURCES})
    target_include_directories(tabrix_values_core PUBLIC ${TABRIX_MARSHAL_DIRS})
  endif()

  set(_values tabrix_values_py${tag})
  add_library(${_values} STATIC ${_TABRIX_VALUE_SOURCES})
  target_include_directories(${_values} PUBLIC "${include}" ${TABRIX_MARSHAL_DIRS}
                                               "${CMAKE_SOURCE_DIR}/pyshell")
  target_link_libraries(${_values} PUBLIC tabrix_values_core)

  add_library(tabrix_probe_py${tag} MODULE "${_TABRIX_TESTMODS_DIR}/probe.cpp")
  target_link_libraries(tabrix_probe_py${tag} PRIVATE ${_values} "${libpython}")
  set_target_properties(tabrix_probe_py${tag} PROPERTIES
    OUTPUT_NAME _tabrix_probe PREFIX "" SUFFIX "${ext_suffix}"
    LIBRARY_OUTPUT_DIRECTORY "${outdir}")

  tabrix_add_startup_probe("${tag}" "${include}" "${libpython}" "${ext_suffix}" "${outdir}")
  tabrix_add_objmodel_probe("${tag}" "${include}" "${libpython}" "${ext_suffix}" "${outdir}")
endfunction()
