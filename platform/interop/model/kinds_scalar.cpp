// The delegates of the Boolean, integer, floating-point, Char and enumeration kinds.
#include "model_kinds.h"

namespace interop {
namespace model {

MODEL_VALUE_KIND(KScalar<bool>)
MODEL_VALUE_KIND(KScalar<int8_t>)
MODEL_VALUE_KIND(KScalar<uint8_t>)
MODEL_VALUE_KIND(KScalar<int16_t>)
MODEL_VALUE_KIND(KScalar<uint16_t>)
MODEL_VALUE_KIND(KScalar<int32_t>)
MODEL_VALUE_KIND(KScalar<uint32_t>)
MODEL_VALUE_KIND(KScalar<int64_t>)
MODEL_VALUE_KIND(KScalar<uint64_t>)
MODEL_VALUE_KIND(KScalar<float>)
MODEL_VALUE_KIND(KScalar<double>)

}  // namespace model
}  // namespace interop
