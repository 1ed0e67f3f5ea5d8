// The styles part, from its tree straight to the model: its number formats, fonts, fills and
// borders, the formats of cells and of named styles, the named styles, the differential formats of
// the rules and the indexed colours; and what it holds that the engine keeps no model of
// (survey_styles). Its words are those of style_names.h, which the writer writes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/ascii.h"
#include "engine/number_format.h"
#include "engine/text_limits.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/style_bindings.h"
#include "engine/xlsx/style_names.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// The notes of a reader whose caller keeps none.
struct NoNotes final : BoundNotes {
  void corrected(std::string_view, std::string_view, const std::string&, const std::string&) override {}
};

// Reads the attributes of `n` into `model` by `table`, the values read otherwise than written named
// in `corrected` (none kept where it is null) after `item`, or "the <element>" where it is empty.
template <class S, class C, size_t N>
void read_node(const BoundAttribute<S, C> (&table)[N], const XmlNode& n, S& model, std::vector<std::string>* corrected,
               const std::string& item = {}) {
  const auto lookup = [&](sv name) { return n.attr(name); };
  if (corrected) {
    const std::string named = item.empty() ? "the " + n.name : item;
    ItemNotes notes(named, *corrected);
    read_bound(table, lookup, model, notes);
  } else {
    NoNotes notes;
    read_bound(table, lookup, model, notes);
  }
}

}  // namespace

std::optional<Color> color_of(const XmlNode* n, std::vector<std::string>* corrected) {
  if (!n) return std::nullopt;
  ColorElement e;
  read_node(kColorBinding, *n, e, corrected);
  return e.given ? std::optional<Color>(e.color) : std::nullopt;
}

namespace bound {

void read_horizontal(Alignment& a, const BoundSpec&, const std::string* text, BoundNotes&) {
  a.horizontal = value_in(kHorizontalNames, text ? sv(*text) : sv(), TextAlignment::General);
}

void read_vertical(Alignment& a, const BoundSpec&, const std::string* text, BoundNotes&) {
  const sv word = text ? sv(*text) : sv();
  a.vertical = value_in(kVerticalNames, word, TextAlignment::Bottom);
  a.bottom_stated = word == kVerticalBottom;
}

void read_rotation(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  const int rot = integer_in(text ? sv(*text) : sv("0"), INT32_MIN, INT32_MAX);
  a.rotation = rot == 255 ? kVerticalText : rot > 90 && rot <= 180 ? 90 - rot
                                                                   : std::clamp(rot, -90, 90);
  if (text && !checked_integer(*text, 0, 180) && !checked_integer(*text, 255, 255))
    notes.corrected(b.name, *text, "a whole number from 0 to 180, or 255", std::to_string(a.rotation < 0 ? 90 - a.rotation : a.rotation));
}

void read_indent(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) return;
  a.indent = integer_in(*text, 0, kMaxIndent);
  if (!checked_integer(*text, 0, kMaxIndent))
    notes.corrected(b.name, *text, "a whole number from 0 to " + std::to_string(kMaxIndent), std::to_string(a.indent));
}

void read_reading_order(Alignment& a, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  const int order = integer_in(text ? sv(*text) : sv("0"), INT32_MIN, INT32_MAX);
  a.direction = order == 1 ? TextDirection::LeftToRight : order == 2 ? TextDirection::RightToLeft
                                                                     : TextDirection::Context;
  if (text && !checked_integer(*text, 0, 2))
    notes.corrected(b.name, *text, "a whole number from 0 to 2", std::to_string(order == 1 || order == 2 ? order : 0));
}

void read_locked(Style& s, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) s.locked = truthy(*text);
}

void read_color_tint(ColorElement& e, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) return;
  double tint = std::atof(text->c_str());
  if (!std::isfinite(tint)) tint = 0;
  e.color.tint = std::clamp(tint, -1.0, 1.0);
  if (double written; !(written_number(*text, written) && written == e.color.tint))
    notes.corrected(b.name, *text, "a number from -1 to 1", number_to_text(e.color.tint));
}

void read_color_theme(ColorElement& e, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text || e.given) return;
  const int k = integer_in(*text, INT32_MIN, INT32_MAX);
  if (k < 0 || k > int(ThemeColorType::FollowedHyperlink)) return;
  e.color = Color::theme_color(ThemeColorType(k), e.color.tint);
  e.given = true;
}

void read_color_rgb(ColorElement& e, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text || e.given) return;
  uint32_t v = uint32_t(std::strtoul(text->c_str(), nullptr, 16));
  if (text->size() <= 6) v |= 0xFF000000u;
  const double tint = e.color.tint;
  e.color = Color::rgb(v);
  e.color.tint = tint;
  e.given = true;
}

