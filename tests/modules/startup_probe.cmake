# _tabrix_startup_probe runs the start-up helpers of pyshell/ and marshal/ (interned identifiers, type
# marks, handle converters, the String converter, the chaining error helpers) directly.

set(_TABRIX_STARTUP_PROBE_SOURCES
  marshal/values/py_string_convert.cpp marshal/values/py_wrapper_convert.cpp
  pyshell/py_exception_chaining.cpp pyshell/py_intern_id.cpp pyshell/py_markattrs.cpp)
list(TRANSFORM _TABRIX_STARTUP_PROBE_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/")

function(tabrix_add_startup_probe tag include libpython ext_suffix outdir)
  add_library(tabrix_startup_probe_py${tag} MODULE "${CMAKE_SOURCE_DIR}/tests/modules/startup_probe.cpp"
                                                  ${_TABRIX_STARTUP_PROBE_SOURCES})
  target_include_directories(tabrix_startup_probe_py${tag} PRIVATE "${include}" ${TABRIX_MARSHAL_DIRS}
                                                                   "${CMAKE_SOURCE_DIR}/pyshell")
  target_link_libraries(tabrix_startup_probe_py${tag} PRIVATE "${libpython}")
  set_target_properties(tabrix_startup_probe_py${tag} PROPERTIES
    OUTPUT_NAME _tabrix_startup_probe PREFIX "" SUFFIX "${ext_suffix}"
    LIBRARY_OUTPUT_DIRECTORY "${outdir}")
endfunction()
