// Orvane.Tabrix.Range.AutoFill over the engine's auto-fill (engine/auto_fill.h): the range's cells
// extended over a target range of the same sheet that holds it.
#include "engine/auto_fill.h"
#include "engine_cells.h"

namespace interop {
namespace bridge {
namespace {

void auto_fill_into(void* self, void* target, int32_t type) {
    auto range = receiver_as<RangeObject>(self);
    auto into = argument_as<RangeObject>(target, "target");
    enum_arg(type, "Orvane.Tabrix.AutoFillType", "autoFillType");
    if (into->sheet_ref() != range->sheet_ref())
        throw_argument("The target range must be on the range's worksheet. (Parameter 'target')");
    ::engine::auto_fill(range->sheet(), range->area(), into->area(), static_cast<::engine::FillType>(type));
}

void auto_fill(void* self, void* target) {
    call_void([&] { auto_fill_into(self, target, int32_t(::engine::FillType::Default)); });
}
void auto_fill_type(void* self, void* target, int32_t type) {
    call_void([&] { auto_fill_into(self, target, type); });
}

const EngineClass<api::Range::type> kRangeFill = {
    ENGINE_METHOD(api::Range::call_000_AutoFill, auto_fill),
    ENGINE_METHOD(api::Range::call_001_AutoFill, auto_fill_type),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
