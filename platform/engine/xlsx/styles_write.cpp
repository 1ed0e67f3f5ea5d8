/*
 * Gathers the distinct fonts, fills, borders, number formats and cell formats a workbook uses and
 * writes them as the styles part of an XLSX file. The constructor fills the first places of the
 * lists; after that xf_of and dxf_of turn a style into an index, adding what is new by way of text
 * keys that tell entries apart. write() puts out the lists as they stand, so the indexes have to
 * be asked for before it runs. The functions in `bound` write single attributes for the binding
 * tables given to write_bound, and mostly leave an attribute out where the format's default says
 * the same. A cell format keeps a pointer to its style, so the workbook's styles must stay in
 * place until write() is done.
 */
#include "engine/xlsx/styles_write.h"
#include "engine/ascii.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "engine/errors.h"
#include "engine/file_formats.h"
#include "engine/text_limits.h"
#include "engine/xlsx/style_bindings.h"
#include "engine/xlsx/style_names.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// Ids below 164 belong to the format's built-in number formats. The first custom code gets 164,
// the next 165, and the codes of differential formats go on from there in write().
constexpr uint32_t kFirstCustomFormat = 164;

// What tells colours apart in the keys of the lists.
void key_color(std::string& key, const Color& c) {
  // The kind is part of the key, so indexed colour 3 and theme colour 3 stay apart. Seventeen
  // significant digits distinguish any two different doubles, so close tints do not merge.
  char buf[64];
  std::snprintf(buf, sizeof buf, "|%d,%08X,%d,%d,%.17g", int(c.kind), unsigned(c.argb), c.index, int(c.theme), c.tint);
  key += buf;
}

// Two fonts with the same key become one entry, so a field that write_font puts out has to be in
// here. The name is free text and comes last, where a bar inside it cannot be taken for the start
// of another field.
std::string font_key(const Font& f) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.17g|%d%d%d|%d|%d|%d%d|%d%d|%d|%d", f.size, f.bold, f.italic, f.effects, int(f.underline),
                int(f.strike), int(f.script), f.baseline_stated, f.charset, f.charset_stated, f.family, int(f.scheme));
  std::string key = buf;
  key_color(key, f.color);
  return key + "|" + f.name;
}

std::string fill_key(const Fill& f) {
  std::string key = std::to_string(int(f.pattern));
  key_color(key, f.foreground);
  key_color(key, f.background);
  // What a gradient's fields hold counts only while the gradient is on; leftovers in a plain fill
  // do not make a second entry.
  if (f.gradient.on) {
    const Gradient& g = f.gradient;
    key += "|g" + std::to_string(int(g.style)) + "," + std::to_string(g.variant);
    key_color(key, g.color1);
    key_color(key, g.color2);
    // The path, degree, rectangle and stops are written only for a gradient as read, so only then
    // do they tell two fills apart.
    if (g.as_read) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "|%d,%.17g,%.17g,%.17g,%.17g,%.17g", g.path, g.degree, g.left, g.right, g.top, g.bottom);
      key += buf;
      for (const GradientStop& stop : g.stops) {
        std::snprintf(buf, sizeof buf, "|%.17g", stop.position);
        key += buf;
        key_color(key, stop.color);
      }
    }
  }
  return key;
}

// The four flags are packed into one number, as bits 1, 2, 4 and 8: left_as_start with up_stated
// gives 1 + 4 = 5. They belong in the key because borders with equal lines can still be written
// under different element names.
std::string border_key(const Borders& b) {
  std::string key = std::to_string(b.left_as_start | b.right_as_end << 1 | b.up_stated << 2 | b.down_stated << 3);
  // The lines go into the key without their names, so their fixed order is what says which side a
  // part belongs to.
  for (const BorderLine* l : {&b.sides[0], &b.sides[1], &b.sides[2], &b.sides[3], &b.sides[4], &b.sides[5], &b.vertical,
                              &b.horizontal, &b.diagonal}) {
    key += "|" + std::to_string(int(l->style));
    key_color(key, l->color);
  }
  return key;
}

// The file's text rotation: -1 .. -90 degrees are 91 .. 180.
int file_rotation(int r) { return r < 0 ? 90 - r : r; }

// write_xf uses this both for the apply flag and for the alignment element, which keeps the two in
// step.
bool has_alignment(const Alignment& a) { return a != Alignment(); }

// Whether a gradient of the model's direction is a path.
bool is_path(const Gradient& g) { return g.style == GradientStyle::FromCenter || g.style == GradientStyle::FromCorner; }

// The limits on names and format codes count UTF-16 units, so a character beyond the basic plane
// counts as two.
size_t units_of(std::string_view s) { return utf16_units(s); }