void read_color_indexed(ColorElement& e, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text || e.given) return;
  const int k = integer_in(*text, INT32_MIN, INT32_MAX);
  if ((k >= 0 && k <= 65) || k == kNoteFillIndex || k == kNoteTextIndex) {
    const double tint = e.color.tint;
    e.color = Color::indexed(k);
    e.color.tint = tint;
    e.given = true;
  } else {
    notes.corrected(b.name, *text, "an entry of the palette (0 to 65, 80 or 81)", "no colour");
  }
}

// An automatic colour has no tint.
void read_color_auto(ColorElement& e, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text || e.given) return;
  e.color = Color();
  if (truthy(*text)) e.color.kind = ColorKind::AutomaticIndex;
  e.given = true;
}

void read_palette_rgb(PaletteEntry& e, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text) return;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text->c_str(), &end, 16);
  if (!text->empty() && end && *end == '\0' && text->size() <= 8) e.argb = uint32_t(v) | 0xFF000000u;
}

void read_pattern(Fill& f, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) f.pattern = *text == "none" ? FillPattern::None : value_in(kPatternNames, *text, f.pattern);
}

void read_gradient_type(Gradient& g, const BoundSpec&, const std::string* text, BoundNotes&) { g.path = text && *text == "path"; }

template <auto M>
void read_finite(typename MemberOf<decltype(M)>::Owner& s, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) return;
  if (double d; written_number(*text, d) && std::isfinite(d))
    s.*M = d;
  else
    notes.corrected(b.name, *text, "a number", number_to_text(s.*M));
}
template void read_finite<&Gradient::degree>(Gradient&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_finite<&Gradient::left>(Gradient&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_finite<&Gradient::right>(Gradient&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_finite<&Gradient::top>(Gradient&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_finite<&Gradient::bottom>(Gradient&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_finite<&GradientStop::position>(GradientStop&, const BoundSpec&, const std::string*, BoundNotes&);

double diagonal_up(const Borders& b) {
  const bool drawn = b[BorderSide::DiagonalUp].is_set() || b[BorderSide::DiagonalDown].is_set();
  return drawn ? b[BorderSide::DiagonalUp].is_set() : b.up_stated;
}
void set_diagonal_up(Borders& b, double v) { b.up_stated = v != 0; }
double diagonal_down(const Borders& b) {
  const bool drawn = b[BorderSide::DiagonalUp].is_set() || b[BorderSide::DiagonalDown].is_set();
  return drawn ? b[BorderSide::DiagonalDown].is_set() : b.down_stated;
}
void set_diagonal_down(Borders& b, double v) { b.down_stated = v != 0; }

void read_line(BorderLine& l, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) l.style = value_in(kLineNames, *text, LineStyle::None);
}

void read_thin_line(BorderLine& l, const BoundSpec&, const std::string* text, BoundNotes&) {
  l.style = text && *text != "none" ? LineStyle::Thin : LineStyle::None;
}

void read_format_id(NumberFormatRecord& r, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text) return;
  r.id = integer_of(*text);
  r.id_whole = checked_integer(*text, 0, INT32_MAX).has_value();
}

void read_format_code(NumberFormatRecord& r, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text) return;
  r.code = *text;
  decode_escapes(r.code);
}

// A format's number format id that names neither a built-in format nor one of the part's: its cells
// show General, or a date for the ids of the formats of East Asian locales, which the file does
// not spell out.
void read_xf_number(XfRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) return;
  r.number = std::max<int64_t>(integer_of(*text), 0);
  if (!r.checks) return;
  const std::optional<int64_t> id = checked_integer(*text, 0, INT32_MAX);
  if (id && (r.checks->defined.count(*id) || (*id <= 255 && !builtin_number_format(int(*id)).empty()))) return;
  const bool locale_date = id && ((*id >= 27 && *id <= 36) || (*id >= 50 && *id <= 58));
  notes.corrected(b.name, *text, "the id of a built-in number format or of one of the part's numFmts",
                  locale_date ? "the date format 14" : "General");
}

namespace {
// What each list of XfList holds, named where an id names none of its items.
struct XfListNames {
  const char *what, *used;
};
constexpr XfListNames kXfListNames[] = {{"a font", "the default font"},
                                        {"a fill", "no fill"},
                                        {"a border", "no border"},
                                        {"a named style's format", "no named style"}};
static_assert(std::size(kXfListNames) == kXfLists);
}  // namespace

template <XfList L>
void read_xf_id(XfRecord& r, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) return;
  r.ids[L] = std::max<int64_t>(integer_of(*text), 0);
  if (!r.checks || (L == kXfStyle && !r.cell)) return;
  const size_t count = r.checks->counts[L];
  if (count > 0 && checked_integer(*text, 0, int64_t(count) - 1)) return;
  notes.corrected(b.name, *text, index_rule(std::string(kXfListNames[L].what) + " of the part", count), kXfListNames[L].used);
}
template void read_xf_id<kXfFont>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_xf_id<kXfFill>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_xf_id<kXfBorder>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_xf_id<kXfStyle>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);

