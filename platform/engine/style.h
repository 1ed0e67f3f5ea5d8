// Cell styles: colours, fonts, fills, borders, alignment, number formats and protection; named
// and built-in styles; applying a style with flags; and the workbook's pool of distinct styles.
//
// The numeric values of the enumerations below are those of the bound enumerations of the same
// meaning (ColorType, ThemeColorType, FontUnderlineType, TextStrikeType, TextCapsType,
// FontSchemeType, CellBorderType, BorderType, BackgroundType, TextAlignmentType,
// TextDirectionType, StyleModifyFlag, BuiltinStyleType), so a value crosses as a plain integer.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// --- colours -------------------------------------------------------------------------------------

enum class ColorKind : uint8_t { Automatic,
                                 AutomaticIndex,
                                 Rgb,
                                 Indexed,
                                 Theme };

enum class ThemeColorType : uint8_t {
  Background1,
  Text1,
  Background2,
  Text2,
  Accent1,
  Accent2,
  Accent3,
  Accent4,
  Accent5,
  Accent6,
  Hyperlink,
  FollowedHyperlink,
  StyleColor,
};

// The indexed colours of notes beyond the palette and the system colours: a note's fill (the
// info background, #FFFFE1) and its text (the info text, black), as notes' runs name them.
constexpr int kNoteFillIndex = 80, kNoteTextIndex = 81;

// A colour as a style keeps it: an exact ARGB value, an entry of the indexed palette or a theme
// colour, each with its tint (-1 .. 1; files give one to any of them), or automatic (the program's
// default, black text): Automatic where nothing gives a colour, AutomaticIndex where a file states
// it (`auto="1"`, which a save writes back).
struct Color {
  ColorKind kind = ColorKind::Automatic;
  uint32_t argb = 0xFF000000;  // for Rgb
  int index = 64;              // for Indexed (64: the system foreground)
  ThemeColorType theme = ThemeColorType::Text1;
  double tint = 0;

  static Color automatic() { return {}; }
  static Color rgb(uint32_t argb);
  static Color indexed(int index);
  // Throws EngineError for a tint outside -1 .. 1.
  static Color theme_color(ThemeColorType type, double tint = 0);

  bool is_automatic() const { return kind == ColorKind::Automatic || kind == ColorKind::AutomaticIndex; }
  // The colour shown where no workbook holds it (a style or colour object of its own): shown_argb
  // below through the default theme and the standard palette. A workbook's colours show through
  // Workbook::shown_argb, the same resolution through its own theme and palette.
  uint32_t to_argb() const;
  bool operator==(const Color& o) const;
  bool operator!=(const Color& o) const { return !(*this == o); }
};

// The colours of the default theme (dk1, lt1, dk2, lt2, accents, links), as ARGB.
uint32_t theme_argb(ThemeColorType type);

// A workbook's theme: the colours its theme colours show, in the order of ThemeColorType (all but
// StyleColor, which no theme holds), and the theme part of the file it was read from, kept whole:
// the XLSX writer writes that part back with each colour changed since rewritten in it, and the
// default theme with the colours where there is none.
struct Theme {
  static constexpr size_t kColors = 12;
  std::array<uint32_t, kColors> colors;       // ARGB, opaque
  std::string part;                           // the file's theme part; "" for the default theme
  std::array<uint32_t, kColors> part_colors;  // the colours the part holds (the default's where it holds none)
  Theme();
};
// An entry of the standard 64-colour palette (0..63; 64 and 65 are the system colours, 80 and 81
// the notes').
uint32_t palette_argb(int index);
// The one resolution of a colour to what it shows: a theme colour through `theme` with its tint, an
// indexed one through `palette` (the entries 0 to 63; empty: the standard palette's), the others
// through the standard palette; automatic is black.
uint32_t shown_argb(const Color& c, const Theme& theme, const std::vector<uint32_t>& palette);
// A colour lightened (tint > 0) or darkened (tint < 0) on its luminance, as themes tint.
uint32_t apply_tint(uint32_t argb, double tint);

// --- font ---------------------------------------------------------------------------------------

enum class Underline : uint8_t {
  None,
  Single,
  Double,
  Accounting,
  DoubleAccounting,
  Dash,
  DashDotDotHeavy,
  DashDotHeavy,
  DashedHeavy,
  DashLong,
  DashLongHeavy,
  DotDash,
  DotDotDash,
  Dotted,
  DottedHeavy,
  Heavy,
  Wave,
  WavyDouble,
  WavyHeavy,
  Words,
};
enum class StrikeType : uint8_t { Single,
                                  Double,
                                  None };