// A font as the styles part (<font>, <name>) or a rich text run (<rPr>, <rFont>) holds it. The
// whole font (kFontWhole) leaves out what is the default; a run writes what it states (FontPart
// bits), defaults too, and nothing else.
void write_font(XmlWriter& out, const Font& f, std::string_view element, std::string_view name_element,
                uint16_t stated = kFontWhole) {
  // From here on 0 stands for the whole font. A caller that passes 0 therefore gets the whole font
  // as well, not an empty element.
  if (stated & kFontWhole) stated = 0;
  // With stated parts the bit alone decides and `set` is ignored, so a run can write bold as off.
  // For a whole font `set` decides.
  const auto says = [&](uint16_t part, bool set) { return stated ? (stated & part) != 0 : set; };
  // A property's element, its value written by its row.
  const auto property = [&](std::string_view name, const auto& table, const auto& value) {
    out.start(name);
    write_bound(out, table, value);
    out.end();
  };
  const auto flag = [&](const char* name, uint16_t part, bool on) {
    if (says(part, on)) property(name, kFlagPropertyBinding, FlagProperty{on});
  };
  out.start(element);
  flag("b", kFontBold, f.bold);
  flag("i", kFontItalic, f.italic);
  flag("strike", kFontStrike, f.is_strikeout());
  // The effects are written for a whole font alone; with stated parts they are passed over,
  // whatever f.effects holds.
  if (!stated)
    for (const auto& [effect, name] : kFontEffectNames)
      if (f.effects & effect) property(name, kFlagPropertyBinding, FlagProperty{});
  if (says(kFontUnderline, f.underline != Underline::None)) property("u", kUnderlineBinding, UnderlineProperty{f.underline});
  if (says(kFontScript, f.script != ScriptType::None || f.baseline_stated))
    property("vertAlign", kVertAlignBinding, ScriptProperty{f.script, f.baseline_stated});
  if (says(kFontSize, true)) property("sz", kSizeBinding, SizeProperty{f.size});
  if (says(kFontColor, true)) {
    // A run says an automatic colour (a note's whole font too); a font of the styles part leaves it
    // out, which means it.
    if ((stated || element == "rPr") && f.color.is_automatic()) {
      // write_color writes nothing for the kind Automatic, so the colour is replaced by one of the
      // kind AutomaticIndex, which write_color_auto puts out as 1.
      Color automatic;
      automatic.kind = ColorKind::AutomaticIndex;
      write_color(out, "color", automatic);
    } else
      write_color(out, "color", f.color);
  }
  if (says(kFontName, true)) {
    // Too long a name stops the save here with an error instead of being cut.
    if (units_of(f.name) > kMaxFontName)
      throw_too_long("the font name of a style", units_of(f.name), kMaxFontName);
    property(name_element, kFontNameBinding, NameProperty{f.name});
  }
  if (says(kFontFamily, true)) property("family", kFamilyBinding, WholeProperty{f.family});
  // In a whole font, charset 1 is left out unless it was stated, and a value outside 0 to 255 is
  // left out too: 1 unstated gives no element, 204 gives one, 300 gives none.
  if (says(kFontCharset, (f.charset != 1 || f.charset_stated) && f.charset >= 0 && f.charset < 256))
    property("charset", kCharsetBinding, WholeProperty{f.charset});
  if (says(kFontScheme, f.scheme != FontScheme::None)) property("scheme", kSchemeBinding, SchemeProperty{f.scheme});
  out.end();
}

// A stop's colour, which it holds: one that nothing gives is an empty colour element.
void write_stop(XmlWriter& out, double position, const Color& c) {
  out.start("stop");
  write_bound(out, kStopBinding, GradientStop{position, c});
  // write_color would leave out the element altogether for this kind, so the empty one is made by
  // hand.
  if (c.kind == ColorKind::Automatic)
    out.start("color").end();
  else
    write_color(out, "color", c);
  out.end();
}

// A gradient as read (its type, degree, rectangle and stops), or in the model's direction.
void write_gradient(XmlWriter& out, const Gradient& g) {
  out.start("gradientFill");
  // The type, degree and insets are attributes and have to be written before the first stop opens
  // a child element.
  write_bound(out, kGradientFillBinding, g);
  if (g.as_read) {
    for (const GradientStop& stop : g.stops) write_stop(out, stop.position, stop.color);
  } else if (!is_path(g) && g.variant >= 3) {
    // Variant 3 holds the second colour between the first, 4 the first between the second.
    const bool fourth = g.variant == 4;
    // With red as color1 and blue as color2, variant 3 gives red, blue, red at 0, 0.5 and 1, and
    // variant 4 gives blue, red, blue.
    write_stop(out, 0, fourth ? g.color2 : g.color1);
    write_stop(out, 0.5, fourth ? g.color1 : g.color2);
    write_stop(out, 1, fourth ? g.color2 : g.color1);
  } else {
    // Paths of any variant come here, and linear gradients of variants below 3. The stops keep
    // their order for variant 2 too, since write_degree turns that one round by adding 180.
    write_stop(out, 0, g.color1);
    write_stop(out, 1, g.color2);
  }
  out.end();
}

