// What the styles part holds beyond the records of styles_import.h: theme and indexed colours, alignment,
// protection, font details, gradients and diagonal borders.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/style_names.h"

namespace engine::files::xlsx {

std::optional<Color> color_of(const XmlNode* n, std::vector<std::string>* corrected) {
  if (!n) return std::nullopt;
  const std::string* tint_text = n->attr("tint");
  double tint = tint_text ? std::atof(tint_text->c_str()) : 0;
  if (!std::isfinite(tint)) tint = 0;
  if (tint < -1) tint = -1;
  if (tint > 1) tint = 1;
  if (double written; corrected && tint_text && !(written_number(*tint_text, written) && written == tint))
    note_corrected(*corrected, "the " + n->name, "tint", *tint_text, "a number from -1 to 1", number_to_text(tint));
  if (const std::string* t = n->attr("theme")) {
    int k = integer_in(*t, INT32_MIN, INT32_MAX);
    if (k >= 0 && k <= int(ThemeColorType::FollowedHyperlink)) return Color::theme_color(ThemeColorType(k), tint);
  }
  if (const std::string* rgb = n->attr("rgb")) {
    uint32_t v = uint32_t(std::strtoul(rgb->c_str(), nullptr, 16));
    if (rgb->size() <= 6) v |= 0xFF000000u;
    Color c = Color::rgb(v);
    c.tint = tint;
    return c;
  }
  if (const std::string* ix = n->attr("indexed")) {
    int k = integer_in(*ix, INT32_MIN, INT32_MAX);
    if ((k >= 0 && k <= 65) || k == kNoteFillIndex || k == kNoteTextIndex) {
      Color c = Color::indexed(k);
      c.tint = tint;
      return c;
    }
    if (corrected)
      note_corrected(*corrected, "the " + n->name, "indexed", *ix, "an entry of the palette (0 to 65, 80 or 81)", "no colour");
  }
  if (const std::string* a = n->attr("auto")) {
    Color c;
    if (truthy(*a)) c.kind = ColorKind::AutomaticIndex;
    return c;
  }
  return std::nullopt;
}

namespace {

TextAlignment horizontal_of(const std::string& v) { return value_in(kHorizontalNames, v, TextAlignment::General); }
TextAlignment vertical_of(const std::string& v) { return value_in(kVerticalNames, v, TextAlignment::Bottom); }
LineStyle line_of(const std::string& v) { return value_in(kLineNames, v, LineStyle::None); }
FillPattern pattern_of(const std::string& v) { return value_in(kPatternNames, v, FillPattern::None); }

}  // namespace

FillPattern pattern_of(ss::fill_pattern_t p) {
  using P = ss::fill_pattern_t;
  switch (p) {
  case P::solid: return FillPattern::Solid;
  case P::dark_down: return FillPattern::ReverseDiagonalStripe;
  case P::dark_gray: return FillPattern::Gray75;
  case P::dark_grid: return FillPattern::DiagonalCrosshatch;
  case P::dark_horizontal: return FillPattern::HorizontalStripe;
  case P::dark_trellis: return FillPattern::ThickDiagonalCrosshatch;
  case P::dark_up: return FillPattern::DiagonalStripe;
  case P::dark_vertical: return FillPattern::VerticalStripe;
  case P::gray_0625: return FillPattern::Gray6;
  case P::gray_125: return FillPattern::Gray12;
  case P::light_down: return FillPattern::ThinReverseDiagonalStripe;
  case P::light_gray: return FillPattern::Gray25;
  case P::light_grid: return FillPattern::ThinHorizontalCrosshatch;
  case P::light_horizontal: return FillPattern::ThinHorizontalStripe;
  case P::light_trellis: return FillPattern::ThinDiagonalCrosshatch;
  case P::light_up: return FillPattern::ThinDiagonalStripe;
  case P::light_vertical: return FillPattern::ThinVerticalStripe;
  case P::medium_gray: return FillPattern::Gray50;
  default: return FillPattern::None;
  }
}

LineStyle line_of(ss::border_style_t s) {
  using B = ss::border_style_t;
  switch (s) {
  case B::solid:
  case B::thin: return LineStyle::Thin;
  case B::dash_dot: return LineStyle::DashDot;
  case B::dash_dot_dot: return LineStyle::DashDotDot;
  case B::dashed: return LineStyle::Dashed;
  case B::dotted: return LineStyle::Dotted;
  case B::double_border:
  case B::double_thin: return LineStyle::Double;
  case B::hair: return LineStyle::Hair;
  case B::medium: return LineStyle::Medium;
  case B::medium_dash_dot: return LineStyle::MediumDashDot;
  case B::medium_dash_dot_dot: return LineStyle::MediumDashDotDot;
  case B::medium_dashed: return LineStyle::MediumDashed;
  case B::slant_dash_dot: return LineStyle::SlantedDashDot;
  case B::thick: return LineStyle::Thick;
  default: return LineStyle::None;
  }
}

namespace {

// Whether a path gradient runs from its corner: every position of its inner rectangle at 0.
bool path_from_corner(const XmlNode& g) {
  for (const char* side : {"left", "right", "top", "bottom"})
    if (std::atof(g.get(side, "0").c_str()) != 0) return false;
  return true;
}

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

struct XfId {
  sv name, list, element, what, used;
};
constexpr XfId kXfIds[] = {{"fontId", "fonts", "font", "a font", "the default font"},
                           {"fillId", "fills", "fill", "a fill", "no fill"},
                           {"borderId", "borders", "border", "a border", "no border"},
                           {"xfId", "cellStyleXfs", "xf", "a named style's format", "no named style"}};
using XfIdCounts = std::array<size_t, std::size(kXfIds)>;

// The ids of a format that name no font, fill, border or (for a cell's) named style of the part
// (`counts`: of each list of kXfIds).
void check_xf_ids(const XmlNode& xf, size_t index, sv list, const XfIdCounts& counts, std::vector<std::string>& corrected) {
  for (size_t i = 0; i < std::size(kXfIds); ++i) {
    const XfId& id = kXfIds[i];
    const std::string* v = xf.attr(id.name);
    if (!v || (id.name == "xfId" && list != "cellXfs")) continue;
    const size_t count = counts[i];
    if (count > 0 && checked_integer(*v, 0, int64_t(count) - 1)) continue;
    note_corrected(corrected, "the xf " + std::to_string(index) + " of " + std::string(list), id.name, *v,
                   index_rule(std::string(id.what) + " of the part", count), id.used);
  }
}

// A format's number format id that names neither a built-in format nor one of the part's: its cells
// show General, or a date for the ids of the formats of East Asian locales, which the file does
// not spell out (as the import reads them).
void check_number_format_id(const XmlNode& xf, size_t index, sv list, const std::set<int64_t>& defined,
                            std::vector<std::string>& corrected) {
  const std::string* v = xf.attr("numFmtId");
  if (!v) return;
  const std::optional<int64_t> id = checked_integer(*v, 0, INT32_MAX);
  if (id && (defined.count(*id) || (*id <= 255 && !builtin_number_format(int(*id)).empty()))) return;
  const bool locale_date = id && ((*id >= 27 && *id <= 36) || (*id >= 50 && *id <= 58));
  note_corrected(corrected, "the xf " + std::to_string(index) + " of " + std::string(list), "numFmtId", *v,
                 "the id of a built-in number format or of one of the part's numFmts",
                 locale_date ? "the date format 14" : "General");
}

void read_xf_list(const XmlNode& root, sv name, std::vector<XfExtras>& out, std::vector<std::string>& corrected) {
  const XmlNode* list = root.child(name);
  if (!list) return;
  XfIdCounts counts;
  for (size_t i = 0; i < std::size(kXfIds); ++i) counts[i] = count_of(root, kXfIds[i].list, kXfIds[i].element);
  std::set<int64_t> formats;
  if (const XmlNode* numFmts = root.child("numFmts"))
    for (const XmlNode& f : numFmts->children)
      if (const std::string* id = f.attr("numFmtId"); id && f.name == "numFmt")
        if (std::optional<int64_t> n = checked_integer(*id, 0, INT32_MAX)) formats.insert(*n);
  for (const XmlNode& xf : list->children) {
    if (xf.name != "xf") continue;
    check_xf_ids(xf, out.size(), name, counts, corrected);
    check_number_format_id(xf, out.size(), name, formats, corrected);
    XfExtras e;
    e.quote_prefix = truthy(xf.get("quotePrefix"));
    for (sv flag : kApplyFlags)
      if (const std::string* v = xf.attr(flag); v && survey_flag(survey_collapsed(*v)) >= 0)
        e.applies.emplace_back(flag, survey_flag(survey_collapsed(*v)) ? "1" : "0");
    if (const XmlNode* a = xf.child("alignment")) {
      Alignment al;
      al.horizontal = horizontal_of(a->get("horizontal"));
      al.vertical = vertical_of(a->get("vertical"));
      al.bottom_stated = a->get("vertical") == "bottom";
      al.wrap_text = truthy(a->get("wrapText"));
      const std::string item = "the alignment of the xf " + std::to_string(out.size()) + " of " + std::string(name);
      if (const std::string* indent = a->attr("indent"))
        al.indent = integer_noted(*indent, 0, kMaxIndent, item, "indent", &corrected);
      int rot = integer_in(a->get("textRotation", "0"), INT32_MIN, INT32_MAX);
      // Files give 91 .. 180 for -1 .. -90 degrees.
      al.rotation = rot == 255 ? kVerticalText : rot > 90 && rot <= 180 ? 90 - rot
                                                                        : std::clamp(rot, -90, 90);
      if (const std::string* r = a->attr("textRotation"); r && !checked_integer(*r, 0, 180) && !checked_integer(*r, 255, 255))
        note_corrected(corrected, item, "textRotation", *r, "a whole number from 0 to 180, or 255",
                       std::to_string(al.rotation < 0 ? 90 - al.rotation : al.rotation));
      al.shrink_to_fit = truthy(a->get("shrinkToFit"));
      int order = integer_in(a->get("readingOrder", "0"), INT32_MIN, INT32_MAX);
      al.direction = order == 1 ? TextDirection::LeftToRight : order == 2 ? TextDirection::RightToLeft
                                                                          : TextDirection::Context;
      if (const std::string* r = a->attr("readingOrder"); r && !checked_integer(*r, 0, 2))
        note_corrected(corrected, item, "readingOrder", *r, "a whole number from 0 to 2",
                       std::to_string(order == 1 || order == 2 ? order : 0));
      al.justify_distributed = truthy(a->get("justifyLastLine"));
      e.alignment = al;
    }
    if (const XmlNode* p = xf.child("protection")) {
      if (p->attr("locked")) e.locked = truthy(p->get("locked"));
      if (p->attr("hidden")) e.hidden = truthy(p->get("hidden"));
    }
    out.push_back(e);
  }
}

}  // namespace

Gradient read_gradient(const XmlNode& g, std::vector<std::string>* corrected) {
  Gradient out;
  out.on = out.as_read = true;
  out.path = g.get("type") == "path";
  const auto number = [&](const XmlNode& n, const char* name, double& to) {
    const std::string* v = n.attr(name);
    if (!v) return;
    if (double d; written_number(*v, d) && std::isfinite(d))
      to = d;
    else if (corrected)
      note_corrected(*corrected, "the " + n.name, name, *v, "a number", number_to_text(to));
  };
  for (const auto& [name, to] : {std::pair<const char*, double*>{"degree", &out.degree}, {"left", &out.left}, {"right", &out.right}, {"top", &out.top}, {"bottom", &out.bottom}})
    number(g, name, *to);
  for (const XmlNode& s : g.children) {
    if (s.name != "stop") continue;
    GradientStop stop;
    number(s, "position", stop.position);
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
  out.style = out.path            ? (path_from_corner(g) ? GradientStyle::FromCorner : GradientStyle::FromCenter)
              : out.degree == 90  ? GradientStyle::Horizontal
              : out.degree == 45  ? GradientStyle::DiagonalDown
              : out.degree == 135 ? GradientStyle::DiagonalUp
                                  : GradientStyle::Vertical;
  return out;
}

Borders read_border(const XmlNode& b, bool dxf, std::vector<std::string>* corrected) {
  // A differential format's lines are thin, whatever style they name but none.
  const auto line = [&](const char* name) {
    BorderLine l;
    const XmlNode* n = b.child(name);
    if (!n) return l;
    l.style = line_of(n->get("style"));
    if (dxf && n->attr("style") && n->get("style") != "none") l.style = LineStyle::Thin;
    if (std::optional<Color> c = color_of(n->child("color"), corrected)) l.color = *c;
    return l;
  };
  Borders out;
  // The reading order's start and end are the left and right sides: kept as given, unless the
  // border gives the left or right too, which is read.
  const BorderLine left = line("left"), start = line("start"), right = line("right"), end = line("end");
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
  out[BorderSide::Top] = line("top");
  out[BorderSide::Bottom] = line("bottom");
  out.vertical = line("vertical");
  out.horizontal = line("horizontal");
  // A file has one diagonal line, drawn up, down or both ways; one drawn no way, or directions
  // without a line, are kept as given.
  const BorderLine diagonal = line("diagonal");
  const bool up = truthy(b.get("diagonalUp")), down = truthy(b.get("diagonalDown"));
  if (diagonal.is_set() && (up || down)) {
    if (up) out[BorderSide::DiagonalUp] = diagonal;
    if (down) out[BorderSide::DiagonalDown] = diagonal;
  } else {
    out.diagonal = diagonal;
    out.up_stated = up;
    out.down_stated = down;
  }
  return out;
}

FontExtras read_font(const XmlNode& f, std::vector<std::string>* corrected) {
  FontExtras e;
  const XmlNode* name = f.child("name");
  if (!name) name = f.child("rFont");
  if (name && name->attr("val") && !name->attr("val")->empty()) e.name = name->xstring("val");
  if (const XmlNode* sz = f.child("sz")) {
    const std::string val = sz->get("val");
    // A size past the largest a font takes is the largest.
    const double size = std::strtod(val.c_str(), nullptr);
    if (size > 0) e.size = std::min(size, kMaxFontSize);
    if (double written; corrected && !(written_number(val, written) && written == size && size > 0 && size <= kMaxFontSize))
      note_corrected(*corrected, "the sz", "val", val, "a number above 0, at most " + number_to_text(kMaxFontSize),
                     e.size ? number_to_text(*e.size) : "the default size");
  }
  e.color = color_of(f.child("color"), corrected);
  if (const XmlNode* u = f.child("u")) {
    std::string val = u->get("val", "single");
    e.underline = val == "double"             ? Underline::Double
                  : val == "singleAccounting" ? Underline::Accounting
                  : val == "doubleAccounting" ? Underline::DoubleAccounting
                  : val == "none"             ? Underline::None
                                              : Underline::Single;
  }
  if (const XmlNode* b = f.child("b")) e.bold = flag_value(*b);
  if (const XmlNode* i = f.child("i")) e.italic = flag_value(*i);
  if (const XmlNode* s = f.child("strike")) e.strike = flag_value(*s) ? StrikeType::Single : StrikeType::None;
  for (const auto& [effect, name] : kFontEffectNames)
    if (const XmlNode* n = f.child(name)) {
      e.effects_given |= effect;
      if (flag_value(*n)) e.effects |= effect;
    }
  if (const XmlNode* v = f.child("vertAlign")) {
    std::string val = v->get("val");
    e.baseline_stated = val == "baseline";
    e.script = val == "superscript" ? ScriptType::Superscript : val == "subscript" ? ScriptType::Subscript
                                                                                   : ScriptType::None;
  }
  if (const XmlNode* s = f.child("scheme")) {
    std::string val = s->get("val");
    e.scheme = val == "major" ? FontScheme::Major : val == "minor" ? FontScheme::Minor
                                                                   : FontScheme::None;
  }
  if (const XmlNode* n = f.child("family")) {
    const std::string* val = n->attr("val");
    e.family = val ? integer_noted(*val, INT32_MIN, INT32_MAX, "the family", "val", corrected) : 2;
  }
  // A character set is a byte: another number is the default set.
  if (const XmlNode* n = f.child("charset")) {
    const std::string* val = n->attr("val");
    const std::optional<int64_t> set = val ? checked_integer(*val, 0, 255) : std::optional<int64_t>(1);
    if (set)
      e.charset = int(*set);
    else if (corrected)
      note_corrected(*corrected, "the charset", "val", *val, "a whole number from 0 to 255", "the default character set");
  }
  return e;
}

uint16_t FontExtras::parts() const {
  return uint16_t((name ? kFontName : 0) | (size ? kFontSize : 0) | (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) |
                  (color ? kFontColor : 0) | (underline ? kFontUnderline : 0) | (strike ? kFontStrike : 0) |
                  (script ? kFontScript : 0) | (scheme ? kFontScheme : 0) | (family ? kFontFamily : 0) |
                  (charset ? kFontCharset : 0));
}

void FontExtras::apply(Font& f) const {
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

StyleExtras read_style_extras(const XmlNode& root) {
  StyleExtras x;
  std::vector<std::string>* corrected = &x.corrected;
  if (const XmlNode* fonts = root.child("fonts"))
    for (const XmlNode& f : fonts->children) {
      if (f.name != "font") continue;
      x.fonts.push_back(read_font(f, corrected));
    }
  if (const XmlNode* fills = root.child("fills"))
    for (const XmlNode& f : fills->children) {
      if (f.name != "fill") continue;
      FillExtras e;
      if (const XmlNode* p = f.child("patternFill")) {
        e.pattern = pattern_of(p->get("patternType", p->child("fgColor") ? "solid" : "none"));
        e.fg = color_of(p->child("fgColor"), corrected);
        e.bg = color_of(p->child("bgColor"), corrected);
      } else if (const XmlNode* g = f.child("gradientFill")) {
        e.gradient = read_gradient(*g, corrected);
        e.pattern = FillPattern::Solid;
        e.fg = e.gradient.color1;
      }
      x.fills.push_back(e);
    }
  if (const XmlNode* borders = root.child("borders"))
    for (const XmlNode& b : borders->children)
      if (b.name == "border") x.borders.push_back({read_border(b, false, corrected)});
  read_xf_list(root, "cellXfs", x.cell_xfs, x.corrected);
  read_xf_list(root, "cellStyleXfs", x.style_xfs, x.corrected);
  x.dxfs = read_dxfs(root, corrected);
  return x;
}

}  // namespace engine::files::xlsx
