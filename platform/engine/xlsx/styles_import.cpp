// The styles part's formats into the records of styles_import.h, from the tree the package's reader
// made of the part (read_package_extras): fonts, fills, number formats, the formats of cells and of
// named styles, the named styles. What these records do not hold (theme and indexed colours, tints,
// alignment beyond its two directions, gradients, the borders whole) the part's extras give.
#include <utility>

#include "engine/xlsx/styles_import.h"

namespace engine::files::xlsx {

namespace {

// Compares the whole word, case included, and takes the first match. Its pairs run word to value,
// the reverse of the tables value_in searches.
template <class E, size_t N>
E named(const std::pair<sv, E> (&names)[N], sv v, E fallback) {
  for (const auto& [name, value] : names)
    if (name == v) return value;
  return fallback;
}

using P = ss::fill_pattern_t;
// "none" has no row: fill passes P::none as the fallback, so that word and an unknown one end the
// same way.
constexpr std::pair<sv, P> kPatterns[] = {
  {"solid", P::solid},
  {"darkDown", P::dark_down},
  {"darkGray", P::dark_gray},
  {"darkGrid", P::dark_grid},
  {"darkHorizontal", P::dark_horizontal},
  {"darkTrellis", P::dark_trellis},
  {"darkUp", P::dark_up},
  {"darkVertical", P::dark_vertical},
  {"gray0625", P::gray_0625},
  {"gray125", P::gray_125},
  {"lightDown", P::light_down},
  {"lightGray", P::light_gray},
  {"lightGrid", P::light_grid},
  {"lightHorizontal", P::light_horizontal},
  {"lightTrellis", P::light_trellis},
  {"lightUp", P::light_up},
  {"lightVertical", P::light_vertical},
  {"mediumGray", P::medium_gray},
};
using H = ss::hor_alignment_t;
// A word without a row, such as "centerContinuous", becomes H::unknown in xf.
constexpr std::pair<sv, H> kHorizontal[] = {
  {"left", H::left},
  {"center", H::center},
  {"right", H::right},
  {"justify", H::justified},
  {"distributed", H::distributed},
  {"fill", H::filled},
};
using V = ss::ver_alignment_t;
constexpr std::pair<sv, V> kVertical[] = {
  {"top", V::top},
  {"center", V::middle},
  {"bottom", V::bottom},
  {"justify", V::justified},
  {"distributed", V::distributed},
};
using U = ss::underline_t;
// "single" is left to the fallback in font, which is U::single_line for any word not listed here.
constexpr std::pair<sv, U> kUnderlines[] = {
  {"none", U::none},
  {"double", U::double_line},
  {"singleAccounting", U::single_accounting},
  {"doubleAccounting", U::double_accounting},
};

// An index attribute of the part: its whole number, 0 without one (an index past the lists is
// named where a cell uses it).
size_t index_of(const XmlNode& n, sv attribute) {
  const std::string* v = n.attr(attribute);
  // The clamp comes before the cast because a negative number turned into size_t would be a huge
  // index: "-1" gives 0.
  return v ? size_t(std::max<int64_t>(integer_of(*v), 0)) : 0;
}

// A colour element's rgb as ARGB ("FF336699"; six digits are opaque).
template <class Set>
void rgb_of(const XmlNode* color, Set set) {
  const std::string* rgb = color ? color->attr("rgb") : nullptr;
  // Returning without calling `set` leaves the colour unset, which is also what happens to a
  // colour given by theme or index and so without rgb.
  if (!rgb || (rgb->size() != 8 && rgb->size() != 6)) return;
  uint32_t v = 0;
  for (char c : *rgb) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                        : -1;
    // One bad digit drops the whole colour; `set` runs only after every digit has been read, so no
    // partial value gets out.
    if (d < 0) return;
    v = v << 4 | uint32_t(d);
  }
  // "336699" has built up 0x00336699 by now; this makes it 0xFF336699, and `set` gets FF, 33, 66
  // and 99 in that order.
  if (rgb->size() == 6) v |= 0xFF000000u;
  set(ss::color_elem_t(v >> 24), ss::color_elem_t(v >> 16), ss::color_elem_t(v >> 8), ss::color_elem_t(v));
}

// Each known child sets one property on `out`, other children are passed over, and the commit
// closes the record.
void font(const XmlNode& f, StylesImport& out) {
  for (const XmlNode& c : f.children) {
    const std::string* val = c.attr("val");
    if (c.name == "b") out.set_font_bold(flag_value(c));
    if (c.name == "i") out.set_font_italic(flag_value(c));
    if (c.name == "name" && val) out.set_font_name(*val);
    if (c.name == "sz" && val) {
      double size = 0;
      // A size that does not parse is not set at all, so the 0 above never reaches the record.
      if (written_number(*val, size)) out.set_font_size(size);
    }
    // A bare <u/> means a single underline, so a missing val is not "none".
    if (c.name == "u") out.set_font_underline(val ? named(kUnderlines, *val, U::single_line) : U::single_line);
    if (c.name == "color")
      rgb_of(&c, [&](auto a, auto r, auto g, auto b) { out.set_font_color(a, r, g, b); });
  }
  out.commit_font();
}

void fill(const XmlNode& f, StylesImport& out) {
  if (const XmlNode* pattern = f.child("patternFill")) {
    out.set_fill_pattern_type(named(kPatterns, pattern->get("patternType"), P::none));
    rgb_of(pattern->child("fgColor"), [&](auto a, auto r, auto g, auto b) { out.set_fill_fg_color(a, r, g, b); });
    rgb_of(pattern->child("bgColor"), [&](auto a, auto r, auto g, auto b) { out.set_fill_bg_color(a, r, g, b); });
  }
  // Commits even without a patternFill, as for a gradient: a format's fillId counts the fill
  // elements, and a skipped one would shift all those after it.
  out.commit_fill();
}

// A format of cells (`of_cells`) or of a named style.
void xf(const XmlNode& x, bool of_cells, StylesImport& out) {
  out.set_xf_number_format(index_of(x, "numFmtId"));
  out.set_xf_font(index_of(x, "fontId"));
  out.set_xf_fill(index_of(x, "fillId"));
  out.set_xf_border(index_of(x, "borderId"));
  // Only a cell's format refers to a named style's format, by its place in cellStyleXfs.
  if (of_cells) out.set_xf_style_xf(index_of(x, "xfId"));
  if (const XmlNode* a = x.child("alignment")) {
    out.set_xf_horizontal_alignment(named(kHorizontal, a->get("horizontal"), H::unknown));
    out.set_xf_vertical_alignment(named(kVertical, a->get("vertical"), V::unknown));
  }
  if (const XmlNode* p = x.child("protection")) {
    // The defaults differ: a cell is locked unless the file says otherwise, but its formula is not
    // hidden. <protection hidden="1"/> thus gives locked and hidden.
    out.set_cell_locked(truthy(p->get("locked", "1")));
    out.set_cell_formula_hidden(truthy(p->get("hidden", "0")));
    // The protection is a record of its own, committed after its two flags are set; what the
    // commit returns ties it to the format, so this must precede the format's own commit.
    out.set_xf_protection(out.commit_cell_protection());
  }
  // Both kinds share the setters above; only the commit decides which list the format joins.
  if (of_cells)
    out.commit_cell_xf();
  else
    out.commit_cell_style_xf();
}

}  // namespace