void write_fill(XmlWriter& out, const Fill& f) {
  out.start("fill");
  // A gradient takes precedence: the pattern and its two colours are not written beside it, though
  // fill_key still counts them.
  if (f.gradient.on) {
    write_gradient(out, f.gradient);
  } else {
    // Colours set on a fill without a pattern are kept too; no program paints them.
    out.start("patternFill");
    write_bound(out, kPatternFillBinding, f);
    write_color(out, "fgColor", f.foreground);
    write_color(out, "bgColor", f.background);
    out.end();
  }
  out.end();
}

// A side, its colour with or without a line.
void write_border_line(XmlWriter& out, BorderElement side, const BorderLine& l, bool thin_only = false) {
  out.start(border_element(side));
  write_bound(out, thin_only ? kDxfBorderLineBinding : kBorderLineBinding, l);
  write_color(out, "color", l.color);
  out.end();
}

// A border of a cell's format, or (`dxf`) of a differential format, whose lines are thin and which
// writes only the sides a cell has and those that say something.
void write_border(XmlWriter& out, const Borders& b, bool dxf = false) {
  const BorderLine& down = b[BorderSide::DiagonalDown];
  const BorderLine& up = b[BorderSide::DiagonalUp];
  // A file has one diagonal line, drawn up, down or both ways; while neither is set, the line and
  // the directions are the file's.
  out.start("border");
  write_bound(out, kBorderBinding, b);
  // `always` writes a side even when it has nothing to say. Without it a side is written only if
  // it differs from a default line in some way, which may be its colour alone.
  const auto line = [&](BorderElement side, const BorderLine& l, bool always) {
    if (always || l != BorderLine()) write_border_line(out, side, l, dxf);
  };
  // A side is written once, under one of its two names, and the start and end elements come ahead
  // of left and right. With left_as_start set and right_as_end not, the order is start, right,
  // top, bottom.
  if (b.left_as_start) line(BorderElement::Start, b[BorderSide::Left], true);
  if (b.right_as_end) line(BorderElement::End, b[BorderSide::Right], true);
  if (!b.left_as_start) line(BorderElement::Left, b[BorderSide::Left], true);
  if (!b.right_as_end) line(BorderElement::Right, b[BorderSide::Right], true);
  line(BorderElement::Top, b[BorderSide::Top], true);
  line(BorderElement::Bottom, b[BorderSide::Bottom], true);
  // When both directions are set with different lines, the one going up gives the style and colour
  // for both. The line in b.diagonal counts only when neither direction is set.
  line(BorderElement::Diagonal, up.is_set() ? up : down.is_set() ? down
                                                                 : b.diagonal,
       !dxf);
  line(BorderElement::Vertical, b.vertical, false);
  line(BorderElement::Horizontal, b.horizontal, false);
  out.end();
}

}  // namespace

