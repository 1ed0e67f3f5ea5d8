// The theme part (xl/theme/theme1.xml): read as the file holds it, with the colours of its colour
// scheme, and written back whole, or the default theme where the workbook has none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/style.h"
#include "engine/xlsx/screen.h"
#include "engine/xlsx/xml_writer.h"

namespace engine::files::xlsx {

// The colours of a theme part's first colour scheme, read in the pass that checks the part (the
// slots the writer rewrites: slot_places in theme_part.cpp finds the same ones in the text).
class ThemeScheme final : public XmlSink {
 public:
  void start(std::string_view name, const Attributes& attributes) override;
  void end() override;
  void text(std::string_view) override {}
  // The colour of each slot the scheme gives in RGB or as a system colour.
  std::optional<uint32_t> colors[Theme::kColors];

 private:
  enum { Before,
         InScheme,
         After } state_ = Before;
  int depth_ = 0;   // below the scheme's element
  long slot_ = -1;  // the slot open at depth 1
  bool seen_[Theme::kColors] = {};
  bool colored_ = false;  // the open slot's first colour element was read
};

// The theme of a theme part's text and the colours its scheme gives: the part kept, the default
// theme's colour for a slot it does not give.
Theme read_theme(const std::vector<unsigned char>& bytes, const ThemeScheme& scheme);

// The theme part of a workbook: the kept part, each colour that differs from what it holds
// rewritten in it (a colour whose slot the part lacks is named in `warnings` and not saved), or
// the default theme with the workbook's colours.
void write_theme_part(XmlWriter& out, const Theme& theme, std::vector<FileWarning>* warnings);

}  // namespace engine::files::xlsx
