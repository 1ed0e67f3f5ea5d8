// The cells of the sheet import (import.h) that need the document: text that may be a number, and dates.
#include <cmath>

#include "engine/number_format.h"
#include "engine/xlsx/import.h"

namespace engine::files::xlsx {

void SheetImport::set_auto(ss::row_t row, ss::col_t col, sv s) {
  double v;
  if (parse_number_text(s, DateSystem::D1900, v))
    set_value(row, col, v);
  else
    set_string(row, col, ss::string_id_t(doc_.append(s)));
}

void SheetImport::set_date_time(ss::row_t row, ss::col_t col, int y, int m, int d, int h, int mi, double s) {
  DateTimeParts p;
  p.year = y, p.month = m, p.day = d, p.hour = h, p.minute = mi;
  p.second = int(s);
  p.microsecond = int(std::lround((s - std::floor(s)) * 1e6));
  try {
    set_value(row, col, serial_from_parts(p, doc_.date1904 ? DateSystem::D1904 : DateSystem::D1900));
    cell(row, col).kind = RawCell::Date;
  } catch (const EngineError&) {
  }
}

}  // namespace engine::files::xlsx
