// The theme part (xl/theme/theme1.xml): read as the file holds it, with the colours of its colour
// scheme, and written back whole, or the default theme where the workbook has none.
#pragma once

#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/style.h"
#include "engine/xlsx/xml_writer.h"

namespace engine::files::xlsx {

// The theme of a theme part's bytes: the part kept, the colours its scheme gives (the default
// theme's for a slot it does not give in RGB or as a system colour).
Theme read_theme(const std::vector<unsigned char>& bytes);

// The theme part of a workbook: the kept part, each colour that differs from what it holds
// rewritten in it (a colour whose slot the part lacks is named in `warnings` and not saved), or
// the default theme with the workbook's colours.
void write_theme_part(XmlWriter& out, const Theme& theme, std::vector<FileWarning>* warnings);

}  // namespace engine::files::xlsx
