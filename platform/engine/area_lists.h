// Lists of areas of one sheet (a union of areas): read from and written as a reference text, their
// bounds, and an area added once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/address.h"

namespace engine {

class Worksheet;

// A sheet's name as a reference writes it ("'O''Ren'"), without its quotes ("O'Ren").
std::string unquoted_sheet_name(std::string name);
// The areas of a reference text such as "A1:B2,D4" or "=Sheet1!A1:B2,'My sheet'!$D$4", all on
// `sheet` (a sheet prefix must name it): an empty text, an empty area or another sheet is an
// Argument error naming `parameter`, a malformed area parse_area's error.
std::vector<Area> parse_sheet_areas(const std::string& text, const Worksheet& sheet, const std::string& parameter);
// The areas as a formula refers to them on the sheet of that name: "=Sheet1!$A$1:$B$2,Sheet1!$D$4"
// (the name quoted where it needs it).
std::string refers_to_text(const std::string& sheet_name, const std::vector<Area>& areas);
// The smallest area holding all of the areas (none: all zero).
Area bounding_area(const std::vector<Area>& areas);
// Appends the area unless the list holds it already; its index in the list.
size_t add_distinct(std::vector<Area>& areas, const Area& area);

}  // namespace engine
