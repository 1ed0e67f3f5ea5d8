#pragma once
// The static type objects of the typed arrays and enumerators, laid out for the interpreter the
// part is compiled for (the generated pieces give their slots as pygn::ArraySlots and IterSlots).

#include <Python.h>

#include "pygn_array_core.h"

namespace pygn {

// "_ArrayWrapper_<T>": the PyClrObject layout, default flags, base _ArrayWrapper (when this build has
// it), the wrapper slots of the object model and the tag's sequence, mapping and method tables.
PyTypeObject array_type_object(const char* name, const ArraySlots& slots);
// "_IterWrapper_<T>": the same layout with no base but object.
PyTypeObject iter_type_object(const char* name, const IterSlots& slots);

}  // namespace pygn