template <size_t I>
void read_apply(XfRecord& r, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) r.applies[I] = int8_t(survey_flag(survey_collapsed(*text)));
}
template void read_apply<0>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_apply<1>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_apply<2>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_apply<3>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_apply<4>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);
template void read_apply<5>(XfRecord&, const BoundSpec&, const std::string*, BoundNotes&);

void read_underline(UnderlineProperty& p, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) p.kind = value_in(kUnderlineNames, *text, Underline::Single);
}

void read_script(ScriptProperty& p, const BoundSpec&, const std::string* text, BoundNotes&) {
  const sv word = text ? sv(*text) : sv();
  p.baseline_stated = word == "baseline";
  p.script = value_in(kScriptNames, word, ScriptType::None);
}

void read_size(SizeProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  const std::string val = text ? *text : std::string();
  const double size = std::strtod(val.c_str(), nullptr);
  if (size > 0) p.size = std::min(size, kMaxFontSize);
  if (double written; !(written_number(val, written) && written == size && size > 0 && size <= kMaxFontSize))
    notes.corrected(b.name, val, "a number above 0, at most " + number_to_text(kMaxFontSize),
                    p.size ? number_to_text(*p.size) : "the default size");
}

void read_font_name(NameProperty& p, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text || text->empty()) return;
  p.name = *text;
  decode_escapes(*p.name);
}

void read_family(WholeProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (!text) {
    p.value = 2;
    return;
  }
  p.value = integer_in(*text, INT32_MIN, INT32_MAX);
  if (!checked_integer(*text, INT32_MIN, INT32_MAX))
    notes.corrected(b.name, *text, "a whole number from " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX),
                    std::to_string(*p.value));
}

void read_charset(WholeProperty& p, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  const std::optional<int64_t> set = text ? checked_integer(*text, 0, 255) : std::optional<int64_t>(1);
  if (set)
    p.value = int(*set);
  else
    notes.corrected(b.name, *text, "a whole number from 0 to 255", "the default character set");
}

void read_scheme(SchemeProperty& p, const BoundSpec&, const std::string* text, BoundNotes&) {
  p.scheme = value_in(kSchemeNames, text ? sv(*text) : sv(), FontScheme::None);
}

void read_style_name(CellStyleRecord& r, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (!text) return;
  r.name = *text;
  decode_escapes(r.name);
}

void read_style_xf(CellStyleRecord& r, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) r.xf = std::max<int64_t>(integer_of(*text), 0);
}

void read_builtin(CellStyleRecord& r, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) r.builtin = std::max<int64_t>(integer_of(*text), 0);
}

}  // namespace bound

namespace {

constexpr std::string_view kWithoutModel = "an attribute without a model";

// The entry of an element in one of the styles tables, the differential formats' own first.
template <size_t N>
const SurveyedElement* entry_in(const SurveyedElement (&table)[N], const XmlNode& n, bool in_dxf) {
  if (in_dxf)
    if (const SurveyedElement* own = surveyed(table, "dxf " + n.name)) return own;
  return surveyed(table, n.name);
}

void survey_node(const XmlNode& n, bool in_dxf, const std::string& prefix, std::map<std::string, std::string>& out) {
  const std::string where = in_dxf && n.name != "dxf" ? " in a differential format" : "";
  const auto named = [&](std::string item, std::string_view kind) {
    item = prefix + item + where;
    if (out.size() < kMaxUndeclaredNames || out.count(item)) out.emplace(std::move(item), std::string(kind));
  };
  // An element without a declaration takes no attribute and no child.
  const SurveyedElement* e = entry_in(kStylesSurvey, n, in_dxf);
  for (const auto& [name, value] : n.attrs)
    if (!e || survey_not_taken(*e, name, value)) named("attribute " + name + " of " + n.name, kWithoutModel);
  const SurveyedElement* children = entry_in(kStylesChildren, n, in_dxf);
  if (!children) children = surveyed(kStylesLists, n.name);
  for (const XmlNode& c : n.children) {
    if (c.name == "extLst") continue;
    std::string_view fallback;
    const bool warned = children && survey_lists(children->warned, c.name, &fallback);
    if (warned || !children || !survey_lists(children->kept, c.name)) {
      // A flag stated off loses nothing, nor does an element that states nothing.
      const std::string* val = c.attr("val");
      const bool says = !warned || fallback.empty() ? !c.attrs.empty() || !c.children.empty() || !c.text.empty()
                                                    : !survey_default(val ? *val : "1", fallback);
      if (says) named("element " + c.name + " of " + n.name, "an element without a model");
      continue;
    }
    survey_node(c, in_dxf || c.name == "dxf", prefix, out);
  }
}

// The count of the elements named `name` in the list `list` of the part.
size_t count_of(const XmlNode& root, sv list, sv name) {
  const XmlNode* l = root.child(list);
  return l ? size_t(std::count_if(l->children.begin(), l->children.end(), [&](const XmlNode& c) { return c.name == name; }))
           : 0;
}

// A format's <alignment>, `item` naming it where a value is read otherwise than written.
Alignment read_alignment(const XmlNode& a, const std::string& item, std::vector<std::string>& corrected) {
  Alignment al;
  ItemNotes notes(item, corrected);
  read_bound(
    kAlignmentBinding, [&](sv name) { return a.attr(name); }, al, notes);
  return al;
}

}  // namespace

