#pragma once
// The styles part's bound elements, each attribute tied to the model's field (attribute_binding.h)
// in the order a save writes them; the tables are also the attributes the load's survey keeps of
// each element (attribute_survey.h, `kKept`). The computed ones are read in styles_read.cpp and
// written in styles_write.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/style.h"
#include "engine/xlsx/attribute_binding.h"

namespace engine::files::xlsx {

// A colour element (color, fgColor, bgColor, a sheet's tabColor, ...) as its rows read and write it:
// the colour, and whether the element gives one (one that nothing gives is none).
struct ColorElement {
  Color color;
  bool given = false;
};

// An entry of the part's indexed colours (rgbColor).
struct PaletteEntry {
  uint32_t argb = 0;
};

// A number format of the part (numFmt): its id as integer_of reads it, whether it is written whole
// within 0 .. INT32_MAX (an id the part defines), and its code.
struct NumberFormatRecord {
  int64_t id = 0;
  bool id_whole = false;
  std::string code;
};

// The lists a format's ids name an item of, in the order of XfRecord::ids.
enum XfList : uint8_t { kXfFont,
                        kXfFill,
                        kXfBorder,
                        kXfStyle,
                        kXfLists };

// What a format's ids are checked against on load: the count of each list's items and the ids of
// the part's number formats.
struct XfChecks {
  std::array<size_t, kXfLists> counts{};
  std::set<int64_t> defined;
};

// A format of the part (xf): its number format's id, the places of its font, fill, border and (a
// cell's format's) named style's format in their lists, its quote prefix and its apply flags (1 or
// 0, -1 where it gives none). On load `checks` names the ids that name no item (an id is read as
// integer_of reads it, 0 and below as 0).
struct XfRecord {
  bool cell = true;  // of cellXfs, else of cellStyleXfs (no named style's)
  int64_t number = 0;
  std::array<int64_t, kXfLists> ids{};
  bool quote_prefix = false;
  std::array<int8_t, 6> applies{-1, -1, -1, -1, -1, -1};
  const XfChecks* checks = nullptr;
};

// A named style (cellStyle): its name, its format's place in cellStyleXfs and its built-in id.
struct CellStyleRecord {
  std::string name;
  int64_t xf = 0;
  std::optional<int64_t> builtin;
};

// A font's properties (of a font element or a run's rPr), each an element of one attribute, val:
// a switch (b, i, strike and the effects), the underline, the vertical alignment (its "baseline"
// kept where it is stated), the size, the name (name, a run's rFont), the family, the character set
// and the scheme.
struct FlagProperty {
  bool on = true;
};
struct UnderlineProperty {
  Underline kind = Underline::Single;
};
struct ScriptProperty {
  ScriptType script = ScriptType::None;
  bool baseline_stated = false;
};
struct SizeProperty {
  std::optional<double> size;
};
struct NameProperty {
  std::optional<std::string> name;
};
struct WholeProperty {
  std::optional<int> value;
};
struct SchemeProperty {
  FontScheme scheme = FontScheme::None;
};

namespace bound {
constexpr std::string_view kAlignment = schema_attributes("styles", "alignment");
constexpr std::string_view kProtection = schema_attributes("styles", "protection");
constexpr std::string_view kColor = schema_attributes("styles", "color");
constexpr std::string_view kRgbColor = schema_attributes("styles", "rgbColor");
constexpr std::string_view kPatternFill = schema_attributes("styles", "patternFill");
constexpr std::string_view kGradientFill = schema_attributes("styles", "gradientFill");
constexpr std::string_view kStop = schema_attributes("styles", "stop");
constexpr std::string_view kBorder = schema_attributes("styles", "border");
constexpr std::string_view kBorderLine = schema_attributes("styles", "left");  // every side's
constexpr std::string_view kNumFmt = schema_attributes("styles", "numFmt");
constexpr std::string_view kXf = schema_attributes("styles", "xf");
constexpr std::string_view kCellStyle = schema_attributes("styles", "cellStyle");
constexpr std::string_view kFlagProperty = schema_attributes("styles", "b");
constexpr std::string_view kUnderline = schema_attributes("styles", "u");
constexpr std::string_view kVertAlign = schema_attributes("styles", "vertAlign");
constexpr std::string_view kSize = schema_attributes("styles", "sz");
constexpr std::string_view kFontName = schema_attributes("styles", "name");
constexpr std::string_view kFamily = schema_attributes("styles", "family");
constexpr std::string_view kCharset = schema_attributes("styles", "charset");
constexpr std::string_view kScheme = schema_attributes("styles", "scheme");
static_assert(schema_attributes("styles", "i") == kFlagProperty && schema_attributes("styles", "strike") == kFlagProperty &&
                schema_attributes("styles", "condense") == kFlagProperty && schema_attributes("styles", "extend") == kFlagProperty &&
                schema_attributes("styles", "outline") == kFlagProperty && schema_attributes("styles", "shadow") == kFlagProperty &&
                schema_attributes("strings", "rFont") == kFontName,
              "a font's switches are declared as b, a run's font name as name");
static_assert(schema_attributes("styles", "fgColor") == kColor && schema_attributes("styles", "bgColor") == kColor &&
                schema_attributes("worksheet", "tabColor") == kColor,
              "every colour element is declared as color");
static_assert(schema_attributes("styles", "right") == kBorderLine && schema_attributes("styles", "diagonal") == kBorderLine &&
                schema_attributes("styles", "horizontal") == kBorderLine,
              "every side of a border is declared as left");

// A colour's kind, one attribute each, read in the order theme, rgb, indexed, auto (the first that
// gives a colour gives it; an indexed one past the palette is named and gives none); its tint, read
// first, from -1 to 1 (another is moved into it and named).
void read_color_auto(ColorElement& e, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_color_auto(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&);
void read_color_rgb(ColorElement& e, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_color_rgb(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&);
void read_color_indexed(ColorElement& e, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_color_indexed(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&);
void read_color_theme(ColorElement& e, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_color_theme(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&);
void read_color_tint(ColorElement& e, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_color_tint(XmlWriter& out, const BoundSpec& b, const ColorElement& e, const NoContext&);
// An indexed colour's entry: eight hexadecimal digits at most, opaque; another keeps the standard one.
void read_palette_rgb(PaletteEntry& e, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_palette_rgb(XmlWriter& out, const BoundSpec& b, const PaletteEntry& e, const NoContext&);

// A pattern's word (style_names.h, "none" for none); a word of none of them leaves the pattern read
// before (none for a cell's fill, solid for a differential one).
void read_pattern(Fill& f, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_pattern(XmlWriter& out, const BoundSpec& b, const Fill& f, const NoContext&);

// A gradient's type, and its degree and rectangle as read (a number not finite is named and
// leaves the field), or as the model's direction and variant give them.
void read_gradient_type(Gradient& g, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_gradient_type(XmlWriter& out, const BoundSpec& b, const Gradient& g, const NoContext&);
template <auto M>
void read_finite(typename MemberOf<decltype(M)>::Owner& s, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_degree(XmlWriter& out, const BoundSpec& b, const Gradient& g, const NoContext&);
template <double Gradient::*M>
void write_inset(XmlWriter& out, const BoundSpec& b, const Gradient& g, const NoContext&);
void write_position(XmlWriter& out, const BoundSpec& b, const GradientStop& s, const NoContext&);

// A border's diagonal directions: those of its diagonal sides while either is set, else those the
// file stated.
double diagonal_up(const Borders& b);
void set_diagonal_up(Borders& b, double v);
double diagonal_down(const Borders& b);
void set_diagonal_down(Borders& b, double v);
// A side's line (style_names.h); a differential format's lines are thin, whatever style they name
// but none.
void read_line(BorderLine& l, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_line(XmlWriter& out, const BoundSpec& b, const BorderLine& l, const NoContext&);
void read_thin_line(BorderLine& l, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_thin_line(XmlWriter& out, const BoundSpec& b, const BorderLine& l, const NoContext&);

// A number format's id and its code (an escaped string).
void read_format_id(NumberFormatRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_format_id(XmlWriter& out, const BoundSpec& b, const NumberFormatRecord& r, const NoContext&);
void read_format_code(NumberFormatRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_format_code(XmlWriter& out, const BoundSpec& b, const NumberFormatRecord& r, const NoContext&);

// A format's ids: its number format's (one that names neither a built-in format nor one of the
// part's is named) and those of its lists (`XfList`; one past its list is named, and a named
// style's format names no named style).
void read_xf_number(XfRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_xf_number(XmlWriter& out, const BoundSpec& b, const XfRecord& r, const NoContext&);
template <XfList L>
void read_xf_id(XfRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
template <XfList L>
void write_xf_id(XmlWriter& out, const BoundSpec& b, const XfRecord& r, const NoContext&);
// An apply flag, as 1 or 0 (a flag of neither is none).
template <size_t I>
void read_apply(XfRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
template <size_t I>
void write_apply(XmlWriter& out, const BoundSpec& b, const XfRecord& r, const NoContext&);

// A font's properties: an underline named by none of its words is single; a size past the largest
// a font takes is the largest, one not above 0 none (each named); a name is an escaped string, an
// empty one none; a family without a value is 2, and a character set is a byte (without a value
// 1; another is named and none).
void read_underline(UnderlineProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_underline(XmlWriter& out, const BoundSpec& b, const UnderlineProperty& p, const NoContext&);
void read_script(ScriptProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_script(XmlWriter& out, const BoundSpec& b, const ScriptProperty& p, const NoContext&);
void read_size(SizeProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_size(XmlWriter& out, const BoundSpec& b, const SizeProperty& p, const NoContext&);
void read_font_name(NameProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_font_name(XmlWriter& out, const BoundSpec& b, const NameProperty& p, const NoContext&);
void read_family(WholeProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void read_charset(WholeProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_whole(XmlWriter& out, const BoundSpec& b, const WholeProperty& p, const NoContext&);
void read_scheme(SchemeProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_scheme(XmlWriter& out, const BoundSpec& b, const SchemeProperty& p, const NoContext&);

// A named style's name (an escaped string), its format's place and its built-in id.
void read_style_name(CellStyleRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_style_name(XmlWriter& out, const BoundSpec& b, const CellStyleRecord& r, const NoContext&);
void read_style_xf(CellStyleRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_style_xf(XmlWriter& out, const BoundSpec& b, const CellStyleRecord& r, const NoContext&);
void read_builtin(CellStyleRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_builtin(XmlWriter& out, const BoundSpec& b, const CellStyleRecord& r, const NoContext&);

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

// A colour: its kind's attribute, then its tint (read first).
inline constexpr BoundAttribute<ColorElement> kColorBinding[] = {
  read_after(bind_computed<ColorElement>(bound::kColor, "auto", bound::read_color_auto, bound::write_color_auto), 4),
  read_after(bind_computed<ColorElement>(bound::kColor, "rgb", bound::read_color_rgb, bound::write_color_rgb), 2),
  read_after(bind_computed<ColorElement>(bound::kColor, "indexed", bound::read_color_indexed, bound::write_color_indexed), 3),
  read_after(bind_computed<ColorElement>(bound::kColor, "theme", bound::read_color_theme, bound::write_color_theme), 1),
  bind_computed<ColorElement>(bound::kColor, "tint", bound::read_color_tint, bound::write_color_tint),
};

// An entry of the indexed colours.
inline constexpr BoundAttribute<PaletteEntry> kRgbColorBinding[] = {
  bind_computed<PaletteEntry>(bound::kRgbColor, "rgb", bound::read_palette_rgb, bound::write_palette_rgb),
};

// A pattern fill (its colours are colour elements).
inline constexpr BoundAttribute<Fill> kPatternFillBinding[] = {
  bind_computed<Fill>(bound::kPatternFill, "patternType", bound::read_pattern, bound::write_pattern),
};

// A gradient fill and its stops.
inline constexpr BoundAttribute<Gradient> kGradientFillBinding[] = {
  bind_computed<Gradient>(bound::kGradientFill, "type", bound::read_gradient_type, bound::write_gradient_type),
  bind_computed<Gradient>(bound::kGradientFill, "degree", bound::read_finite<&Gradient::degree>, bound::write_degree),
  bind_computed<Gradient>(bound::kGradientFill, "left", bound::read_finite<&Gradient::left>, bound::write_inset<&Gradient::left>),
  bind_computed<Gradient>(bound::kGradientFill, "right", bound::read_finite<&Gradient::right>, bound::write_inset<&Gradient::right>),
  bind_computed<Gradient>(bound::kGradientFill, "top", bound::read_finite<&Gradient::top>, bound::write_inset<&Gradient::top>),
  bind_computed<Gradient>(bound::kGradientFill, "bottom", bound::read_finite<&Gradient::bottom>, bound::write_inset<&Gradient::bottom>),
};
inline constexpr BoundAttribute<GradientStop> kStopBinding[] = {
  bind_computed<GradientStop>(bound::kStop, "position", bound::read_finite<&GradientStop::position>, bound::write_position),
};

// A border, and each of its sides (style_names.h) of a cell's format and of a differential one.
inline constexpr BoundAttribute<Borders> kBorderBinding[] = {
  bind_through(bind_flag<&Borders::up_stated>(bound::kBorder, "diagonalUp"), bound::diagonal_up, bound::set_diagonal_up),
  bind_through(bind_flag<&Borders::down_stated>(bound::kBorder, "diagonalDown"), bound::diagonal_down, bound::set_diagonal_down),
};
inline constexpr BoundAttribute<BorderLine> kBorderLineBinding[] = {
  bind_computed<BorderLine>(bound::kBorderLine, "style", bound::read_line, bound::write_line),
};
inline constexpr BoundAttribute<BorderLine> kDxfBorderLineBinding[] = {
  bind_computed<BorderLine>(bound::kBorderLine, "style", bound::read_thin_line, bound::write_thin_line),
};

// A number format.
inline constexpr BoundAttribute<NumberFormatRecord> kNumFmtBinding[] = {
  bind_computed<NumberFormatRecord>(bound::kNumFmt, "numFmtId", bound::read_format_id, bound::write_format_id),
  bind_computed<NumberFormatRecord>(bound::kNumFmt, "formatCode", bound::read_format_code, bound::write_format_code),
};

// A format of cellXfs or cellStyleXfs: a load names its ids past their lists before its number
// format's.
inline constexpr BoundAttribute<XfRecord> kXfBinding[] = {
  read_after(bind_computed<XfRecord>(bound::kXf, "numFmtId", bound::read_xf_number, bound::write_xf_number), 1),
  bind_computed<XfRecord>(bound::kXf, "fontId", bound::read_xf_id<kXfFont>, bound::write_xf_id<kXfFont>),
  bind_computed<XfRecord>(bound::kXf, "fillId", bound::read_xf_id<kXfFill>, bound::write_xf_id<kXfFill>),
  bind_computed<XfRecord>(bound::kXf, "borderId", bound::read_xf_id<kXfBorder>, bound::write_xf_id<kXfBorder>),
  bind_computed<XfRecord>(bound::kXf, "xfId", bound::read_xf_id<kXfStyle>, bound::write_xf_id<kXfStyle>),
  bind_flag<&XfRecord::quote_prefix>(bound::kXf, "quotePrefix"),
  bind_computed<XfRecord>(bound::kXf, "applyNumberFormat", bound::read_apply<0>, bound::write_apply<0>),
  bind_computed<XfRecord>(bound::kXf, "applyFont", bound::read_apply<1>, bound::write_apply<1>),
  bind_computed<XfRecord>(bound::kXf, "applyFill", bound::read_apply<2>, bound::write_apply<2>),
  bind_computed<XfRecord>(bound::kXf, "applyBorder", bound::read_apply<3>, bound::write_apply<3>),
  bind_computed<XfRecord>(bound::kXf, "applyAlignment", bound::read_apply<4>, bound::write_apply<4>),
  bind_computed<XfRecord>(bound::kXf, "applyProtection", bound::read_apply<5>, bound::write_apply<5>),
};
// The apply flags' rows of kXfBinding, in the order of XfRecord::applies.
inline constexpr size_t kFirstApplyFlag = 6;

// A font's properties.
inline constexpr BoundAttribute<FlagProperty> kFlagPropertyBinding[] = {
  bind_flag<&FlagProperty::on>(bound::kFlagProperty, "val"),
};
inline constexpr BoundAttribute<UnderlineProperty> kUnderlineBinding[] = {
  bind_computed<UnderlineProperty>(bound::kUnderline, "val", bound::read_underline, bound::write_underline),
};
inline constexpr BoundAttribute<ScriptProperty> kVertAlignBinding[] = {
  bind_computed<ScriptProperty>(bound::kVertAlign, "val", bound::read_script, bound::write_script),
};
inline constexpr BoundAttribute<SizeProperty> kSizeBinding[] = {
  bind_computed<SizeProperty>(bound::kSize, "val", bound::read_size, bound::write_size),
};
inline constexpr BoundAttribute<NameProperty> kFontNameBinding[] = {
  bind_computed<NameProperty>(bound::kFontName, "val", bound::read_font_name, bound::write_font_name),
};
inline constexpr BoundAttribute<WholeProperty> kFamilyBinding[] = {
  bind_computed<WholeProperty>(bound::kFamily, "val", bound::read_family, bound::write_whole),
};
inline constexpr BoundAttribute<WholeProperty> kCharsetBinding[] = {
  bind_computed<WholeProperty>(bound::kCharset, "val", bound::read_charset, bound::write_whole),
};
inline constexpr BoundAttribute<SchemeProperty> kSchemeBinding[] = {
  bind_computed<SchemeProperty>(bound::kScheme, "val", bound::read_scheme, bound::write_scheme),
};

// A named style.
inline constexpr BoundAttribute<CellStyleRecord> kCellStyleBinding[] = {
  bind_computed<CellStyleRecord>(bound::kCellStyle, "name", bound::read_style_name, bound::write_style_name),
  bind_computed<CellStyleRecord>(bound::kCellStyle, "xfId", bound::read_style_xf, bound::write_style_xf),
  bind_computed<CellStyleRecord>(bound::kCellStyle, "builtinId", bound::read_builtin, bound::write_builtin),
};

}  // namespace engine::files::xlsx
