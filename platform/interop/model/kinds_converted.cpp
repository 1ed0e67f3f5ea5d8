// The delegates of the String, Byte[], Object, Guid, DateTime and pictora value kinds, and of void results.
#include "model_kinds.h"

namespace interop {
namespace model {

MODEL_VALUE_KIND(KString)
MODEL_VALUE_KIND(KBytes)
MODEL_VALUE_KIND(KObject)
template void instance_call<KVoid>(void*, Site);
template void static_call<KVoid>(Site);
MODEL_RECORD_KIND(KGuid)
MODEL_RECORD_KIND(KDateTime)
MODEL_RECORD_KIND(KColor)
MODEL_RECORD_KIND(KSize)

}  // namespace model
}  // namespace interop
