# _tabrix_objmodel runs the object model of marshal/ and pyshell/ directly (hosts and validity, the
# wrapper slots, the type map, descriptors, the module-init pattern) over its own binding of the
# exchange and object services, attached to the runtime orvane.tabrix started.

set(_TABRIX_OBJMODEL_SOURCES
  marshal/objects/py_method_object_type.cpp marshal/objects/py_host_state.cpp
  marshal/objects/py_instance_method_descriptor.cpp marshal/objects/py_mixed_method_descriptor.cpp
  marshal/objects/py_static_field_descriptor.cpp marshal/objects/py_static_method_descriptor.cpp
  marshal/objects/py_type_protocol.cpp marshal/objects/py_types_map.cpp marshal/values/py_wrapper_convert.cpp
  pyshell/py_exception_chaining.cpp pyshell/py_intern_id.cpp pyshell/py_markattrs.cpp
  pyshell/py_import_type.cpp pyshell/py_module_protocol.cpp pyshell/py_siblings.cpp pyshell/py_version_attr.cpp)
list(TRANSFORM _TABRIX_OBJMODEL_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/")

function(tabrix_add_objmodel_probe tag include libpython ext_suffix outdir)
  add_library(tabrix_objmodel_py${tag} MODULE "${CMAKE_SOURCE_DIR}/tests/modules/objmodel.cpp"
                                              ${_TABRIX_OBJMODEL_SOURCES})
  target_include_directories(tabrix_objmodel_py${tag} PRIVATE "${include}" ${TABRIX_MARSHAL_DIRS}
                                                              "${CMAKE_SOURCE_DIR}/pyshell")
  target_link_libraries(tabrix_objmodel_py${tag} PRIVATE tabrix_host "${libpython}")
  set_target_properties(tabrix_objmodel_py${tag} PROPERTIES
    OUTPUT_NAME _tabrix_objmodel PREFIX "" SUFFIX "${ext_suffix}"
    LIBRARY_OUTPUT_DIRECTORY "${outdir}")
endfunction()