namespace bound {

void write_horizontal(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&) {
  // An alignment the table has no name for writes nothing, which leaves the reader with the
  // format's default.
  if (const char* h = name_in(kHorizontalNames, a.horizontal)) out.attr(b.name, h);
}

void write_vertical(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&) {
  if (const char* v = name_in(kVerticalNames, a.vertical))
    out.attr(b.name, v);
  else if (a.bottom_stated)
    out.attr(b.name, kVerticalBottom);
}

void write_rotation(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&) {
  // kVerticalText marks stacked text and is not an angle, so it is passed on unchanged. Angles are
  // converted: 45 stays 45 and -45 becomes 90 + 45 = 135. No rotation writes no attribute.
  if (a.rotation) out.int_attr(b.name, a.rotation == kVerticalText ? kVerticalText : file_rotation(a.rotation));
}

void write_indent(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&) {
  // An indent above the limit is lowered to it rather than failing the save.
  if (a.indent) out.int_attr(b.name, std::min(a.indent, kMaxIndent));
}

void write_reading_order(XmlWriter& out, const BoundSpec& b, const Alignment& a, const NoContext&) {
  // The file's numbers are 1 for left to right and 2 for right to left; going by the context is
  // the default and is left out.
  if (a.direction != TextDirection::Context) out.int_attr(b.name, a.direction == TextDirection::LeftToRight ? 1 : 2);
}

void write_locked(XmlWriter& out, const BoundSpec& b, const Style& s, const NoContext&) {
  // A cell is locked unless the file says otherwise, so only the unlocked state needs an
  // attribute.
  if (!s.locked) out.attr(b.name, "0");
}

// This and the next three functions test the colour's kind, so at most one of them writes an
// attribute for a given colour. The tint is independent of the kind and may come with any of them.
void write_color_auto(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&) {
  if (e.color.kind == ColorKind::AutomaticIndex) out.attr(b.name, "1");
}

void write_color_rgb(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&) {
  if (e.color.kind != ColorKind::Rgb) return;
  char buf[16];
  // The zeros in front are kept, since the format wants eight digits with alpha first: opaque red
  // is FFFF0000, and 0x80 is 00000080.
  std::snprintf(buf, sizeof buf, "%08X", unsigned(e.color.argb));
  out.attr(b.name, buf);
}

void write_color_indexed(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&) {
  if (e.color.kind == ColorKind::Indexed) out.int_attr(b.name, e.color.index);
}

void write_color_theme(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&) {
  if (e.color.kind == ColorKind::Theme) out.int_attr(b.name, int(e.color.theme));
}

void write_color_tint(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&) {
  if (e.color.tint != 0) out.double_attr(b.name, e.color.tint);
}

void write_palette_rgb(XmlWriter& out, const BoundSpec& b, const PaletteEntry& e, const NoContext&) {
  // Eight digits and the closing zero.
  char rgb[9];
  std::snprintf(rgb, sizeof rgb, "%08X", e.argb);
  out.attr(b.name, rgb);
}

void write_pattern(XmlWriter& out, const BoundSpec& b, const Fill& f, const NoContext&) {
  const char* name = name_in(kPatternNames, f.pattern);
  // A pattern without a name in the file is written as none, so the attribute is there in either
  // case.
  out.attr(b.name, name ? name : "none");
}

void write_gradient_type(XmlWriter& out, const BoundSpec& b, const Gradient& g, const NoContext&) {
  // Linear is the default type and is left out.
  if (g.as_read ? g.path : is_path(g)) out.attr(b.name, "path");
}

// A linear gradient's variants 2 and 4 run the other way.
void write_degree(XmlWriter& out, const BoundSpec& b, const Gradient& g, const NoContext&) {
  if (g.as_read) {
    if (g.degree != 0) out.double_attr(b.name, g.degree);
  } else if (!is_path(g)) {
    // If the table gives 90 for the style, variants 1 and 3 write 90, and 2 and 4 write 270.
    // Unlike a degree as read, a result of 0 is written too.
    out.int_attr(b.name, int64_t(name_in(kGradientDegrees, g.style)) + (g.variant % 2 ? 0 : 180));
  }
}

// A path from the centre fills the middle point first.
template <double Gradient::*M>
void write_inset(XmlWriter& out, const BoundSpec& b, const Gradient& g, const NoContext&) {
  // One body serves the four insets, with the member as template argument. For a path from the
  // centre all four are 0.5, so the inner rectangle shrinks to the middle point; a path from a
  // corner states none and leaves them at their default of 0.
  if (g.as_read) {
    if (g.*M != 0) out.double_attr(b.name, g.*M);
  } else if (g.style == GradientStyle::FromCenter) {
    out.attr(b.name, "0.5");
  }
}
// The template's body is in this source file, so other sources can link only to the versions
// instantiated here.
template void write_inset<&Gradient::left>(XmlWriter&, const BoundSpec&, const Gradient&, const NoContext&);
template void write_inset<&Gradient::right>(XmlWriter&, const BoundSpec&, const Gradient&, const NoContext&);
template void write_inset<&Gradient::top>(XmlWriter&, const BoundSpec&, const Gradient&, const NoContext&);
template void write_inset<&Gradient::bottom>(XmlWriter&, const BoundSpec&, const Gradient&, const NoContext&);

void write_position(XmlWriter& out, const BoundSpec& b, const GradientStop& s, const NoContext&) { out.double_attr(b.name, s.position); }

void write_line(XmlWriter& out, const BoundSpec& b, const BorderLine& l, const NoContext&) {
  if (l.is_set()) out.attr(b.name, name_in(kLineNames, l.style));
}

void write_thin_line(XmlWriter& out, const BoundSpec& b, const BorderLine& l, const NoContext&) {
  // A medium or dashed line becomes thin as well; its colour is still written by
  // write_border_line.
  if (l.is_set()) out.attr(b.name, "thin");
}

void write_format_id(XmlWriter& out, const BoundSpec& b, const NumberFormatRecord& r, const NoContext&) { out.int_attr(b.name, r.id); }

void write_format_code(XmlWriter& out, const BoundSpec& b, const NumberFormatRecord& r, const NoContext&) {
  out.xattr(b.name, r.code, "a number format");
}

void write_xf_number(XmlWriter& out, const BoundSpec& b, const XfRecord& r, const NoContext&) { out.int_attr(b.name, r.number); }

// A named style's format names no named style.
template <XfList L>
void write_xf_id(XmlWriter& out, const BoundSpec& b, const XfRecord& r, const NoContext&) {
  if (L != kXfStyle || r.cell) out.int_attr(b.name, r.ids[L]);
}
// XfList values are indexes into XfRecord::ids, which write_xf fills in the order font, fill,
// border, named style.
template void write_xf_id<kXfFont>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_xf_id<kXfFill>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_xf_id<kXfBorder>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_xf_id<kXfStyle>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);