enum class CapsType : uint8_t { None,
                                All,
                                Small };
enum class FontScheme : uint8_t { None,
                                  Major,
                                  Minor };
// The fonts of the theme the engine's styles follow (those of a file's theme part are not read):
// headings in the major font, the body in the minor one.
constexpr const char* theme_font(FontScheme scheme) { return scheme == FontScheme::Major ? "Cambria" : "Calibri"; }
enum class ScriptType : uint8_t { None,
                                  Superscript,
                                  Subscript };

// The effects a file's font may give its letters beyond those of Font: drawn as outlines, with a
// shadow, and the condensed and extended spacing of old fonts.
enum FontEffect : uint8_t { kEffectCondense = 1,
                            kEffectExtend = 2,
                            kEffectOutline = 4,
                            kEffectShadow = 8 };

struct Font {
  std::string name = theme_font(FontScheme::Minor);
  double size = 11;  // points
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  StrikeType strike = StrikeType::None;
  ScriptType script = ScriptType::None;
  CapsType caps = CapsType::None;
  Color color;
  int charset = 1;  // 1: the default character set
  // Whether a file stated the character set (the default one too), which a save then states.
  bool charset_stated = false;
  // Whether a file stated the vertical alignment as the baseline (the default), which a save then states.
  bool baseline_stated = false;
  uint8_t effects = 0;  // FontEffect bits
  int family = 2;       // 2: swiss
  FontScheme scheme = FontScheme::None;
  bool normalize_heights = false;

  bool is_strikeout() const { return strike != StrikeType::None; }
  bool operator==(const Font& o) const;
  bool operator!=(const Font& o) const { return !(*this == o); }
};

// --- fill ---------------------------------------------------------------------------------------

enum class FillPattern : uint8_t {
  DiagonalCrosshatch,
  DiagonalStripe,
  Gray6,
  Gray12,
  Gray25,
  Gray50,
  Gray75,
  HorizontalStripe,
  None,
  ReverseDiagonalStripe,
  Solid,
  ThickDiagonalCrosshatch,
  ThinDiagonalCrosshatch,
  ThinDiagonalStripe,
  ThinHorizontalCrosshatch,
  ThinHorizontalStripe,
  ThinReverseDiagonalStripe,
  ThinVerticalStripe,
  VerticalStripe,
};

// The direction of a two-colour gradient.
enum class GradientStyle : uint8_t { Horizontal,
                                     Vertical,
                                     DiagonalUp,
                                     DiagonalDown,
                                     FromCorner,
                                     FromCenter };

// A colour of a gradient at its position (0 .. 1 along the way it runs).
struct GradientStop {
  double position = 0;
  Color color;
  bool operator==(const GradientStop& o) const { return position == o.position && color == o.color; }
};

// A two-colour gradient in a direction. One read from a file keeps the file's form beside
// (`as_read`; set_gradient clears it), which its save writes: a linear gradient's degree, a path's
// rectangle the first colour fills (left, right, top, bottom, 0 .. 1) and every stop.
struct Gradient {
  bool on = false;
  Color color1, color2;
  GradientStyle style = GradientStyle::Horizontal;
  int variant = 1;  // 1 .. 4: which way the colours run
  bool as_read = false;
  bool path = false;
  double degree = 0, left = 0, right = 0, top = 0, bottom = 0;
  std::vector<GradientStop> stops;
  bool operator==(const Gradient& o) const;
  bool operator!=(const Gradient& o) const { return !(*this == o); }
};

// A solid fill shows the foreground colour; a pattern draws the foreground over the background.
struct Fill {
  FillPattern pattern = FillPattern::None;
  Color foreground = Color::automatic();
  Color background = Color::automatic();
  Gradient gradient;
  bool operator==(const Fill& o) const;
  bool operator!=(const Fill& o) const { return !(*this == o); }
};

// --- borders ------------------------------------------------------------------------------------

enum class LineStyle : uint8_t {
  DashDot,
  DashDotDot,
  Dashed,
  Dotted,
  Double,
  Hair,
  MediumDashDot,
  MediumDashDotDot,
  MediumDashed,
  None,
  Medium,
  SlantedDashDot,
  Thick,
  Thin,
};

