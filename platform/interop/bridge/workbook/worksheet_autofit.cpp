// Column and row auto-fit of Orvane.Tabrix.Worksheet over the engine's font metrics
// (engine/autofit.h). The options are accepted and not read: every column is fitted to its cells'
// unwrapped text, every row to its cells' lines as they wrap.
#include "engine/autofit.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::kMaxColumn;
using ::engine::kMaxRow;

// Every column fit ends here. Bounds are zero-based and inclusive, in the order first row, first
// column, last row, last column, and the receiver is resolved inside call_void along with the
// area.
void fit(void* self, int64_t first_row, int64_t first_column, int64_t last_row, int64_t last_column) {
    call_void([&] {
        ::engine::auto_fit_columns(receiver_as<WorksheetObject>(self)->sheet(),
                                   ::engine::make_area(first_row, first_column, last_row, last_column));
    });
}

// The column comes first in this overload but fit wants rows and columns interleaved: column 3
// with rows 0 to 9 becomes fit(0, 3, 9, 3), so only those rows' cells set the width.
void column_rows(void* self, int32_t column, int32_t first_row, int32_t last_row) {
    fit(self, first_row, column, last_row, column);
}
// With no rows given, the area runs from row 0 to kMaxRow, the last row index.
void column(void* self, int32_t column) { fit(self, 0, column, kMaxRow, column); }
void all(void* self) { fit(self, 0, 0, kMaxRow, kMaxColumn); }
// The options pointer is left unnamed and never looked at, so null and a real object give the same
// fit.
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

// Takes both rows before both columns, unlike fit, and puts them back in make_area's interleaved
// order. With only_auto left false, rows that have a height of their own are fitted too.
void fit_rows(void* self, int64_t first_row, int64_t last_row, int64_t first_column, int64_t last_column,
              bool only_auto = false) {
    call_void([&] {
        ::engine::auto_fit_rows(receiver_as<WorksheetObject>(self)->sheet(),
                                ::engine::make_area(first_row, first_column, last_row, last_column), only_auto);
    });
}

// Fits one row by the cells of the given columns alone, so both row bounds are the same.
void row_columns(void* self, int32_t row, int32_t first_column, int32_t last_column) {
    fit_rows(self, row, row, first_column, last_column);
}
void row_columns_options(void* self, int32_t row, int32_t first_column, int32_t last_column, void*) {
    row_columns(self, row, first_column, last_column);
}
// The same four integers as area, in another order: here the second is the end row, there it is
// the first column.
void rows_area(void* self, int32_t start_row, int32_t end_row, int32_t start_column, int32_t end_column) {
    fit_rows(self, start_row, end_row, start_column, end_column);
}
void row(void* self, int32_t row) { fit_rows(self, row, row, 0, kMaxColumn); }
void all_rows(void* self) { fit_rows(self, 0, kMaxRow, 0, kMaxColumn); }
// only_auto: the rows without a height of their own.
void all_rows_auto(void* self, bool only_auto) { fit_rows(self, 0, kMaxRow, 0, kMaxColumn, only_auto); }
void all_rows_options(void* self, void*) { all_rows(self); }
void rows(void* self, int32_t start_row, int32_t end_row) { fit_rows(self, start_row, end_row, 0, kMaxColumn); }
void rows_options(void* self, int32_t start_row, int32_t end_row, void*) { rows(self, start_row, end_row); }

// The number in each name picks the overload. The handlers rows_area and area share one signature
// but order their arguments differently, so the compiler would not notice if they were swapped.
const EngineClass<api::Worksheet::type> kWorksheetAutoFit = {
    ENGINE_METHOD(api::Worksheet::call_000_AutoFitRow, row_columns),
    ENGINE_METHOD(api::Worksheet::call_001_AutoFitRow, row_columns_options),
    ENGINE_METHOD(api::Worksheet::call_002_AutoFitRow, rows_area),
    ENGINE_METHOD(api::Worksheet::call_003_AutoFitRow, row),
    ENGINE_METHOD(api::Worksheet::call_000_AutoFitRows, all_rows),
    ENGINE_METHOD(api::Worksheet::call_001_AutoFitRows, all_rows_auto),
    ENGINE_METHOD(api::Worksheet::call_002_AutoFitRows, all_rows_options),
    ENGINE_METHOD(api::Worksheet::call_003_AutoFitRows, rows),
    ENGINE_METHOD(api::Worksheet::call_004_AutoFitRows, rows_options),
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