// A flag has three states: below 0 writes nothing, 0 writes "0" and anything above writes "1".
// Nothing and "0" are kept apart because a file may state that a part is not applied.
template <size_t I>
void write_apply(XmlWriter& out, const BoundSpec& b, const XfRecord& r, const NoContext&) {
  if (r.applies[I] >= 0) out.attr(b.name, r.applies[I] ? "1" : "0");
}
// One version for each entry of XfRecord::applies; a flag added there needs another here.
template void write_apply<0>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_apply<1>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_apply<2>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_apply<3>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_apply<4>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);
template void write_apply<5>(XmlWriter&, const BoundSpec&, const XfRecord&, const NoContext&);

// A single line is the default, as are the kinds the format has no word for.
void write_underline(XmlWriter& out, const BoundSpec& b, const UnderlineProperty& p, const NoContext&) {
  if (p.kind != Underline::Single)
    if (const char* kind = name_in(kUnderlineNames, p.kind)) out.attr(b.name, kind);
}

void write_script(XmlWriter& out, const BoundSpec& b, const ScriptProperty& p, const NoContext&) {
  out.attr(b.name, name_in(kScriptNames, p.script));
}

void write_size(XmlWriter& out, const BoundSpec& b, const SizeProperty& p, const NoContext&) {
  // The size may be absent, as may the name and the whole number below; the element then has no
  // value attribute.
  if (p.size) out.double_attr(b.name, *p.size);
}

void write_font_name(XmlWriter& out, const BoundSpec& b, const NameProperty& p, const NoContext&) {
  if (p.name) out.xattr(b.name, *p.name, "the font name of a style");
}

void write_whole(XmlWriter& out, const BoundSpec& b, const WholeProperty& p, const NoContext&) {
  if (p.value) out.int_attr(b.name, *p.value);
}

void write_scheme(XmlWriter& out, const BoundSpec& b, const SchemeProperty& p, const NoContext&) {
  out.attr(b.name, name_in(kSchemeNames, p.scheme));
}

void write_style_name(XmlWriter& out, const BoundSpec& b, const CellStyleRecord& r, const NoContext&) {
  out.xattr(b.name, r.name, "the name of a style");
}

void write_style_xf(XmlWriter& out, const BoundSpec& b, const CellStyleRecord& r, const NoContext&) { out.int_attr(b.name, r.xf); }

void write_builtin(XmlWriter& out, const BoundSpec& b, const CellStyleRecord& r, const NoContext&) {
  // The test is for presence and not for a value other than 0, since 0 is a valid id, that of
  // Normal.
  if (r.builtin) out.int_attr(b.name, *r.builtin);
}

}  // namespace bound

// `parts` holds FontPart bits, or kFontWhole for the whole font; write_font takes 0 to mean the
// whole font too.
void write_run_font(XmlWriter& out, const Font& font, uint16_t parts, std::string_view name) {
  write_font(out, font, name, kRunFontNameElement, parts);
}

void write_color(XmlWriter& out, std::string_view name, const Color& c) {
  // A colour that nothing gives leaves out the whole element, so callers can pass a colour without
  // testing it first.
  if (c.kind == ColorKind::Automatic) return;
  out.start(name);
  write_bound(out, kColorBinding, ColorElement{c, true});
  out.end();
}

// The order of the calls here fixes indexes: the default font, the empty fill and the empty border
// each have to get index 0 before a style is added. write_xf relies on that when it takes index 0
// to mean that a cell's format has nothing to apply.
StylesWriter::StylesWriter(const Workbook& wb, const std::string& shown) : wb_(wb), shown_(shown) {
  // Font 0 is the workbook's default font; fills 0 and 1 are the two the format reserves.
  font_of(wb.default_style().font);
  Fill none, gray;
  gray.pattern = FillPattern::Gray12;
  fill_of(none);
  fill_of(gray);
  border_of(Borders());
  // cellStyleXfs: Normal first, then the other named styles.
  add_xf(wb.default_style(), 0, style_xfs_, style_xf_index_);
  named_.emplace_back("Normal", 0);
  for (size_t i = 0; i < wb.named_style_count(); ++i) {
    const Style& s = wb.named_style(i);
    // Normal already has place 0, whatever the case of its letters, and no cell style can refer to
    // a style without a name. Skipping them means that i is not the style's index, which is why
    // the next step takes the list's size.
    if (ascii_lower(s.name) == "normal" || s.name.empty()) continue;
    check_xstring("the name of a named style", s.name);
    // The size before the push is the place the format is about to take, so the first style after
    // Normal gets 1.
    named_.emplace_back(s.name, uint32_t(style_xfs_.size()));
    // Pushed directly, past add_xf, because two named styles with the same look still need a
    // format of their own; add_xf would merge them into one.
    style_xfs_.push_back({font_of(s.font), fill_of(s.fill), border_of(s.borders), number_of(s), 0, &s});
  }
  // Format 0 of the cells is the default style's. Entering it for style id 0 means that xf_of does
  // not look that id up among the workbook's styles.
  xf_by_id_[0] = add_xf(wb.default_style(), 0, cell_xfs_, cell_xf_index_);
}