Gradient read_gradient(const XmlNode& g, std::vector<std::string>* corrected) {
  Gradient out;
  out.on = out.as_read = true;
  read_node(kGradientFillBinding, g, out, corrected);
  for (const XmlNode& s : g.children) {
    if (s.name != "stop") continue;
    GradientStop stop;
    read_node(kStopBinding, s, stop, corrected);
    // A stop holds its colour; one without any shows nothing and is left out.
    if (std::optional<Color> c = color_of(s.child("color"), corrected)) {
      stop.color = *c;
      out.stops.push_back(stop);
    }
  }
  // The model's direction and two colours: a path from its corner or its centre; a linear
  // gradient by its degree.
  out.color1 = out.stops.empty() ? Color::automatic() : out.stops[0].color;
  out.color2 = out.stops.size() < 2 ? out.color1 : out.stops[1].color;
  // A path runs from its corner where every position of its inner rectangle is 0.
  const bool from_corner = out.left == 0 && out.right == 0 && out.top == 0 && out.bottom == 0;
  out.style = out.path ? (from_corner ? GradientStyle::FromCorner : GradientStyle::FromCenter)
                       : value_in(kGradientDegrees, out.degree, GradientStyle::Vertical);
  // A linear gradient turned half round is its direction's variant 2; three stops whose first and
  // last colour are one, the other between them, are variant 3 (4 turned), as they are written.
  if (out.path) return out;
  for (const auto& [style, degree] : kGradientDegrees)
    if (out.degree == degree + 180) out.style = style, out.variant = 2;
  const std::vector<GradientStop>& s = out.stops;
  if (s.size() == 3 && s[0].position == 0 && s[1].position == 0.5 && s[2].position == 1 && s[0].color == s[2].color) {
    out.variant += 2;
    if (out.variant == 4) std::swap(out.color1, out.color2);
  }
  return out;
}

Borders read_border(const XmlNode& b, bool dxf, std::vector<std::string>* corrected) {
  // A differential format's lines are thin, whatever style they name but none.
  const auto line = [&](BorderElement side) {
    BorderLine l;
    const XmlNode* n = b.child(border_element(side));
    if (!n) return l;
    read_node(dxf ? kDxfBorderLineBinding : kBorderLineBinding, *n, l, nullptr);
    if (std::optional<Color> c = color_of(n->child("color"), corrected)) l.color = *c;
    return l;
  };
  Borders out;
  read_node(kBorderBinding, b, out, nullptr);
  // The reading order's start and end are the left and right sides: kept as given, unless the
  // border gives the left or right too, which is read.
  const BorderLine left = line(BorderElement::Left), start = line(BorderElement::Start), right = line(BorderElement::Right),
                   end = line(BorderElement::End);
  out.left_as_start = left == BorderLine() && start != BorderLine();
  out.right_as_end = right == BorderLine() && end != BorderLine();
  const auto note = [&](bool dropped, const char* what) {
    if (dropped && corrected && corrected->size() < kMaxCorrected &&
        std::find(corrected->begin(), corrected->end(), what) == corrected->end())
      corrected->push_back(what);
  };
  note(!out.left_as_start && start != BorderLine(), "the start of a border that gives its left too is not kept: the left is read");
  note(!out.right_as_end && end != BorderLine(), "the end of a border that gives its right too is not kept: the right is read");
  out[BorderSide::Left] = out.left_as_start ? start : left;
  out[BorderSide::Right] = out.right_as_end ? end : right;
  out[BorderSide::Top] = line(BorderElement::Top);
  out[BorderSide::Bottom] = line(BorderElement::Bottom);
  out.vertical = line(BorderElement::Vertical);
  out.horizontal = line(BorderElement::Horizontal);
  // A file has one diagonal line, drawn up, down or both ways; one drawn no way, or directions
  // without a line, are kept as given.
  const BorderLine diagonal = line(BorderElement::Diagonal);
  if (diagonal.is_set() && (out.up_stated || out.down_stated)) {
    if (out.up_stated) out[BorderSide::DiagonalUp] = diagonal;
    if (out.down_stated) out[BorderSide::DiagonalDown] = diagonal;
    out.up_stated = out.down_stated = false;
  } else {
    out.diagonal = diagonal;
  }
  return out;
}

