// A style as JSON, as Style.to_json gives it.
#pragma once

#include <string>

#include "engine/workbook.h"

namespace engine {

// The style's name, number format, font, fill, set borders, alignment and protection as one JSON
// object; colours as "#AARRGGBB" as `book` shows them, null when automatic.
std::string style_json(const Style& s, const Workbook& book);

}  // namespace engine