// Gives the index in cellStyleXfs of the named style a cell's style builds on. Case is ignored and
// the first match counts; a style with no parent, or with one that is not in the list, falls back
// to 0, Normal.
uint32_t StylesWriter::parent_of(const Style& s) const {
  if (s.parent_name.empty()) return 0;
  for (const auto& [name, xf] : named_)
    if (ascii_equal_ignoring_case(name, s.parent_name)) return xf;
  return 0;
}

uint32_t StylesWriter::font_of(const Font& f) {
  // emplace either adds the key with the next free index or finds the one already there. With
  // three fonts held, a new one gets 3 and is pushed, while a known one returns its old index and
  // the list stays as it is. fill_of and border_of work the same way.
  auto [it, added] = font_index_.emplace(font_key(f), uint32_t(fonts_.size()));
  if (added) fonts_.push_back(f);
  return it->second;
}

uint32_t StylesWriter::fill_of(const Fill& f) {
  auto [it, added] = fill_index_.emplace(fill_key(f), uint32_t(fills_.size()));
  if (added) fills_.push_back(f);
  return it->second;
}

uint32_t StylesWriter::border_of(const Borders& b) {
  auto [it, added] = border_index_.emplace(border_key(b), uint32_t(borders_.size()));
  if (added) borders_.push_back(b);
  return it->second;
}

uint32_t StylesWriter::number_of(const Style& s) {
  // A custom code takes precedence over the number; without one the number is itself the id in the
  // file.
  if (s.custom.empty()) return uint32_t(s.number);
  const std::string& code = s.custom;
  auto it = code_index_.find(code);
  // A known code passed the checks below when it was first added, and it must not count against
  // the limit again.
  if (it != code_index_.end()) return it->second;
  if (units_of(code) > kMaxFormatCode)
    fail(ErrorKind::FileFormat, "save", shown_,
         "a number format of " + std::to_string(units_of(code)) + " units is longer than " + std::to_string(kMaxFormatCode) +
           ", the most a file holds");
  check_xstring("a number format", code);
  if (codes_.size() >= kMaxNumberFormats)
    fail(ErrorKind::FileFormat, "save", shown_,
         "the workbook uses more than " + std::to_string(kMaxNumberFormats) + " distinct number formats, the most the XLSX writer takes");
  // With two codes held the new one gets 164 + 2 = 166. The id follows from the place in codes_,
  // so entries must not be removed or reordered.
  const uint32_t id = kFirstCustomFormat + uint32_t(codes_.size());
  codes_.emplace_back(id, code);
  code_index_.emplace(code, id);
  return id;
}

// Adds a format to one of the two lists, or finds its equal there. `index` has to be the map that
// belongs to `list`, since the numbers in it are places in that list.
uint32_t StylesWriter::add_xf(const Style& s, uint32_t parent, std::vector<Xf>& list, std::map<std::string, uint32_t>& index) {
  Xf xf{font_of(s.font), fill_of(s.fill), border_of(s.borders), number_of(s), parent, &s};
  const Alignment& a = s.alignment;
  char buf[160];
  // Equal parts already share an index, so the indexes stand for the font, fill, border and number
  // format. The rest is what write_xf reads from the style itself: a field it writes but that is
  // missing here would make different styles share the first one's format.
  std::snprintf(buf, sizeof buf, "%u|%u|%u|%u|%u|%d,%d,%d,%d,%d,%d,%d,%d,%d|%d%d%d", xf.font, xf.fill, xf.border, xf.number,
                parent, int(a.horizontal), int(a.vertical), a.bottom_stated, a.wrap_text, a.indent, a.rotation, a.shrink_to_fit,
                int(a.direction), a.justify_distributed, s.locked, s.formula_hidden, s.quote_prefix);
  auto [it, added] = index.emplace(buf, uint32_t(list.size()));
  if (added) {
    // Tested only for a format that is new, so a workbook exactly at the limit can still use the
    // formats it has.
    if (list.size() >= kMaxCellXfs)
      fail(ErrorKind::FileFormat, "save", shown_,
           "the workbook uses more than " + std::to_string(kMaxCellXfs) + " distinct cell formats, the most a file holds");
    list.push_back(xf);
  }
  return it->second;
}

uint32_t StylesWriter::xf_of(uint32_t style_id) {
  // A run of calls with the same id, as for neighbouring cells of one style, is answered without
  // searching the map.
  if (style_id == last_id_) return last_xf_;
  auto it = xf_by_id_.find(style_id);
  uint32_t xf;
  if (it != xf_by_id_.end()) {
    xf = it->second;
  } else {
    const Style& s = wb_.styles().get(style_id);
    // Different style ids may end up with the same format here; the map then remembers the shared
    // index for both.
    xf = add_xf(s, parent_of(s), cell_xfs_, cell_xf_index_);
    xf_by_id_.emplace(style_id, xf);
  }
  last_id_ = style_id;
  last_xf_ = xf;
  return xf;
}