FontSettings read_font(const XmlNode& f, std::vector<std::string>* corrected) {
  FontSettings e;
  // Each property read by its row from its element, when the font gives it.
  const auto property = [&](const auto& table, sv element, auto& p) {
    const XmlNode* n = f.child(element);
    if (n) read_node(table, *n, p, corrected);
    return n != nullptr;
  };
  const auto flag = [&](sv element) -> std::optional<bool> {
    FlagProperty p;
    return property(kFlagPropertyBinding, element, p) ? std::optional<bool>(p.on) : std::nullopt;
  };
  NameProperty name;
  if (!property(kFontNameBinding, kFontNameElement, name)) property(kFontNameBinding, kRunFontNameElement, name);
  e.name = name.name;
  SizeProperty size;
  if (property(kSizeBinding, "sz", size)) e.size = size.size;
  e.color = color_of(f.child("color"), corrected);
  if (UnderlineProperty u; property(kUnderlineBinding, "u", u)) e.underline = u.kind;
  e.bold = flag("b");
  e.italic = flag("i");
  if (const std::optional<bool> strike = flag("strike")) e.strike = *strike ? StrikeType::Single : StrikeType::None;
  for (const auto& [effect, element] : kFontEffectNames)
    if (const std::optional<bool> on = flag(element)) {
      e.effects_given |= effect;
      if (*on) e.effects |= effect;
    }
  if (ScriptProperty v; property(kVertAlignBinding, "vertAlign", v)) {
    e.baseline_stated = v.baseline_stated;
    e.script = v.script;
  }
  if (SchemeProperty v; property(kSchemeBinding, "scheme", v)) e.scheme = v.scheme;
  if (WholeProperty v; property(kFamilyBinding, "family", v)) e.family = v.value;
  if (WholeProperty v; property(kCharsetBinding, "charset", v) && v.value) e.charset = v.value;
  return e;
}

uint16_t FontSettings::parts() const {
  return uint16_t((name ? kFontName : 0) | (size ? kFontSize : 0) | (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) |
                  (color ? kFontColor : 0) | (underline ? kFontUnderline : 0) | (strike ? kFontStrike : 0) |
                  (script ? kFontScript : 0) | (scheme ? kFontScheme : 0) | (family ? kFontFamily : 0) |
                  (charset ? kFontCharset : 0));
}

void FontSettings::apply(Font& f) const {
  if (name) f.name = *name;
  if (size) f.size = *size;
  if (bold) f.bold = *bold;
  if (italic) f.italic = *italic;
  if (color) f.color = *color;
  if (underline) f.underline = *underline;
  if (strike) f.strike = *strike;
  if (script) f.script = *script;
  if (baseline_stated) f.baseline_stated = true;
  f.effects = uint8_t((f.effects & ~effects_given) | (effects & effects_given));
  if (scheme) f.scheme = *scheme;
  if (family) f.family = *family;
  if (charset) {
    f.charset = *charset;
    f.charset_stated = true;
  }
}

void survey_styles(const XmlNode& root, std::map<std::string, std::string>& out) {
  // The lists of recently used colours and table styles are named as items of the part; a table
  // style list's own attributes are declared.
  static const SurveyedElement& sheet = *surveyed(kStylesLists, "styleSheet");
  const std::string prefix = "the styles part: the ";
  for (const XmlNode& n : root.children) {
    if (n.name == "colors" || n.name == "extLst") continue;
    if (n.name == "tableStyles") {
      const SurveyedElement& list = *surveyed(kStylesSurvey, "tableStyles");
      survey_attributes(
        list, n.attrs.size(), [&](size_t i) { return std::pair<sv, sv>(n.attrs[i].first, n.attrs[i].second); }, prefix, out);
    } else if (survey_lists(sheet.kept, n.name)) {
      survey_node(n, false, prefix, out);
    } else if (!n.attrs.empty() || !n.children.empty()) {
      std::string item = prefix + "element " + n.name + " of styleSheet";
      if (out.size() < kMaxUndeclaredNames || out.count(item)) out.emplace(std::move(item), "an element without a model");
    }
  }
}

void survey_run_properties(const XmlNode& rpr, const std::string& prefix, std::map<std::string, std::string>& out) {
  survey_node(rpr, false, prefix, out);
}

