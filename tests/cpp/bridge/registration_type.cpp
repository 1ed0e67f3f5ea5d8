// Compiled, never linked, by the registration tests of tests/cpp/CMakeLists.txt: a function registered
// under a delegate whose C function type it does not have must not compile, nor a delegate registered
// in the table of another type; the same registration with the right type, in its type's table, does.
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

#ifdef TABRIX_WRONG_TYPE
void columns(void*, int64_t, int64_t) {}  // the delegate takes two int32_t
#else
void columns(void*, int32_t, int32_t) {}
#endif

#ifdef TABRIX_FOREIGN_TABLE
const EngineClass<api::Workbook::type> kColumns = {
#else
const EngineClass<api::Worksheet::type> kColumns = {
#endif
    ENGINE_METHOD(api::Worksheet::call_002_AutoFitColumns, columns),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