// Gives the index of a differential format for a conditional rule's style, or kNoDxf when it
// changes no font, fill, number format or border. Alignment and protection do not count, as
// write() puts neither into a dxf.
uint32_t StylesWriter::dxf_of(const Style& s) {
  const Style plain;
  if (s.font == plain.font && s.fill == plain.fill && s.custom.empty() && s.number == 0 && !s.borders.says_anything()) return kNoDxf;
  // The number format goes in as it is and not through number_of, so its code does not join the
  // cells' list or count towards that list's limit; write() gives it an id.
  std::string key = font_key(s.font) + "#" + fill_key(s.fill) + "#" + border_key(s.borders) + "#" + std::to_string(s.number) + "#" + s.custom;
  auto [it, added] = dxf_index_.emplace(key, uint32_t(dxfs_.size()));
  if (added) {
    if (!s.custom.empty()) {
      check_xstring("the number format of a conditional format", s.custom);
      if (units_of(s.custom) > kMaxFormatCode)
        fail(ErrorKind::FileFormat, "save", shown_,
             "the number format of a conditional format is longer than " + std::to_string(kMaxFormatCode) + " units, the most a file holds");
    }
    // The list holds the style itself here, not a pointer to it as the cell formats do.
    dxfs_.push_back(s);
  }
  return it->second;
}

void StylesWriter::write_xf(XmlWriter& out, const Xf& xf, bool cell) const {
  const Style& s = *xf.style;
  // These two tests decide both the apply flags and whether the child elements are written, so a
  // flag cannot promise an element that is absent.
  const bool align = has_alignment(s.alignment);
  const bool protect = !s.locked || s.formula_hidden;
  XfRecord r;
  r.cell = cell;
  r.number = xf.number;
  // The order has to be that of XfList, whose values write_xf_id uses as indexes.
  r.ids = {xf.font, xf.fill, xf.border, xf.parent};
  r.quote_prefix = s.quote_prefix;
  if (!cell) {
    // A named style's flags say which parts of a format it holds: written as the file gave them.
    const auto& applies = wb_.file_info().style_applies;
    // The file's flags are kept under the style's name in lower case. The default style may have
    // no name and is then looked up as Normal. A flag the file did not give keeps the value
    // XfRecord starts with.
    if (auto given = applies.find(ascii_lower(xf.style->name.empty() ? std::string("Normal") : xf.style->name)); given != applies.end())
      for (const auto& [flag, value] : given->second)
        for (size_t i = 0; i < r.applies.size(); ++i)
          if (kXfBinding[kFirstApplyFlag + i].name == flag) r.applies[i] = value == "1";
  } else {
    // In the order of XfRecord::applies: a cell's format applies each part it holds.
    const bool applies[] = {xf.number != 0, xf.font != 0, xf.fill != 0, xf.border != 0, align, protect};
    // Catches a flag added to XfRecord::applies and not here. It compares the lengths and not the
    // order, which has to be kept by hand.
    static_assert(std::size(applies) == std::tuple_size_v<decltype(r.applies)>);
    // A part at its default gets -1, which leaves the attribute out, rather than 0, which would
    // write it as "0".
    for (size_t i = 0; i < std::size(applies); ++i) r.applies[i] = applies[i] ? 1 : -1;
  }
  out.start("xf");
  write_bound(out, kXfBinding, r);
  // The format wants the alignment ahead of the protection.
  if (align) {
    out.start("alignment");
    write_bound(out, kAlignmentBinding, s.alignment);
    out.end();
  }
  if (protect) {
    out.start("protection");
    write_bound(out, kProtectionBinding, s);
    out.end();
  }
  out.end();
}