namespace {

// A differential format of the rules: the parts of a style it changes.
Style read_dxf(const XmlNode& d, std::vector<std::string>* corrected) {
  Style s;
  if (const XmlNode* f = d.child("font")) {
    // What a rule's font changes, as the writer keeps it (not its scheme, family, character set,
    // effects or a baseline stated).
    FontSettings e = read_font(*f, corrected);
    e.scheme.reset();
    e.family.reset();
    e.charset.reset();
    e.effects_given = 0;
    e.baseline_stated = false;
    e.apply(s.font);
  }
  if (const XmlNode* nf = d.child("numFmt")) {
    // A built-in format is its id (as written from a style's number), any other its code.
    NumberFormatRecord r;
    read_node(kNumFmtBinding, *nf, r, nullptr);
    const std::string& code = r.code;
    const int id = int(std::clamp<int64_t>(r.id, -1, 1000));
    const std::string_view builtin = id > 0 ? builtin_number_format(id) : std::string_view();
    if (!builtin.empty() && (code.empty() || builtin == code))
      s.number = id;
    else
      s.custom = code;
  }
  if (const XmlNode* fill = d.child("fill")) {
    if (const XmlNode* g = fill->child("gradientFill")) {
      s.fill.gradient = read_gradient(*g, corrected);
      s.fill.pattern = FillPattern::Solid;
      s.fill.foreground = s.fill.gradient.color1;
    } else if (const XmlNode* p = fill->child("patternFill")) {
      // A differential fill's colour is its background; no pattern type means solid. A solid
      // fill's foreground, which shows nothing, is kept as the fill's background colour.
      std::optional<Color> bg = color_of(p->child("bgColor"), corrected);
      std::optional<Color> fg = color_of(p->child("fgColor"), corrected);
      Fill stated;
      stated.pattern = FillPattern::Solid;
      read_node(kPatternFillBinding, *p, stated, nullptr);
      if (stated.pattern != FillPattern::None && stated.pattern != FillPattern::Solid) {
        // A pattern keeps both its colours.
        s.fill.pattern = stated.pattern;
        if (fg) s.fill.foreground = *fg;
        if (bg) s.fill.background = *bg;
      } else if (stated.pattern == FillPattern::Solid && (bg || fg)) {
        s.fill.pattern = FillPattern::Solid;
        s.fill.foreground = bg ? *bg : *fg;
        if (fg) s.fill.background = *fg;
      }
    }
  }
  if (const XmlNode* b = d.child("border")) s.borders = read_border(*b, true, corrected);
  return s;
}

// The part's indexed colours (entries 0 to 63; those it lacks are the standard list's), empty when
// it is the standard one.
std::vector<uint32_t> read_palette(const XmlNode& styles) {
  const XmlNode* colors = styles.child("colors");
  const XmlNode* list = colors ? colors->child("indexedColors") : nullptr;
  if (!list) return {};
  std::vector<uint32_t> palette;
  bool standard = true;
  for (size_t i = 0; i < Workbook::kIndexedColors; ++i) {
    PaletteEntry entry{palette_argb(int(i))};
    if (i < list->children.size()) read_node(kRgbColorBinding, list->children[i], entry, nullptr);
    standard = standard && entry.argb == palette_argb(int(i));
    palette.push_back(entry.argb);
  }
  return standard ? std::vector<uint32_t>() : palette;
}

bool is_normal(const std::string& name) { return ascii_lower(name) == "normal"; }

// The part read list by list, the first list of each name: what the formats name before the
// formats, each format made a style as it is read.
class StylesReader {
 public:
  explicit StylesReader(const XmlNode& root) : root_(root) {
    for (size_t i = 0; i < kXfLists; ++i) checks_.counts[i] = count_of(root, kXfListItems[i].list, kXfListItems[i].item);
    if (const XmlNode* numFmts = root.child("numFmts"))
      for (const XmlNode& f : numFmts->children) {
        NumberFormatRecord r;
        read_node(kNumFmtBinding, f, r, nullptr);
        if (f.name == "numFmt" && r.id_whole) checks_.defined.insert(r.id);
      }
  }

  StylesRead read() {
    for (const List& l : kLists) {
      // A list given again is not read: the formats name the first one's items.
      const XmlNode* list = nullptr;
      size_t given = 0;
      for (const XmlNode& n : root_.children)
        if (n.name == l.list && !given++) list = &n;
      if (given > 1 && out_.corrected.size() < kMaxCorrected)
        out_.corrected.push_back("the list " + std::string(l.list) + " is given " + std::to_string(given) + " times: the first is read");
      if (list)
        for (const XmlNode& item : list->children)
          if (item.name == l.item) (this->*l.read)(item);
    }
    for (const CellStyleRecord& cs : cell_styles_) {
      const size_t xf = size_t(cs.xf);
      if (cs.name.empty() || xf >= style_applies_.size() || is_normal(cs.name)) continue;
      Style s = named_formats_[xf].first;
      take_number(s, named_formats_[xf].second);
      s.name = cs.name;
      out_.named.push_back(std::move(s));
    }
    for (const CellStyleRecord& cs : cell_styles_) {
      if (cs.name.empty()) continue;
      if (cs.builtin && *cs.builtin <= INT32_MAX) out_.builtin_ids.emplace(ascii_lower(cs.name), int32_t(*cs.builtin));
      if (const size_t xf = size_t(cs.xf); xf < style_applies_.size() && !style_applies_[xf].empty())
        out_.applies.emplace(ascii_lower(cs.name), style_applies_[xf]);
    }
    out_.palette = read_palette(root_);
    return std::move(out_);
  }

