// Column auto-fit of Orvane.Tabrix.Worksheet over the engine's font metrics (engine/autofit.h).
// The options are accepted and not read: every column is fitted to its cells' unwrapped text.
#include "engine/autofit.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::kMaxColumn;
using ::engine::kMaxRow;

void fit(void* self, int64_t first_row, int64_t first_column, int64_t last_row, int64_t last_column) {
    call_void([&] {
        ::engine::auto_fit_columns(receiver_as<WorksheetObject>(self)->sheet(),
                                   ::engine::make_area(first_row, first_column, last_row, last_column));
    });
}

void column_rows(void* self, int32_t column, int32_t first_row, int32_t last_row) {
    fit(self, first_row, column, last_row, column);
}
void column(void* self, int32_t column) { fit(self, 0, column, kMaxRow, column); }
void all(void* self) { fit(self, 0, 0, kMaxRow, kMaxColumn); }
void all_options(void* self, void*) { all(self); }
void columns(void* self, int32_t first_column, int32_t last_column) {
    fit(self, 0, first_column, kMaxRow, last_column);
}
void columns_options(void* self, int32_t first_column, int32_t last_column, void*) {
    columns(self, first_column, last_column);
}
void area(void* self, int32_t first_row, int32_t first_column, int32_t last_row, int32_t last_column) {
    fit(self, first_row, first_column, last_row, last_column);
}
void area_options(void* self, int32_t first_row, int32_t first_column, int32_t last_row, int32_t last_column, void*) {
    area(self, first_row, first_column, last_row, last_column);
}

const EngineClass<api::Worksheet::type> kWorksheetAutoFit = {
    ENGINE_METHOD(api::Worksheet::call_000_AutoFitColumn, column_rows),
    ENGINE_METHOD(api::Worksheet::call_001_AutoFitColumn, column),
    ENGINE_METHOD(api::Worksheet::call_000_AutoFitColumns, all),
    ENGINE_METHOD(api::Worksheet::call_001_AutoFitColumns, all_options),
    ENGINE_METHOD(api::Worksheet::call_002_AutoFitColumns, columns),
    ENGINE_METHOD(api::Worksheet::call_003_AutoFitColumns, columns_options),
    ENGINE_METHOD(api::Worksheet::call_004_AutoFitColumns, area),
    ENGINE_METHOD(api::Worksheet::call_005_AutoFitColumns, area_options),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