// Writes the lists in the order the format's schema sets for the children of styleSheet. Cells and
// rules refer to entries by their place, so the lists are written from first to last without
// sorting.
void StylesWriter::write(XmlWriter& out) const {
  out.declaration();
  out.start("styleSheet").attr("xmlns", kSpreadsheetNs);
  // With no custom code the element is left out, rather than written with a count of 0.
  if (!codes_.empty()) {
    out.start("numFmts").int_attr("count", int64_t(codes_.size()));
    for (const auto& [id, code] : codes_) {
      out.start("numFmt");
      write_bound(out, kNumFmtBinding, NumberFormatRecord{id, true, code});
      out.end();
    }
    out.end();
  }
  out.start("fonts").int_attr("count", int64_t(fonts_.size()));
  for (const Font& f : fonts_) write_font(out, f, "font", kFontNameElement);
  out.end();
  out.start("fills").int_attr("count", int64_t(fills_.size()));
  for (const Fill& f : fills_) write_fill(out, f);
  out.end();
  out.start("borders").int_attr("count", int64_t(borders_.size()));
  for (const Borders& b : borders_) write_border(out, b);
  out.end();
  out.start("cellStyleXfs").int_attr("count", int64_t(style_xfs_.size()));
  for (const Xf& xf : style_xfs_) write_xf(out, xf, false);
  out.end();
  out.start("cellXfs").int_attr("count", int64_t(cell_xfs_.size()));
  for (const Xf& xf : cell_xfs_) write_xf(out, xf, true);
  out.end();
  out.start("cellStyles").int_attr("count", int64_t(named_.size()));
  for (const auto& [name, xf] : named_) {
    // The id the file gave the style of this name, else that of a built-in style's name.
    CellStyleRecord r{name, xf, std::nullopt};
    const auto& given = wb_.file_info().style_builtin_ids;
    BuiltinStyle builtin;
    if (auto id = given.find(ascii_lower(name)); id != given.end())
      r.builtin = id->second;
    else if (find_builtin_style(name, builtin))
      r.builtin = builtin_style_file_id(builtin);
    out.start("cellStyle");
    write_bound(out, kCellStyleBinding, r);
    out.end();
  }
  out.end();
  out.start("dxfs").int_attr("count", int64_t(dxfs_.size()));
  // The ids go on after those of the cells' codes: with three of these, 164 to 166 are taken and
  // the first custom code of a dxf gets 167. Two differential formats with the same code get an id
  // each.
  uint32_t dxf_code = kFirstCustomFormat + uint32_t(codes_.size());
  const Style plain;
  for (const Style& s : dxfs_) {
    out.start("dxf");
    // What a rule's font changes: each part that is not the default.
    const Font &f = s.font, &p = plain.font;
    const uint16_t stated = uint16_t((f.bold ? kFontBold : 0) | (f.italic ? kFontItalic : 0) | (f.is_strikeout() ? kFontStrike : 0) |
                                     (f.underline != Underline::None ? kFontUnderline : 0) |
                                     (f.script != ScriptType::None ? kFontScript : 0) | (f.color.kind == ColorKind::Automatic ? 0 : kFontColor) |
                                     (f.size != p.size ? kFontSize : 0) | (f.name != p.name ? kFontName : 0));
    // The test is needed: write_font takes 0 to mean the whole font and would state parts that the
    // rule does not change.
    if (stated) write_font(out, f, "font", kFontNameElement, stated);
    if (!s.custom.empty() || s.number != 0) {
      out.start("numFmt");
      // A built-in number keeps its own id, but its code is written out beside it.
      write_bound(out, kNumFmtBinding, NumberFormatRecord{s.custom.empty() ? uint32_t(s.number) : dxf_code++, true, s.format_code()});
      out.end();
    }
    // A solid differential fill is its background colour in the file; the fill's background, when
    // it has both, is the file's foreground.
    // A colour stated automatic is written so; one that nothing gives is not written.
    const Fill& fill = s.fill;
    const auto given = [](const Color& c) { return c.kind != ColorKind::Automatic; };
    if (fill.gradient.on) {
      out.start("fill");
      write_gradient(out, fill.gradient);
      out.end();
    } else if (fill.pattern == FillPattern::Solid) {
      // With red as foreground and blue as background, bgColor is red and fgColor blue. With just
      // one of the two given, that one becomes bgColor and fgColor is left out.
      const bool both = given(fill.foreground) && given(fill.background);
      const Color c = given(fill.foreground) ? fill.foreground : fill.background;
      Fill solid;
      solid.pattern = FillPattern::Solid;
      out.start("fill").start("patternFill");
      write_bound(out, kPatternFillBinding, solid);
      if (both) write_color(out, "fgColor", fill.background);
      write_color(out, "bgColor", c);
      out.end().end();
    } else if (fill.pattern != FillPattern::None && name_in(kPatternNames, fill.pattern)) {
      // Another pattern: its lines' colour and the colour between them.
      out.start("fill").start("patternFill");
      // Reached only by patterns with a name in the file; one without is passed over and does not
      // turn into "none", as it would in a cell's fill.
      write_bound(out, kPatternFillBinding, fill);
      write_color(out, "fgColor", fill.foreground);
      write_color(out, "bgColor", fill.background);
      out.end().end();
    }
    if (s.borders.says_anything()) write_border(out, s.borders, true);
    out.end();
  }
  out.end();
  out.start("tableStyles").attr("count", "0").attr("defaultTableStyle", "TableStyleMedium9").attr("defaultPivotStyle", "PivotStyleLight16").end();
  if (wb_.palette_changed()) {
    // The whole indexed list.
    out.start("colors").start("indexedColors");
    // An indexed colour is found by its place in this list, so one changed entry means writing the
    // unchanged ones as well.
    for (size_t i = 0; i < Workbook::kIndexedColors; ++i) {
      out.start("rgbColor");
      write_bound(out, kRgbColorBinding, PaletteEntry{wb_.indexed_color(i)});
      out.end();
    }
    out.end().end();
  }
  out.end();
}

}  // namespace engine::files::xlsx