 private:
  void number_format(const XmlNode& n) {
    NumberFormatRecord r;
    read_node(kNumFmtBinding, n, r, nullptr);
    codes_[size_t(std::max<int64_t>(r.id, 0))] = std::move(r.code);
  }

  void font(const XmlNode& f) {
    Font font;
    read_font(f, &out_.corrected).apply(font);
    fonts_.push_back(std::move(font));
  }

  // A pattern without a type is none; a gradient paints the fill solid in its first colour.
  void fill(const XmlNode& f) {
    Fill fill;
    if (const XmlNode* p = f.child("patternFill")) {
      read_node(kPatternFillBinding, *p, fill, nullptr);
      fill.foreground = color_of(p->child("fgColor"), &out_.corrected).value_or(Color::automatic());
      fill.background = color_of(p->child("bgColor"), &out_.corrected).value_or(Color::automatic());
    } else if (const XmlNode* g = f.child("gradientFill")) {
      fill.gradient = read_gradient(*g, &out_.corrected);
      fill.pattern = FillPattern::Solid;
      fill.foreground = fill.gradient.color1;
    }
    fills_.push_back(std::move(fill));
  }

  void border(const XmlNode& b) { borders_.push_back(read_border(b, false, &out_.corrected)); }

  // A named style, and of its format (xfId) the name cells based on it take; "Normal" is the
  // default's.
  void cell_style(const XmlNode& n) {
    CellStyleRecord cs;
    read_node(kCellStyleBinding, n, cs, nullptr);
    if (const size_t xf = size_t(cs.xf); !cs.name.empty() && xf < checks_.counts[kXfStyle]) {
      parents_.emplace(xf, is_normal(cs.name) ? std::string("Normal") : cs.name);
      if (!is_normal(cs.name)) named_formats_.emplace(xf, std::pair<Style, size_t>());
    }
    cell_styles_.push_back(std::move(cs));
  }

  void cell_format(const XmlNode& xf) {
    const size_t index = out_.cell_formats.size();
    XfRecord r;
    Style s = format(xf, "cellXfs", index, r);
    take_number(s, size_t(r.number));
    if (auto parent = parents_.find(size_t(r.ids[kXfStyle])); parent != parents_.end()) s.parent_name = parent->second;
    out_.cell_formats.push_back(index == 0 ? 0 : out_.formats.intern(s));
    if (index == 0) out_.default_format = std::move(s);
  }

  // A named style's format, kept when a named style is made of it, which takes its number format
  // then.
  void style_format(const XmlNode& xf) {
    const size_t index = style_applies_.size();
    XfRecord r;
    r.cell = false;
    Style s = format(xf, "cellStyleXfs", index, r);
    if (named_formats_.count(index)) named_formats_[index] = {std::move(s), size_t(r.number)};
    std::vector<std::pair<std::string, std::string>>& applies = style_applies_.emplace_back();
    for (size_t i = 0; i < r.applies.size(); ++i)
      if (r.applies[i] >= 0) applies.emplace_back(kXfBinding[kFirstApplyFlag + i].name, r.applies[i] ? "1" : "0");
  }

  void dxf(const XmlNode& d) { out_.dxfs.push_back(read_dxf(d, &out_.corrected)); }

  // A format of the list `list` but its number format: its font, fill and border by their ids, its
  // alignment, protection and quote prefix; its ids and flags as read into `r`.
  Style format(const XmlNode& xf, sv list, size_t index, XfRecord& r) {
    r.checks = &checks_;
    read_node(kXfBinding, xf, r, &out_.corrected, "the xf " + std::to_string(index) + " of " + std::string(list));
    Style s;
    s.parent_name = "Normal";
    if (const size_t i = size_t(r.ids[kXfFont]); i < fonts_.size()) s.font = fonts_[i];
    if (const size_t i = size_t(r.ids[kXfFill]); i < fills_.size()) s.fill = fills_[i];
    if (const size_t i = size_t(r.ids[kXfBorder]); i < borders_.size()) s.borders = borders_[i];
    if (const XmlNode* p = xf.child("protection")) {
      const std::string item = "the protection of the xf " + std::to_string(index) + " of " + std::string(list);
      ItemNotes notes(item, out_.corrected);
      read_bound(
        kProtectionBinding, [&](sv name) { return p->attr(name); }, s, notes);
    }
    if (const XmlNode* a = xf.child("alignment"))
      s.alignment = read_alignment(*a, "the alignment of the xf " + std::to_string(index) + " of " + std::string(list), out_.corrected);
    s.quote_prefix = r.quote_prefix;
    return s;
  }

