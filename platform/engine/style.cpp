/*
 * Builds, compares, resolves and pools cell styles. Setters and factories check their arguments
 * before they change a value, and colours stay symbolic (a palette index or theme slot with a
 * tint) until shown_argb turns them into ARGB. StylePool::intern finds an equal style through
 * style_hash and then operator==, so the two must agree: a new field has to join its struct's
 * operator==, or intern would merge styles that differ in it, and it may join style_hash only if
 * operator== compares it. The built-in formats and styles come from constant tables searched in
 * order.
 */
#include "engine/style.h"
#include "engine/ascii.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/errors.h"
#include "engine/number_format.h"
#include "engine/text_limits.h"

namespace engine {

namespace {

// The default theme's colour scheme, in the order of ThemeColorType (lt1 and dk1 first, as
// spreadsheets number them).
// clang-format off
const uint32_t kTheme[] = {
    0xFFFFFFFF, 0xFF000000, 0xFFEEECE1, 0xFF1F497D, 0xFF4F81BD, 0xFFC0504D, 0xFF9BBB59,
    0xFF8064A2, 0xFF4BACC6, 0xFFF79646, 0xFF0000FF, 0xFF800080, 0xFF000000,
};
// clang-format on

// clang-format off
const uint32_t kPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};
// clang-format on

void check_tint(double tint) {
  // NaN compares false with both bounds, so the finiteness test is what rejects it.
  if (!std::isfinite(tint) || tint < -1 || tint > 1)
    throw_out_of_range("A tint must be between -1 and 1, not " + number_as_given(tint));
}

// Mixes one value into the running hash. The result depends on the order of the calls, so equal
// objects must be fed in field by field in the same order.
template <class T>
void hash_combine(size_t& seed, const T& v) {
  seed ^= std::hash<T>()(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Feeds in just the fields that Color::operator== compares for the kind. A leftover argb in an
// indexed colour, say, must not count, or two equal colours would hash apart and intern would
// store their style twice.
void hash_color(size_t& h, const Color& c) {
  // The kind goes in first, which also tells Automatic from AutomaticIndex; neither adds anything
  // more in the switch.
  hash_combine(h, int(c.kind));
  switch (c.kind) {
  case ColorKind::Rgb:
    hash_combine(h, c.argb);
    hash_combine(h, c.tint);
    break;
  case ColorKind::Indexed:
    hash_combine(h, c.index);
    hash_combine(h, c.tint);
    break;
  case ColorKind::Theme:
    hash_combine(h, int(c.theme));
    hash_combine(h, c.tint);
    break;
  default: break;
  }
}

}  // namespace

// --- colours -------------------------------------------------------------------------------------

Color Color::rgb(uint32_t argb) {
  Color c;
  c.kind = ColorKind::Rgb;
  c.argb = argb;
  return c;
}

Color Color::indexed(int index) {
  // 0 to 63 are palette entries and 64 and 65 the system colours. The two note indexes lie apart
  // from that range and are let through by name.
  if (index < 0 || (index > 65 && index != kNoteFillIndex && index != kNoteTextIndex))
    throw_out_of_range("A colour index must be between 0 and 65, or 80 or 81 (a note's), not " + std::to_string(index));
  Color c;
  c.kind = ColorKind::Indexed;
  c.index = index;
  return c;
}

Color Color::theme_color(ThemeColorType type, double tint) {
  // The enumeration's underlying type is unsigned, so a negative number cast to it arrives as a
  // large one and the upper bound alone is enough. StyleColor passes although a Theme has no slot
  // for it; shown_argb then takes its colour from theme_argb.
  if (int(type) > int(ThemeColorType::StyleColor))
    throw_out_of_range("A theme colour type must be between 0 and 12, not " + std::to_string(int(type)));
  check_tint(tint);
  Color c;
  c.kind = ColorKind::Theme;
  c.theme = type;
  c.tint = tint;
  return c;
}

// The default theme and the empty palette are built on the first call and shared by later ones.
// With the palette empty, each indexed colour falls through to palette_argb.
uint32_t Color::to_argb() const {
  static const Theme kDefault;
  static const std::vector<uint32_t> kStandard;
  return shown_argb(*this, kDefault, kStandard);
}

uint32_t shown_argb(const Color& c, const Theme& theme, const std::vector<uint32_t>& palette) {
  switch (c.kind) {
  case ColorKind::Rgb: return apply_tint(c.argb, c.tint);
  case ColorKind::Indexed:
    // A workbook's palette may be shorter than the standard one: with 10 entries, index 5 comes
    // from it and index 12 from palette_argb. The system and note indexes take the same way out
    // when the palette ends before them. The index is tested for being negative before the cast,
    // which would turn it into a huge number.
    return apply_tint(c.index >= 0 && size_t(c.index) < palette.size() ? palette[size_t(c.index)] : palette_argb(c.index), c.tint);
  case ColorKind::Theme: {
    const size_t i = size_t(c.theme);
    // Theme::kColors is 12, so Accent1 (4) reads the workbook's theme while StyleColor (12) is
    // past its end and reads the constant table, which has a 13th entry.
    return apply_tint(i < Theme::kColors ? theme.colors[i] : theme_argb(c.theme), c.tint);
  }
  // Both automatic kinds end here as opaque black, and their tint is not applied.
  default: return 0xFF000000;
  }
}

// Compares what counts for the kind and ignores the rest, so two theme colours are equal whatever
// their argb holds. Automatic and AutomaticIndex differ by kind, which keeps a colour a file
// stated apart from one that nothing gave. The tint is compared exactly, without a tolerance.
bool Color::operator==(const Color& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
  case ColorKind::Rgb: return argb == o.argb && tint == o.tint;
  case ColorKind::Indexed: return index == o.index && tint == o.tint;
  case ColorKind::Theme: return theme == o.theme && tint == o.tint;
  default: return true;
  }
}

uint32_t theme_argb(ThemeColorType type) {
  size_t i = size_t(type);
  return i < sizeof kTheme / sizeof kTheme[0] ? kTheme[i] : 0xFF000000;
}

Theme::Theme() {
  // Copies the first 12 of the table's 13 entries; the last belongs to StyleColor. part_colors
  // starts out equal to colors, so a colour changed later can be told by comparing the two.
  for (size_t i = 0; i < kColors; ++i) colors[i] = kTheme[i];
  part_colors = colors;
}

uint32_t palette_argb(int index) {
  // The palette table holds plain RGB, so the opaque alpha is added here: index 2 gives
  // 0xFFFF0000.
  if (index >= 0 && index < 64) return 0xFF000000u | kPalette[index];
  // 65 is white and the note fill pale yellow. Whatever remains, including 64, the note text and
  // an index out of range, is black; nothing throws.
  return index == 65 ? 0xFFFFFFFF : index == kNoteFillIndex ? 0xFFFFFFE1
                                                            : 0xFF000000;
}

// Converts RGB to hue, saturation and lightness, moves the lightness alone, and converts back.
// Black with tint 0.5 gets lightness 0.5, and 127.5 rounds to 128: 0xFF808080. White with tint
// -0.25 gets 0.75 and becomes 0xFFBFBFBF. Pure red with tint 0.5 goes from lightness 0.5 to 0.75,
// giving 0xFFFF8080.
uint32_t apply_tint(uint32_t argb, double tint) {
  // An untinted colour returns bit for bit, without a trip through floating point.
  if (tint == 0) return argb;
  double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, h = 0, s = 0;
  // For a grey, hue and saturation stay 0; the divisions below need a nonzero difference between
  // the largest and smallest channel.
  if (mx != mn) {
    double d = mx - mn;
    // Neither divisor can be zero here: above lightness 0.5 the channels differ, so their sum is
    // below 2, and otherwise the larger channel is above 0.
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Exact comparison works because mx is a copy of one of the three channels. The hue comes out
    // in sixths of the circle, and adding 6 when green is below blue keeps it from going negative;
    // the division by 6 brings it to 0 .. 1.
    if (mx == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  // A negative tint scales the lightness towards 0, a positive one closes that share of the
  // distance to 1. So -1 gives black, 1 gives white, and a lightness of 0.2 with tint 0.5 becomes
  // 0.6.
  l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
  // Gives one channel from its place on the hue circle, rising from p to q, staying at q, falling
  // back and staying at p. The callers shift the hue by a third either way for red and blue, so t
  // can leave 0 .. 1 by less than one turn and a single wrap is enough.
  auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  if (s == 0) {
    r = g = b = l;
  } else {
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    r = hue(p, q, h + 1.0 / 3);
    g = hue(p, q, h);
    b = hue(p, q, h - 1.0 / 3);
  }
  // The clamp absorbs rounding error just outside 0 .. 1, which would otherwise spill into the
  // neighbouring channel when the bytes are shifted together.
  auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  // The alpha of the input is carried over; the tint does not touch it.
  return (argb & 0xFF000000u) | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// --- parts ---------------------------------------------------------------------------------------

bool Font::operator==(const Font& o) const {
  // Also compares what shows nothing on screen but matters to a save, such as charset_stated and
  // baseline_stated. Two fonts that look alike but are written differently therefore stay separate
  // styles in the pool.
  return name == o.name && size == o.size && bold == o.bold && italic == o.italic && underline == o.underline &&
         strike == o.strike && script == o.script && caps == o.caps && color == o.color && charset == o.charset &&
         charset_stated == o.charset_stated && family == o.family && scheme == o.scheme && normalize_heights == o.normalize_heights &&
         baseline_stated == o.baseline_stated && effects == o.effects;
}

bool Gradient::operator==(const Gradient& o) const {
  if (on != o.on) return false;
  // Two gradients that are off are equal whatever colours or stops they still hold.
  // Style::set_pattern relies on this: it clears just the switch.
  if (!on) return true;
  if (!(color1 == o.color1 && color2 == o.color2 && style == o.style && variant == o.variant && as_read == o.as_read)) return false;
  // The form kept from a file counts only when both gradients were read from one; as_read is
  // already known to be the same on both sides.
  return !as_read || (path == o.path && degree == o.degree && left == o.left && right == o.right && top == o.top &&
                      bottom == o.bottom && stops == o.stops);
}

bool Fill::operator==(const Fill& o) const {
  return pattern == o.pattern && foreground == o.foreground && background == o.background && gradient == o.gradient;
}

BorderLine& Borders::operator[](BorderSide side) {
  // The sides of a cell are numbered 0 to 5 and index the array directly. Horizontal and Vertical
  // are 6 and 7, past its end, so they must be refused before the access.
  if (size_t(side) >= kCellBorderSides) throw_argument("A cell has no inside border: use Bottom, Top, Left, Right or a diagonal");
  return sides[size_t(side)];
}

const BorderLine& Borders::operator[](BorderSide side) const {
  if (size_t(side) >= kCellBorderSides) throw_argument("A cell has no inside border: use Bottom, Top, Left, Right or a diagonal");
  return sides[size_t(side)];
}

bool Borders::operator==(const Borders& o) const {
  return sides == o.sides && vertical == o.vertical && horizontal == o.horizontal && diagonal == o.diagonal &&
         left_as_start == o.left_as_start && right_as_end == o.right_as_end && up_stated == o.up_stated &&
         down_stated == o.down_stated;
}

// Unlike any(), this also sees a colour left on a side without a line, the inside lines and the
// flags for what a file stated, because it compares with a default-constructed value.
bool Borders::says_anything() const { return *this != Borders(); }

// Looks at the line styles of the six cell sides alone; the inside lines and the file's own
// diagonal line do not count.
bool Borders::any() const {
  for (const BorderLine& l : sides)
    if (l.is_set()) return true;
  return false;
}

// Includes bottom_stated, so an alignment a file spelled out differs from the same one left at its
// default.
bool Alignment::operator==(const Alignment& o) const {
  return horizontal == o.horizontal && vertical == o.vertical && wrap_text == o.wrap_text && indent == o.indent &&
         rotation == o.rotation && shrink_to_fit == o.shrink_to_fit && direction == o.direction &&
         justify_distributed == o.justify_distributed && bottom_stated == o.bottom_stated;
}

// --- number formats ------------------------------------------------------------------------------

namespace {

struct BuiltinFormat {
  int id;
  const char* code;
};

const BuiltinFormat kBuiltinFormats[] = {
  {0, "General"},
  {1, "0"},
  {2, "0.00"},
  {3, "#,##0"},
  {4, "#,##0.00"},
  {5, "$#,##0_);($#,##0)"},
  {6, "$#,##0_);[Red]($#,##0)"},
  {7, "$#,##0.00_);($#,##0.00)"},
  {8, "$#,##0.00_);[Red]($#,##0.00)"},
  {9, "0%"},
  {10, "0.00%"},
  {11, "0.00E+00"},
  {12, "# ?/?"},
  {13, "# ?\?/?\?"},
  {14, "m/d/yyyy"},
  {15, "d-mmm-yy"},
  {16, "d-mmm"},
  {17, "mmm-yy"},
  {18, "h:mm AM/PM"},
  {19, "h:mm:ss AM/PM"},
  {20, "h:mm"},
  {21, "h:mm:ss"},
  {22, "m/d/yyyy h:mm"},
  {37, "#,##0_);(#,##0)"},
  {38, "#,##0_);[Red](#,##0)"},
  {39, "#,##0.00_);(#,##0.00)"},
  {40, "#,##0.00_);[Red](#,##0.00)"},
  {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
  {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
  {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
  {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
  {45, "mm:ss"},
  {46, "[h]:mm:ss"},
  {47, "mmss.0"},
  {48, "##0.0E+0"},
  {49, "@"},
};

}  // namespace

// The view points at a string literal and so never dangles. An empty view means the id is unknown,
// since no entry has an empty code; set_number uses that as its test.
std::string_view builtin_number_format(int id) {
  for (const BuiltinFormat& f : kBuiltinFormats)
    if (f.id == id) return f.code;
  return {};
}

int builtin_number_format_id(std::string_view code) {
  // Codes must match exactly, case included, so "0.00" gives 2 while "0.000" gives -1. Only
  // General is also accepted in another case, by the test after the loop.
  for (const BuiltinFormat& f : kBuiltinFormats)
    if (code == f.code) return f.id;
  if (ascii_lower(code) == "general") return 0;
  return -1;
}

bool is_builtin_date_format(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

int builtin_date_format_for(double serial) {
  // The part before the decimal point counts days: 0.5 is a time alone and gives 21, 45000 a whole
  // day and gives 14, 45000.25 a day with a time and gives 22. A negative serial also takes 21.
  if (serial < 1) return 21;
  return serial == std::floor(serial) ? 14 : 22;
}

// --- style ---------------------------------------------------------------------------------------

std::string Style::format_code() const {
  // The custom code wins whatever number holds. An id without a built-in format yields an empty
  // string.
  if (!custom.empty()) return custom;
  return std::string(builtin_number_format(number));
}

void Style::set_number(int id) {
  // Checked before anything changes, so a refused id leaves the style as it was.
  if (builtin_number_format(id).empty())
    throw_out_of_range("There is no built-in number format " + std::to_string(id) +
                       ": built-in formats are 0 to 22 and 37 to 49");
  number = id;
  // A custom code left in place would go on winning over the new id.
  custom.clear();
}

void Style::set_custom(std::string code, bool builtin_preference) {
  // General is kept in one form, id 0 with no custom code. StylePool recognises an unformatted
  // cell by exactly that pair.
  if (code.empty() || ascii_lower(code) == "general") {
    custom.clear();
    number = 0;
    return;
  }
  check_units("the number format", code, kMaxFormatCodeUnits);
  // With the preference, "0.00" is stored as id 2 and no custom code; without it the text is kept
  // as given. The two show alike but are not equal under same_format, which compares the stored
  // fields.
  if (builtin_preference) {
    int id = builtin_number_format_id(code);
    if (id >= 0) {
      set_number(id);
      return;
    }
  }
  custom = std::move(code);
}

// Scans the first section of the code for a percent sign that acts as one. "0.0%" is a percentage;
// a sign inside quotes, one after a backslash, or one that appears only after the first unquoted
// semicolon, as in "0;0%", does not count.
bool Style::is_percent() const {
  std::string code = format_code();
  bool quoted = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == '\\')
      ++i;
    else if (!quoted && c == ';')
      break;
    else if (!quoted && c == '%')
      return true;
  }
  return false;
}

bool Style::is_date_time() const {
  // A built-in id is answered by its range; only a custom code has to be parsed.
  if (custom.empty()) return is_builtin_date_format(number);
  return is_date_format(custom);
}

void Style::set_indent(int v) {
  if (v < 0 || v > kMaxIndent) throw_out_of_range("An indent must be between 0 and 250, not " + std::to_string(v));
  alignment.indent = v;
}

void Style::set_rotation(int v) {
  // 255 is not an angle but the mark for stacked letters, so it is allowed outside the range.
  if ((v < -90 || v > 90) && v != kVerticalText)
    throw_out_of_range("A rotation must be between -90 and 90 degrees, or 255 for vertical text, not " + std::to_string(v));
  alignment.rotation = v;
}

void Style::set_font_size(double points) {
  // The finiteness test catches NaN, which would pass both comparisons.
  if (!std::isfinite(points) || points <= 0 || points > kMaxFontSize)
    throw_out_of_range("A font size must be above 0 and at most 409 points, not " + number_as_given(points));
  font.size = points;
}

void Style::set_font_name(std::string n) {
  if (n.empty()) throw_argument("A font name cannot be empty");
  // The length is checked before the move, while the style still has its old name.
  check_units("the font name", n, kMaxFontNameUnits);
  font.name = std::move(n);
}

void Style::set_pattern(FillPattern pattern, Color foreground, Color background) {
  if (int(pattern) > int(FillPattern::VerticalStripe))
    throw_out_of_range("A fill pattern must be between 0 and 18, not " + std::to_string(int(pattern)));
  fill.pattern = pattern;
  fill.foreground = foreground;
  fill.background = background;
  // Switches the gradient off so that the pattern takes effect. Its other fields stay behind,
  // harmless to equality because gradients that are off compare equal.
  fill.gradient.on = false;
}

void Style::set_gradient(Color color1, Color color2, GradientStyle style, int variant) {
  if (int(style) > int(GradientStyle::FromCenter))
    throw_out_of_range("A gradient style must be between 0 and 5, not " + std::to_string(int(style)));
  if (variant < 1 || variant > 4) throw_out_of_range("A gradient variant must be between 1 and 4, not " + std::to_string(variant));
  // Starts from a fresh gradient, so the degree, rectangle and stops read from a file, and as_read
  // with them, do not outlive the change.
  fill.gradient = Gradient();
  fill.gradient.on = true;
  fill.gradient.color1 = color1;
  fill.gradient.color2 = color2;
  fill.gradient.style = style;
  fill.gradient.variant = variant;
  // Keeps the plain part of the fill in step with the gradient: code that looks at the pattern and
  // foreground alone finds a solid fill in the first colour. The background is left as it was.
  fill.pattern = FillPattern::Solid;
  fill.foreground = color1;
}

bool Style::same_format(const Style& o) const {
  return font == o.font && fill == o.fill && borders == o.borders && alignment == o.alignment && number == o.number &&
         custom == o.custom && locked == o.locked && formula_hidden == o.formula_hidden && quote_prefix == o.quote_prefix;
}

// Hashes a chosen part of what Style::operator== compares. The gradient, character set, font
// family and stated flags, among others, are left out: styles that differ only there share a hash,
// and intern separates them by full comparison.
size_t style_hash(const Style& s) {
  size_t h = 0;
  hash_combine(h, s.font.name);
  hash_combine(h, s.font.size);
  // Each attribute gets its own bits, wide enough for its enumeration. Underline runs to 19 and
  // needs five bits from bit 2, which ends below strike at bit 8.
  hash_combine(h, int(s.font.bold) | int(s.font.italic) << 1 | int(s.font.underline) << 2 | int(s.font.strike) << 8 |
                    int(s.font.script) << 10 | int(s.font.caps) << 12 | int(s.font.scheme) << 14);
  hash_color(h, s.font.color);
  hash_combine(h, int(s.fill.pattern));
  hash_color(h, s.fill.foreground);
  hash_color(h, s.fill.background);
  for (const BorderLine& l : s.borders.sides) {
    hash_combine(h, int(l.style));
    // A colour on a side without a line is left out here although equality compares it; that can
    // cost an extra comparison but never a wrong match.
    if (l.is_set()) hash_color(h, l.color);
  }
  const Alignment& a = s.alignment;
  hash_combine(h, int(a.horizontal) | int(a.vertical) << 4 | int(a.wrap_text) << 8 | int(a.shrink_to_fit) << 9 |
                    int(a.direction) << 10);
  // Rotations lie within -90 .. 255, so steps of 1000 keep the pairs apart: indent 2 with rotation
  // -90 gives 1910, which no other valid pair gives.
  hash_combine(h, a.indent * 1000 + a.rotation);
  hash_combine(h, s.number);
  hash_combine(h, s.custom);
  hash_combine(h, int(s.locked) | int(s.formula_hidden) << 1 | int(s.quote_prefix) << 2);
  // The name and parent are part of the hash because the pool's equality includes them: a named
  // style and a cell's own style of the same look get different ids.
  hash_combine(h, s.name);
  hash_combine(h, s.parent_name);
  return h;
}

// --- flags ---------------------------------------------------------------------------------------

bool StyleFlags::any() const {
  return all || borders || left_border || right_border || top_border || bottom_border || diagonal_down_border ||
         diagonal_up_border || font || font_size || font_name || font_color || font_bold || font_italic ||
         font_underline || font_strike || font_script || number_format || alignments || horizontal_alignment ||
         vertical_alignment || indent || rotation || wrap_text || shrink_to_fit || text_direction || cell_shading ||
         locked || hide_formula || quote_prefix;
}

// Works from group to detail: a group switch copies its whole struct, and the single switches
// matter when the group is off. With no switch set the target is unchanged.
void apply_style_flags(Style& t, const Style& s, const StyleFlags& f) {
  if (f.all) {
    // The target keeps its own name, because applying a style does not rename it. A named source
    // becomes its parent; from an unnamed source the target takes over that source's parent
    // through the copy.
    std::string name = t.name;
    t = s;
    t.name = name;
    if (!s.name.empty()) t.parent_name = s.name;
    return;
  }
  auto side = [&](BorderSide b, bool on) {
    if (on || f.borders) t.borders[b] = s.borders[b];
  };
  // Copies the whole struct, including the inside lines and stated flags that the side-by-side
  // copies below do not reach.
  if (f.borders) t.borders = s.borders;
  side(BorderSide::Left, f.left_border);
  side(BorderSide::Right, f.right_border);
  side(BorderSide::Top, f.top_border);
  side(BorderSide::Bottom, f.bottom_border);
  side(BorderSide::DiagonalDown, f.diagonal_down_border);
  side(BorderSide::DiagonalUp, f.diagonal_up_border);
  if (f.font) {
    t.font = s.font;
  } else {
    if (f.font_size) t.font.size = s.font.size;
    if (f.font_name) t.font.name = s.font.name;
    if (f.font_color) t.font.color = s.font.color;
    if (f.font_bold) t.font.bold = s.font.bold;
    if (f.font_italic) t.font.italic = s.font.italic;
    if (f.font_underline) t.font.underline = s.font.underline;
    if (f.font_strike) t.font.strike = s.font.strike;
    if (f.font_script) {
      t.font.script = s.font.script;
      // Travels with the script it describes; otherwise the target could keep a stated baseline
      // belonging to its former setting.
      t.font.baseline_stated = s.font.baseline_stated;
    }
  }
  if (f.number_format) {
    // Both fields go together. Copying the id alone would have no visible effect on a target that
    // still has a custom code.
    t.number = s.number;
    t.custom = s.custom;
  }
  if (f.alignments) {
    t.alignment = s.alignment;
  } else {
    Alignment& a = t.alignment;
    const Alignment& b = s.alignment;
    if (f.horizontal_alignment) {
      a.horizontal = b.horizontal;
      a.justify_distributed = b.justify_distributed;
    }
    if (f.vertical_alignment) {
      a.vertical = b.vertical;
      a.bottom_stated = b.bottom_stated;
    }
    if (f.indent) a.indent = b.indent;
    if (f.rotation) a.rotation = b.rotation;
    if (f.wrap_text) a.wrap_text = b.wrap_text;
    if (f.shrink_to_fit) a.shrink_to_fit = b.shrink_to_fit;
    if (f.text_direction) a.direction = b.direction;
  }
  if (f.cell_shading) t.fill = s.fill;
  if (f.locked) t.locked = s.locked;
  if (f.hide_formula) t.formula_hidden = s.formula_hidden;
  if (f.quote_prefix) t.quote_prefix = s.quote_prefix;
}

// Compares stored values, not appearance: a custom "0.00" differs from built-in id 2. The switch
// has no default case, so a number outside the enumeration drops through to the throw at the end.
bool is_modified(const Style& s, const Style& b, StyleModifyFlag part) {
  using M = StyleModifyFlag;
  auto side = [&](BorderSide x) { return s.borders[x] != b.borders[x]; };
  switch (part) {
  case M::LeftBorder: return side(BorderSide::Left);
  case M::RightBorder: return side(BorderSide::Right);
  case M::TopBorder: return side(BorderSide::Top);
  case M::BottomBorder: return side(BorderSide::Bottom);
  case M::DiagonalDownBorder: return side(BorderSide::DiagonalDown);
  case M::DiagonalUpBorder: return side(BorderSide::DiagonalUp);
  case M::Diagonal: return side(BorderSide::DiagonalDown) || side(BorderSide::DiagonalUp);
  case M::HorizontalBorder:
  case M::VerticalBorder: return false;  // a single style has no inside borders
  case M::Borders: return s.borders != b.borders;
  case M::NumberFormat: return s.number != b.number || s.custom != b.custom;
  case M::HorizontalAlignment:
    return s.alignment.horizontal != b.alignment.horizontal ||
           s.alignment.justify_distributed != b.alignment.justify_distributed;
  case M::VerticalAlignment: return s.alignment.vertical != b.alignment.vertical;
  case M::Indent:
  case M::RelativeIndent: return s.alignment.indent != b.alignment.indent;
  case M::Rotation: return s.alignment.rotation != b.alignment.rotation;
  case M::WrapText: return s.alignment.wrap_text != b.alignment.wrap_text;
  case M::ShrinkToFit: return s.alignment.shrink_to_fit != b.alignment.shrink_to_fit;
  case M::TextDirection: return s.alignment.direction != b.alignment.direction;
  case M::AlignmentSettings: return s.alignment != b.alignment;
  // A gradient counts as part of the pattern, so switching one on reports a change even when the
  // pattern was solid before.
  case M::Pattern: return s.fill.pattern != b.fill.pattern || s.fill.gradient != b.fill.gradient;
  case M::ForegroundColor: return s.fill.foreground != b.fill.foreground;
  case M::BackgroundColor: return s.fill.background != b.fill.background;
  case M::CellShading: return s.fill != b.fill;
  case M::Locked: return s.locked != b.locked;
  case M::HideFormula: return s.formula_hidden != b.formula_hidden;
  case M::ProtectionSettings: return s.locked != b.locked || s.formula_hidden != b.formula_hidden;
  case M::FontSize: return s.font.size != b.font.size;
  case M::FontName: return s.font.name != b.font.name;
  case M::FontColor: return s.font.color != b.font.color;
  case M::FontWeight: return s.font.bold != b.font.bold;
  case M::FontItalic: return s.font.italic != b.font.italic;
  case M::FontUnderline: return s.font.underline != b.font.underline;
  case M::FontStrike: return s.font.strike != b.font.strike;
  case M::FontScript: return s.font.script != b.font.script;
  case M::FontFamily: return s.font.family != b.font.family;
  case M::FontCharset: return s.font.charset != b.font.charset;
  case M::FontScheme: return s.font.scheme != b.font.scheme;
  case M::FontCap: return s.font.caps != b.font.caps;
  case M::FontDirty:
  case M::FontSpellingError:
  case M::FontUFillTx:
  case M::FontSpacing:
  case M::FontKerning:
  case M::FontEqualize: return false;  // text-run settings a cell font does not hold
  case M::Font: return s.font != b.font;
  case M::All: return !s.same_format(b);
  }
  throw_out_of_range("A style modify flag must be between 0 and 46, not " + std::to_string(int(part)));
}

// --- built-in styles -----------------------------------------------------------------------------

namespace {

// A row's position in the table is its BuiltinStyle value, so the rows must stay in the order of
// that enumeration. The file ids follow an order of their own and are found by search.
struct BuiltinInfo {
  const char* name;
  int file_id;  // the builtinId of files
};

// clang-format off
const BuiltinInfo kBuiltins[kBuiltinStyleCount] = {
    {"20% - Accent1", 30}, {"20% - Accent2", 34}, {"20% - Accent3", 38}, {"20% - Accent4", 42},
    {"20% - Accent5", 46}, {"20% - Accent6", 50}, {"40% - Accent1", 31}, {"40% - Accent2", 35},
    {"40% - Accent3", 39}, {"40% - Accent4", 43}, {"40% - Accent5", 47}, {"40% - Accent6", 51},
    {"60% - Accent1", 32}, {"60% - Accent2", 36}, {"60% - Accent3", 40}, {"60% - Accent4", 44},
    {"60% - Accent5", 48}, {"60% - Accent6", 52}, {"Accent1", 29}, {"Accent2", 33},
    {"Accent3", 37}, {"Accent4", 41}, {"Accent5", 45}, {"Accent6", 49},
    {"Bad", 27}, {"Calculation", 22}, {"Check Cell", 23}, {"Comma", 3},
    {"Comma [0]", 6}, {"Currency", 4}, {"Currency [0]", 7}, {"Explanatory Text", 53},
    {"Good", 26}, {"Heading 1", 16}, {"Heading 2", 17}, {"Heading 3", 18},
    {"Heading 4", 19}, {"Hyperlink", 8}, {"Followed Hyperlink", 9}, {"Input", 20},
    {"Linked Cell", 24}, {"Neutral", 28}, {"Normal", 0}, {"Note", 10},
    {"Output", 21}, {"Percent", 5}, {"Title", 15}, {"Total", 25},
    {"Warning Text", 11}, {"RowLevel_1", 1}, {"ColLevel_1", 2},
};
// clang-format on

Color rgb(uint32_t v) { return Color::rgb(0xFF000000u | v); }
Color theme(ThemeColorType t, double tint = 0) { return Color::theme_color(t, tint); }

// Sets the pattern and its two colours together, so what the Normal style had there does not show
// through.
void solid(Style& s, Color c) {
  s.fill.pattern = FillPattern::Solid;
  s.fill.foreground = c;
  s.fill.background = Color::indexed(64);
}

// Draws the four outer sides alike; the diagonals keep what the style already had.
void box(Style& s, LineStyle style, Color c) {
  for (BorderSide side : {BorderSide::Left, BorderSide::Right, BorderSide::Top, BorderSide::Bottom})
    s.borders[side] = {style, c};
}

}  // namespace

const char* builtin_style_name(BuiltinStyle type) {
  // The cast from an unsigned enumeration cannot go negative, so one comparison guards the table
  // access.
  size_t i = size_t(type);
  if (i >= size_t(kBuiltinStyleCount))
    throw_out_of_range("A built-in style type must be between 0 and 50, not " + std::to_string(i));
  return kBuiltins[i].name;
}

bool find_builtin_style(std::string_view name, BuiltinStyle& out) {
  // Both sides are lowered, which makes "heading 1" and "HEADING 1" find the same row. When
  // nothing matches, out is left untouched.
  std::string l = ascii_lower(name);
  for (int i = 0; i < kBuiltinStyleCount; ++i)
    if (ascii_lower(kBuiltins[i].name) == l) {
      out = BuiltinStyle(i);
      return true;
    }
  // The names of files' built-in ids for the few whose display name differs.
  if (l == "header1" || l == "heading1") {
    out = BuiltinStyle::Header1;
    return true;
  }
  return false;
}

Style make_builtin_style(BuiltinStyle type, const Style& normal) {
  using B = BuiltinStyle;
  using T = ThemeColorType;
  // Starts from the given Normal style, so whatever a case below does not set, such as the font
  // name of Good, follows the workbook's own default.
  Style s = normal;
  // Also the range check: a type outside the table throws here, before its number is used for
  // arithmetic.
  s.name = builtin_style_name(type);
  s.parent_name.clear();
  int i = int(type);
  if (i <= int(B::Accent6)) {  // the accent families: 20 %, 40 %, 60 % and full accents
    // The first 24 values are four families of six accents. FortyPercentAccent3 is 8, so family 1
    // and accent 2: the theme's Accent3 at the second tint.
    int family = i / 6, accent = i % 6;
    T t = T(int(T::Accent1) + accent);
    static const double tints[] = {0.7999816888943144, 0.5999938962981048, 0.3999755851924192, 0};
    solid(s, theme(t, tints[family]));
    // The two darker families, 60 % and the full accents, take the theme's background colour for
    // their text; the lighter two take its text colour.
    s.font.color = family >= 2 ? theme(T::Background1) : theme(T::Text1);
    return s;
  }
  switch (type) {
  case B::Bad:
    solid(s, rgb(0xFFC7CE));
    s.font.color = rgb(0x9C0006);
    break;
  case B::Good:
    solid(s, rgb(0xC6EFCE));
    s.font.color = rgb(0x006100);
    break;
  case B::Neutral:
    solid(s, rgb(0xFFEB9C));
    s.font.color = rgb(0x9C6500);
    break;
  case B::Calculation:
    solid(s, rgb(0xF2F2F2));
    s.font.bold = true;
    s.font.color = rgb(0xFA7D00);
    box(s, LineStyle::Thin, rgb(0x7F7F7F));
    break;
  case B::CheckCell:
    solid(s, rgb(0xA5A5A5));
    s.font.bold = true;
    s.font.color = theme(T::Background1);
    box(s, LineStyle::Double, rgb(0x3F3F3F));
    break;
  case B::Input:
    solid(s, rgb(0xFFCC99));
    s.font.color = rgb(0x3F3F76);
    box(s, LineStyle::Thin, rgb(0x7F7F7F));
    break;
  case B::Output:
    solid(s, rgb(0xF2F2F2));
    s.font.bold = true;
    s.font.color = rgb(0x3F3F3F);
    box(s, LineStyle::Thin, rgb(0x3F3F3F));
    break;
  case B::Note:
    solid(s, rgb(0xFFFFCC));
    box(s, LineStyle::Thin, rgb(0xB2B2B2));
    break;
  case B::LinkedCell:
    s.font.color = rgb(0xFA7D00);
    s.borders[BorderSide::Bottom] = {LineStyle::Double, rgb(0xFF8001)};
    break;
  case B::WarningText: s.font.color = rgb(0xFF0000); break;
  case B::ExplanatoryText:
    s.font.italic = true;
    s.font.color = rgb(0x7F7F7F);
    break;
  // 43 and 44 show two decimals, 41 and 42 none, which is what sets the "[0]" styles apart from
  // Comma and Currency.
  case B::Comma: s.set_number(43); break;
  case B::Comma1: s.set_number(41); break;
  case B::Currency: s.set_number(44); break;
  case B::Currency1: s.set_number(42); break;
  case B::Percent: s.set_number(9); break;
  case B::Title:
    // Name and scheme are set as a pair, so the font's name agrees with the theme role it claims.
    s.font.name = theme_font(FontScheme::Major);
    s.font.scheme = FontScheme::Major;
    s.font.size = 18;
    s.font.bold = true;
    s.font.color = theme(T::Text2);
    break;
  case B::Header1:
  case B::Header2:
  case B::Header3:
  case B::Header4: {
    static const double sizes[] = {15, 13, 11, 11};
    // Relies on the four headings being consecutive in the enumeration: Header3 gives 2, so 11
    // points and a medium line. The fourth has no line of its own.
    int h = i - int(B::Header1);
    s.font.size = sizes[h];
    s.font.bold = true;
    s.font.color = theme(T::Text2);
    if (h == 0) s.borders[BorderSide::Bottom] = {LineStyle::Thick, theme(T::Accent1)};
    if (h == 1) s.borders[BorderSide::Bottom] = {LineStyle::Thick, theme(T::Accent1, 0.499984740745262)};
    if (h == 2) s.borders[BorderSide::Bottom] = {LineStyle::Medium, theme(T::Accent1, 0.3999755851924192)};
    break;
  }
  case B::Total:
    s.font.bold = true;
    s.borders[BorderSide::Top] = {LineStyle::Thin, theme(T::Accent1)};
    s.borders[BorderSide::Bottom] = {LineStyle::Double, theme(T::Accent1)};
    break;
  case B::Hyperlink:
    s.font.underline = Underline::Single;
    s.font.color = theme(T::Hyperlink);
    break;
  case B::FollowedHyperlink:
    s.font.underline = Underline::Single;
    s.font.color = theme(T::FollowedHyperlink);
    break;
  case B::RowLevel:
  case B::ColumnLevel:
  case B::Normal:
  default: break;
  }
  return s;
}

// Expects a value of the enumeration, since it indexes the table directly.
int builtin_style_file_id(BuiltinStyle type) { return kBuiltins[size_t(type)].file_id; }

// On false, out keeps its former value, so the result has to be checked before it is used.
bool builtin_style_from_file_id(int id, BuiltinStyle& out) {
  for (int i = 0; i < kBuiltinStyleCount; ++i)
    if (kBuiltins[i].file_id == id) {
      out = BuiltinStyle(i);
      return true;
    }
  return false;
}

// --- pool ----------------------------------------------------------------------------------------

namespace {

// Gives "" for General, where format_code would give "General"; callers can then test for an
// unformatted style by emptiness.
std::string code_of(const Style& s) { return s.custom.empty() && s.number == 0 ? std::string() : s.format_code(); }

}  // namespace

// Every pool starts from the same default style: made and hashed once.
const StylePool::Entry& StylePool::default_entry() {
  // Allocated once and never destroyed, so pools that still refer to it while the program shuts
  // down find it alive. The empty code and false match what code_of and is_date_time give for a
  // style with number 0.
  static const Entry* const normal = [] {
    Style style;
    style.name.clear();
    style.parent_name = "Normal";
    return new Entry{style, "", false};
  }();
  return *normal;
}

size_t StylePool::default_entry_hash() {
  static const size_t hash = style_hash(default_entry().style);
  return hash;
}

// Refers to the shared entry without copying it; the first set_default gives the pool an entry of
// its own.
StylePool::StylePool() : default_(default_entry()), default_hash_(default_entry_hash()) {}

uint32_t StylePool::with_date_format(uint32_t id, double serial) { return with_general_format(id, builtin_date_format_for(serial)); }

uint32_t StylePool::with_general_format(uint32_t id, int number) {
  const Style& s = get(id);
  // A cell that already has a format keeps it, a plain number format included.
  if (!s.custom.empty() || s.number != 0) return id;
  // One call looks up and reserves the answer. The key leaves eight bits for the format, enough
  // for built-in ids up to 49: style 3 with format 14 gives 3 * 256 + 14 = 782. A repeated request
  // returns the stored id without building or hashing a style.
  auto [it, added] = dated_.emplace(uint64_t(id) << 8 | uint64_t(number), 0);
  if (added) {
    Style dated = s;
    dated.set_number(number);
    // intern adds to the style list and the index but not to dated_, so the iterator is still
    // valid when its result is stored.
    it->second = intern(dated);
  }
  return it->second;
}

uint32_t StylePool::intern(const Style& s) {
  size_t h = style_hash(s);
  // Comparing the hashes first avoids a full comparison for most styles that are not the default.
  // The default is not in index_, so without this test it would be stored again under a second id.
  if (h == default_hash_ && default_.get().style == s) return 0;
  auto range = index_.equal_range(h);
  for (auto it = range.first; it != range.second; ++it)
    if (entry(it->second).style == s) return it->second;
  // The code and the date answer are worked out once here, so format_code and is_date need only a
  // lookup.
  more_.push_back(std::make_unique<Entry>(Entry{s, code_of(s), s.is_date_time()}));
  // Taken after the push, so the first style added gets 1 and sits at more_[0], as entry expects.
  uint32_t id = uint32_t(more_.size());
  index_.emplace(h, id);
  return id;
}

const Style& StylePool::get(uint32_t id) const {
  if (id >= size()) throw_out_of_range("Style id " + std::to_string(id) + " is not in the workbook");
  return entry(id).style;
}

const std::string& StylePool::format_code(uint32_t id) const {
  if (id >= size()) throw_out_of_range("Style id " + std::to_string(id) + " is not in the workbook");
  return entry(id).code;
}

bool StylePool::is_date(uint32_t id) const {
  if (id >= size()) throw_out_of_range("Style id " + std::to_string(id) + " is not in the workbook");
  return entry(id).date;
}

void StylePool::set_default(const Style& s) {
  default_.set({s, code_of(s), s.is_date_time()});
  // Must follow the default style, or intern would no longer recognise it and would give it
  // another id.
  default_hash_ = style_hash(s);
  // The remembered answers for id 0 were built on the former default. Styles already interned keep
  // their ids and contents.
  dated_.clear();
}

}  // namespace engine
