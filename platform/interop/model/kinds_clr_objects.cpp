// The delegates of the class, interface, value-type, array, untyped and handle kinds.
#include "model_kinds.h"

namespace interop {
namespace model {

MODEL_VALUE_KIND(KClass)
MODEL_VALUE_KIND(KStruct)
MODEL_VALUE_KIND(KArray)
MODEL_VALUE_KIND(KHandle)
MODEL_RECORD_KIND(KInterface)
MODEL_RECORD_KIND(KUntyped)

}  // namespace model
}  // namespace interop