void import_styles(const XmlNode& styles, StylesImport& out) {
  // Items are committed in document order, which the part's indexes count by. An item is taken
  // only when both its list's name and its own match, so other elements take up no place.
  for (const XmlNode& list : styles.children)
    for (const XmlNode& item : list.children) {
      if (list.name == "numFmts" && item.name == "numFmt") {
        out.set_number_format_identifier(index_of(item, "numFmtId"));
        out.set_number_format_code(item.get("formatCode"));
        out.commit_number_format();
      } else if (list.name == "fonts" && item.name == "font") {
        font(item, out);
      } else if (list.name == "fills" && item.name == "fill") {
        fill(item, out);
      } else if ((list.name == "cellXfs" || list.name == "cellStyleXfs") && item.name == "xf") {
        xf(item, list.name == "cellXfs", out);
      } else if (list.name == "cellStyles" && item.name == "cellStyle") {
        out.set_cell_style_name(item.get("name"));
        out.set_cell_style_xf(index_of(item, "xfId"));
        // Tested first because index_of gives 0 for a missing attribute, and 0 is itself a
        // built-in style, Normal.
        if (item.attr("builtinId")) out.set_cell_style_builtin(index_of(item, "builtinId"));
        out.commit_cell_style();
      }
    }
}

}  // namespace engine::files::xlsx