  // The number format `id` names: the part's code, else a built-in format.
  void take_number(Style& s, size_t id) {
    auto code = codes_.find(id);
    const size_t code_units = code != codes_.end() ? utf16_units(code->second) : 0;
    if (code_units > kMaxFormatCode) {
      // Longer than a file holds: its cells show General, so that the workbook saves.
      if (long_formats_.insert(id).second)
        out_.refused.push_back("the number format " + std::to_string(id) + " of the styles part is " + std::to_string(code_units) +
                               " units long, longer than the " + std::to_string(kMaxFormatCode) + " a file holds; its cells show General");
    } else if (code != codes_.end() && !code->second.empty()) {
      const int builtin = builtin_number_format_id(code->second);
      if (builtin >= 0 && size_t(builtin) == id)
        s.number = builtin;
      else
        s.set_custom(code->second);
    } else if (id <= 255 && !builtin_number_format(int(id)).empty()) {
      s.number = int(id);
    } else if (id != 0) {
      // Locale formats (ids 27 .. 36, 50 .. 81) the file does not spell out show as dates.
      s.number = (id >= 27 && id <= 36) || (id >= 50 && id <= 58) ? 14 : 0;
    }
  }

  struct List {
    sv list, item;
    void (StylesReader::*read)(const XmlNode&);
  };
  // In the order they are read (the values read otherwise than written are named in it).
  static constexpr List kLists[] = {
    {"numFmts", "numFmt", &StylesReader::number_format},
    {"fonts", "font", &StylesReader::font},
    {"fills", "fill", &StylesReader::fill},
    {"borders", "border", &StylesReader::border},
    {"cellStyles", "cellStyle", &StylesReader::cell_style},
    {"cellXfs", "xf", &StylesReader::cell_format},
    {"cellStyleXfs", "xf", &StylesReader::style_format},
    {"dxfs", "dxf", &StylesReader::dxf},
  };

  // The list of the part each of XfList names, and its items.
  struct XfListItems {
    sv list, item;
  };
  static constexpr XfListItems kXfListItems[] = {{"fonts", "font"}, {"fills", "fill"}, {"borders", "border"}, {"cellStyleXfs", "xf"}};
  static_assert(std::size(kXfListItems) == kXfLists);

  const XmlNode& root_;
  StylesRead out_;
  XfChecks checks_;
  std::map<size_t, std::string> codes_;  // the part's number formats by id, as used
  std::vector<Font> fonts_;
  std::vector<Fill> fills_;
  std::vector<Borders> borders_;
  std::vector<CellStyleRecord> cell_styles_;
  std::map<size_t, std::string> parents_;                     // named styles' names by their formats
  std::map<size_t, std::pair<Style, size_t>> named_formats_;  // of named styles, with their number format ids
  std::vector<std::vector<std::pair<std::string, std::string>>> style_applies_;
  std::set<size_t> long_formats_;  // named once each
};

}  // namespace

StylesRead read_styles(const XmlNode& root) { return StylesReader(root).read(); }

std::vector<uint32_t> put_styles(StylesRead& styles, Workbook& wb, std::vector<FileWarning>* warnings) {
  for (std::string& note : styles.refused) add_warning(warnings, WarningKind::InvalidData, std::move(note));
  wb.set_indexed_colors(std::move(styles.palette));
  std::vector<uint32_t> ids(styles.cell_formats.size(), 0);
  if (!ids.empty()) wb.set_default_style(styles.default_format);
  // Each format once, in the order the part first gives it.
  std::vector<std::optional<uint32_t>> taken(styles.formats.size());
  for (size_t i = 1; i < ids.size(); ++i) {
    std::optional<uint32_t>& id = taken[styles.cell_formats[i]];
    if (!id) id = wb.styles().intern(styles.formats.get(styles.cell_formats[i]));
    ids[i] = *id;
  }
  for (const Style& s : styles.named) wb.add_named_style(s);
  // After the named styles, which forget what a file gave of a style they change.
  for (auto& [name, id] : styles.builtin_ids) wb.file_info().style_builtin_ids.emplace(name, id);
  for (auto& [name, applies] : styles.applies) wb.file_info().style_applies.emplace(name, std::move(applies));
  styles.default_format = Style();
  styles.formats = StylePool();
  styles.cell_formats.clear();
  styles.named.clear();
  return ids;
}

}  // namespace engine::files::xlsx