// The sides of a cell; Horizontal and Vertical name the inside lines of an area.
enum class BorderSide : uint8_t { Bottom,
                                  DiagonalDown,
                                  DiagonalUp,
                                  Left,
                                  Right,
                                  Top,
                                  Horizontal,
                                  Vertical };
constexpr size_t kCellBorderSides = 6;  // Bottom .. Top

struct BorderLine {
  LineStyle style = LineStyle::None;
  Color color = Color::automatic();
  bool is_set() const { return style != LineStyle::None; }
  bool operator==(const BorderLine& o) const { return style == o.style && color == o.color; }
  bool operator!=(const BorderLine& o) const { return !(*this == o); }
};

// A cell's lines. A file's format may say more, kept as read for its save: the inside lines of an
// area (vertical, horizontal), the left and right sides given as the reading order's start and
// end, and a diagonal that no direction draws: its directions stated without a line, or its line
// without a direction. A side keeps its colour without a line too (no program draws it).
struct Borders {
  std::array<BorderLine, kCellBorderSides> sides;
  BorderLine vertical, horizontal;
  BorderLine diagonal;  // the file's diagonal line while neither diagonal side is set
  bool left_as_start = false, right_as_end = false;
  bool up_stated = false, down_stated = false;  // diagonalUp, diagonalDown while neither side is set
  // Throws EngineError for Horizontal and Vertical, which a single cell has not.
  BorderLine& operator[](BorderSide side);
  const BorderLine& operator[](BorderSide side) const;
  bool any() const;
  // Whether anything above differs from no border: a line, a colour or what a file said.
  bool says_anything() const;
  bool operator==(const Borders& o) const;
  bool operator!=(const Borders& o) const { return !(*this == o); }
};

// --- alignment ----------------------------------------------------------------------------------

enum class TextAlignment : uint8_t {
  General,
  Bottom,
  Center,
  CenterAcross,
  Distributed,
  Fill,
  Justify,
  Left,
  Right,
  Top,
  JustifiedLow,
  ThaiDistributed,
};
enum class TextDirection : uint8_t { Context,
                                     LeftToRight,
                                     RightToLeft };

constexpr int kVerticalText = 255;  // rotation of letters stacked top to bottom
constexpr int kMaxIndent = 250;
constexpr double kMaxFontSize = 409;  // points

struct Alignment {
  TextAlignment horizontal = TextAlignment::General;
  TextAlignment vertical = TextAlignment::Bottom;
  bool wrap_text = false;
  int indent = 0;    // 0 .. 250
  int rotation = 0;  // -90 .. 90 degrees, or kVerticalText
  bool shrink_to_fit = false;
  TextDirection direction = TextDirection::Context;
  bool justify_distributed = false;
  bool bottom_stated = false;  // a file gave the vertical alignment "bottom" (the default), which a save writes
  bool operator==(const Alignment& o) const;
  bool operator!=(const Alignment& o) const { return !(*this == o); }
};

// --- number formats -----------------------------------------------------------------------------

// The format code of a built-in number format (0 is "General"); "" when the id has none.
std::string_view builtin_number_format(int id);
// The id of a built-in format with this code, -1 if none.
int builtin_number_format_id(std::string_view code);
// Formats 14 .. 22 and 45 .. 47 show dates and times.
bool is_builtin_date_format(int id);
// The built-in format a date or time takes in a cell of the General format, as it shows there: 21
// "h:mm:ss" below a day, 14 "m/d/yyyy" for a whole day, 22 "m/d/yyyy h:mm" otherwise.
int builtin_date_format_for(double serial);

// --- style --------------------------------------------------------------------------------------

struct Style {
  Font font;
  Fill fill;
  Borders borders;
  Alignment alignment;
  int number = 0;      // built-in number format id, used when `custom` is empty
  std::string custom;  // a custom format code; it wins over `number`
  bool locked = true;
  bool formula_hidden = false;
  bool quote_prefix = false;
  std::string name;         // of a named style; "" for a cell's own
  std::string parent_name;  // the named style it is based on ("Normal" by default)

