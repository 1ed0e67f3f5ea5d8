// Removing rows that repeat an earlier row of an area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/address.h"
#include "engine/value.h"

namespace engine {

class Worksheet;

// A value as duplicates compare it (values alike have the same key): numbers and dates by number,
// texts ignoring case, logical values and errors by value, blanks alike.
std::string duplicate_key(const CellValue& v);

// The most cells an area may hold to remove duplicates from.
constexpr int64_t kMaxDuplicateCells = 1000000;

// Rows of the area whose compared columns (offsets from its first column; none: every column)
// repeat an earlier row go: numbers and dates compare by number, texts ignoring case. The rows below
// move up within the area's columns (values, formulas moved as copies move them, styles) and the
// area's last rows are left empty. A header row stays as it is.
//
// ArgumentOutOfRange for an offset outside the area, InvalidOperation for an area of more than
// kMaxDuplicateCells cells, one holding part of an array formula, or a moved formula that cannot
// stand where it goes: all before anything changes.
void remove_duplicates(Worksheet& sheet, const Area& area, bool has_headers, const std::vector<int32_t>& offsets = {});
// The same over the smallest area holding every cell with a value or a formula, every column compared.
void remove_duplicates(Worksheet& sheet);

}  // namespace engine
