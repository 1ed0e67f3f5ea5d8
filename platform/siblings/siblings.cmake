# Sibling packages (stand-ins), built per interpreter like the module and staged beside it:
#   orvane/kernix, orvane/mirrex, orvane/streamora     extension modules
#   orvane/pictora/__init__, printing, imaging         a package whose __init__ is an extension module
set(TABRIX_SIBLINGS_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Sets `targets_var` in the caller to the targets of the staged modules.
function(tabrix_add_siblings tag include libpython ext_suffix stage targets_var)
  set(_dir "${TABRIX_SIBLINGS_DIR}")
  set(_targets "")
  add_library(sibling_common_py${tag} OBJECT "${_dir}/sibling_common.cpp")
  target_include_directories(sibling_common_py${tag} PUBLIC "${include}" "${_dir}" "${_dir}/../common")

  # name  source  output folder below orvane/  output name
  set(_modules
    "kernix|kernix.cpp||kernix"
    "mirrex|mirrex.cpp||mirrex"
    "streamora|streamora.cpp||streamora"
    "pictora|pictora.cpp|pictora|__init__"
    "pictora_printing|pictora_printing.cpp|pictora|printing"
    "pictora_imaging|pictora_imaging.cpp|pictora|imaging")
  foreach(_entry IN LISTS _modules)
    string(REPLACE "|" ";" _fields "${_entry}")
    list(GET _fields 0 _name)
    list(GET _fields 1 _source)
    list(GET _fields 2 _folder)
    list(GET _fields 3 _output)
    set(_target sibling_${_name}_py${tag})
    add_library(${_target} MODULE "${_dir}/${_source}" $<TARGET_OBJECTS:sibling_common_py${tag}>)
    target_include_directories(${_target} PRIVATE "${include}" "${_dir}" "${_dir}/../common")
    target_link_libraries(${_target} PRIVATE "${libpython}")
    set_target_properties(${_target} PROPERTIES
      OUTPUT_NAME "${_output}" PREFIX "" SUFFIX "${ext_suffix}"
      LIBRARY_OUTPUT_DIRECTORY "${stage}/orvane/${_folder}")
    list(APPEND _targets ${_target})
  endforeach()
  set(${targets_var} ${_targets} PARENT_SCOPE)
endfunction()
