#pragma once
// The styles part's bound elements, each attribute tied to the model's field (attribute_binding.h)
// in the order a save writes them; the tables are also the attributes the load's survey keeps of
// each element (attribute_survey.h, `kKept`). The computed ones are read in styles_read.cpp and
// written in styles_write.cpp.

#include <string>
#include <string_view>

#include "engine/style.h"
#include "engine/xlsx/attribute_binding.h"

namespace engine::files::xlsx {

namespace bound {
constexpr std::string_view kAlignment = schema_attributes("styles", "alignment");
constexpr std::string_view kProtection = schema_attributes("styles", "protection");

// An alignment's words (style_names.h; the vertical one "bottom" kept where a file states it), its
// rotation (files give 91 .. 180 for -1 .. -90 degrees, 255 for stacked letters), its indent and
// its reading order (0, 1 or 2 for the context's, left to right and right to left).
void read_horizontal(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_horizontal(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&);
void read_vertical(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_vertical(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&);
void read_rotation(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_rotation(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&);
void read_indent(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_indent(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&);
void read_reading_order(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_reading_order(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&);
// A format's cells are locked unless its protection says they are not (the declaration's default
// says the other way).
void read_locked(Style& s, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_locked(XmlWriter& out, const BoundSpec& b, const Style& s, const NoContext&);
}  // namespace bound

// A format's alignment. A load names the indent's value before the rotation's and the reading
// order's.
inline constexpr BoundAttribute<Alignment> kAlignmentBinding[] = {
  bind_computed<Alignment>(bound::kAlignment, "horizontal", bound::read_horizontal, bound::write_horizontal),
  bind_computed<Alignment>(bound::kAlignment, "vertical", bound::read_vertical, bound::write_vertical),
  read_after(bind_computed<Alignment>(bound::kAlignment, "textRotation", bound::read_rotation, bound::write_rotation), 1),
  bind_flag<&Alignment::wrap_text>(bound::kAlignment, "wrapText"),
  bind_computed<Alignment>(bound::kAlignment, "indent", bound::read_indent, bound::write_indent),
  bind_flag<&Alignment::justify_distributed>(bound::kAlignment, "justifyLastLine"),
  bind_flag<&Alignment::shrink_to_fit>(bound::kAlignment, "shrinkToFit"),
  read_after(bind_computed<Alignment>(bound::kAlignment, "readingOrder", bound::read_reading_order, bound::write_reading_order), 1),
};

// A format's protection.
inline constexpr BoundAttribute<Style> kProtectionBinding[] = {
  bind_computed<Style>(bound::kProtection, "locked", bound::read_locked, bound::write_locked),
  bind_flag<&Style::formula_hidden>(bound::kProtection, "hidden"),
};

}  // namespace engine::files::xlsx