  // The format code in effect: the custom code, or that of the built-in id.
  std::string format_code() const;
  // Throws EngineError for an id that names no built-in format.
  void set_number(int id);
  // Sets a custom code; with builtin_preference a code that a built-in format has becomes that id.
  // "General" (any case) and "" clear it.
  void set_custom(std::string code, bool builtin_preference = false);
  bool is_percent() const;
  bool is_date_time() const;
  bool has_borders() const { return borders.any(); }

  // Range-checked setters (EngineError for an indent beyond 0..250, a rotation beyond -90..90
  // other than 255, a size <= 0 or above 409 points, an empty font name).
  void set_indent(int indent);
  void set_rotation(int degrees);
  void set_font_size(double points);
  void set_font_name(std::string name);
  void set_pattern(FillPattern pattern, Color foreground, Color background);
  void set_gradient(Color color1, Color color2, GradientStyle style, int variant);

  // Equal in everything a cell shows: the name and parent are not compared.
  bool same_format(const Style& o) const;
  bool operator==(const Style& o) const { return same_format(o) && name == o.name && parent_name == o.parent_name; }
  bool operator!=(const Style& o) const { return !(*this == o); }
};

size_t style_hash(const Style& s);

// The switches of applying a style: each names a part of a style; `all` takes every part.
struct StyleFlags {
  bool all = false;
  bool borders = false;  // every side
  bool left_border = false, right_border = false, top_border = false, bottom_border = false;
  bool diagonal_down_border = false, diagonal_up_border = false;
  bool font = false;  // every font attribute
  bool font_size = false, font_name = false, font_color = false, font_bold = false;
  bool font_italic = false, font_underline = false, font_strike = false, font_script = false;
  bool number_format = false;
  bool alignments = false;  // every alignment setting
  bool horizontal_alignment = false, vertical_alignment = false, indent = false, rotation = false;
  bool wrap_text = false, shrink_to_fit = false, text_direction = false;
  bool cell_shading = false;  // the fill
  bool locked = false, hide_formula = false, quote_prefix = false;

  static StyleFlags everything() {
    StyleFlags f;
    f.all = true;
    return f;
  }
  bool any() const;
};

// Copies into `target` the parts of `source` that the flags name; the rest of target stays.
void apply_style_flags(Style& target, const Style& source, const StyleFlags& flags);

// Parts and groups of a style, for is_modified.
enum class StyleModifyFlag : uint8_t {
  LeftBorder,
  RightBorder,
  TopBorder,
  BottomBorder,
  DiagonalDownBorder,
  DiagonalUpBorder,
  Diagonal,
  HorizontalBorder,
  VerticalBorder,
  Borders,
  NumberFormat,
  HorizontalAlignment,
  VerticalAlignment,
  Indent,
  Rotation,
  WrapText,
  ShrinkToFit,
  TextDirection,
  RelativeIndent,
  AlignmentSettings,
  Pattern,
  ForegroundColor,
  BackgroundColor,
  CellShading,
  Locked,
  HideFormula,
  ProtectionSettings,
  FontSize,
  FontName,
  FontColor,
  FontWeight,
  FontItalic,
  FontUnderline,
  FontStrike,
  FontScript,
  FontFamily,
  FontCharset,
  FontScheme,
  FontDirty,
  FontSpellingError,
  FontUFillTx,
  FontSpacing,
  FontKerning,
  FontEqualize,
  FontCap,
  Font,
  All,
};
constexpr int kStyleModifyFlagCount = 47;

// Whether the part (or group) of `style` differs from `base` (the workbook's default style).
bool is_modified(const Style& style, const Style& base, StyleModifyFlag part);

// --- named and built-in styles -------------------------------------------------------------------

enum class BuiltinStyle : uint8_t {
  TwentyPercentAccent1,
  TwentyPercentAccent2,
  TwentyPercentAccent3,
  TwentyPercentAccent4,
  TwentyPercentAccent5,
  TwentyPercentAccent6,
  FortyPercentAccent1,
  FortyPercentAccent2,
  FortyPercentAccent3,
  FortyPercentAccent4,
  FortyPercentAccent5,
  FortyPercentAccent6,
  SixtyPercentAccent1,
  SixtyPercentAccent2,
  SixtyPercentAccent3,
  SixtyPercentAccent4,
  SixtyPercentAccent5,
  SixtyPercentAccent6,
  Accent1,
  Accent2,
  Accent3,
  Accent4,
  Accent5,
  Accent6,
  Bad,
  Calculation,
  CheckCell,
  Comma,
  Comma1,
  Currency,
  Currency1,
  ExplanatoryText,
  Good,
  Header1,
  Header2,
  Header3,
  Header4,
  Hyperlink,
  FollowedHyperlink,
  Input,
  LinkedCell,
  Neutral,
  Normal,
  Note,
  Output,
  Percent,
  Title,
  Total,
  WarningText,
  RowLevel,
  ColumnLevel,
};
constexpr int kBuiltinStyleCount = 51;

// The name a built-in style has in files and in the list of styles ("Normal", "Heading 1",
// "20% - Accent1", "Comma [0]", "RowLevel_1", ...).
const char* builtin_style_name(BuiltinStyle type);
// The built-in style with that name (ignoring case); false if none.
bool find_builtin_style(std::string_view name, BuiltinStyle& out);
// The built-in style as the default theme draws it, on the given Normal style.
Style make_builtin_style(BuiltinStyle type, const Style& normal);
// The builtinId that files give a built-in style, and back.
int builtin_style_file_id(BuiltinStyle type);
bool builtin_style_from_file_id(int id, BuiltinStyle& out);

// --- the pool ------------------------------------------------------------------------------------

// A value that starts as a shared constant and takes a block of its own when first set, so that
// new workbooks copy and allocate nothing for their default styles. What get() returns stays valid
// for the holder's life and shows every value set after the first; a reference taken before the
// first goes on showing the constant. Moved into, a holder with a block of its own keeps it.
template <class T>
class SharedUntilSet {
 public:
  explicit SharedUntilSet(const T& shared) : shared_(&shared), shown_(&shared) {}
  SharedUntilSet(SharedUntilSet&& o) noexcept : shared_(o.shared_), shown_(o.shown_), own_(std::move(o.own_)) {
    o.shown_ = o.shared_;
  }
  SharedUntilSet& operator=(SharedUntilSet&& o) {
    if (this == &o) return *this;
    if (own_) {
      *own_ = o.own_ ? std::move(*o.own_) : *o.shown_;
    } else {
      own_ = std::move(o.own_);
      shown_ = own_ ? own_.get() : o.shown_;
      o.shown_ = o.shared_;
    }
    return *this;
  }
  const T& get() const { return *shown_; }
  void set(T value) {
    if (own_) {
      *own_ = std::move(value);
    } else {
      own_ = std::make_unique<T>(std::move(value));
      shown_ = own_.get();
    }
  }

 private:
  const T* shared_;
  const T* shown_;
  std::unique_ptr<T> own_;
};

// The distinct styles of a workbook. Id 0 is the default style. Equal styles share one id; ids
// and the references get() returns stay valid for the pool's life.
class StylePool {
 public:
  StylePool();
  uint32_t intern(const Style& s);
  const Style& get(uint32_t id) const;
  // The style a date or time of `serial` takes in a cell of style `id`: `id` itself unless its
  // format is General, else `id` with builtin_date_format_for(serial).
  uint32_t with_date_format(uint32_t id, double serial);
  // The same with the built-in format `number` (as with_date_format gives its own).
  uint32_t with_general_format(uint32_t id, int number);
  // The format code of a style, kept with it ("" for General; a reference that stays valid).
  const std::string& format_code(uint32_t id) const;
  // Whether the style's number format shows dates and times (Style::is_date_time, known at intern).
  bool is_date(uint32_t id) const;
  size_t size() const { return 1 + more_.size(); }
  // Replaces the default style (id 0): cells without a style of their own show it.
  void set_default(const Style& s);

 private:
  struct Entry {
    Style style;
    std::string code;
    bool date = false;  // style.is_date_time()
  };
  const Entry& entry(uint32_t id) const { return id == 0 ? default_.get() : *more_[id - 1]; }
  static const Entry& default_entry();
  static size_t default_entry_hash();
  // Id 0 is matched before the index and is the default every new pool shares until set_default,
  // so a pool that holds only the default style copies and allocates nothing. Ids from 1 take a
  // block each: their references stay valid.
  SharedUntilSet<Entry> default_;
  // with_date_format's answers by (id << 8 | format id), dropped with the default style.
  std::unordered_map<uint64_t, uint32_t> dated_;
  size_t default_hash_;
  std::vector<std::unique_ptr<Entry>> more_;
  std::unordered_multimap<size_t, uint32_t> index_;  // ids from 1, by their style's hash
};

}  // namespace engine
