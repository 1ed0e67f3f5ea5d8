// The formats of the styles part, gathered raw (styles_import.cpp), in records shaped as liborcus's
// import interface.
#pragma once

#include <orcus/spreadsheet/import_interface.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

// Collects fonts, fills, protections, number formats, cell formats and named styles as a parser
// announces them piece by piece. Setters fill one pending record per kind, and the matching commit
// stores it and hands back a zero-based position. Formats refer to fonts, fills and protections by
// number, not by pointer, so the lists must keep the order of the commits. Calls for things not
// gathered here, such as counts, strikethrough and border lines, are accepted and dropped.
struct RawFont {
  std::string name;
  double size = 11;
  bool bold = false, italic = false;
  Underline underline = Underline::None;
  std::optional<uint32_t> argb;
};

// An unset colour means none was given, which differs from a given black (0xFF000000) or a fully
// transparent 0.
struct RawFill {
  ss::fill_pattern_t pattern = ss::fill_pattern_t::none;
  std::optional<uint32_t> fg, bg;
};

struct RawXf {
  // Zero is both the default and a valid position, so an index left at 0 cannot be told from one
  // given as 0.
  size_t font = 0, fill = 0, border = 0, protection = 0, number = 0;
  size_t style_xf = 0;  // of a cell's format: the format of its named style (xfId)
  // Tells a format that names protection 0 from one that names none; the index alone reads 0 in
  // both cases.
  bool has_protection = false;
  ss::hor_alignment_t h = ss::hor_alignment_t::unknown;
  ss::ver_alignment_t v = ss::ver_alignment_t::unknown;
};

struct RawProtection {
  bool locked = true, hidden = false;
};

struct RawCellStyle {
  std::string name;
  size_t xf = 0;
  // Stays -1 when no built-in id is given, since 0 is itself a valid id.
  long builtin = -1;
};

inline uint32_t argb(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) {
  // Alpha goes in the top byte: ff, 12, 34, 56 gives 0xFF123456. Each part is widened before its
  // shift, as a byte promoted to a signed int could overflow when moved 24 bits.
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

class StylesImport : public orcus::spreadsheet::iface::import_styles {
 public:
  void set_font_count(size_t) override {}
  void set_font_bold(bool b) override { font_.bold = b; }
  void set_font_italic(bool b) override { font_.italic = b; }
  // The view is copied into the pending font first, because the escapes are decoded in place.
  void set_font_name(sv s) override { decode_escapes(font_.name = std::string(s)); }
  void set_font_size(double p) override { font_.size = p; }
  void set_font_underline(ss::underline_t u) override {
    switch (u) {
    case ss::underline_t::none: font_.underline = Underline::None; break;
    case ss::underline_t::double_line: font_.underline = Underline::Double; break;
    case ss::underline_t::single_accounting: font_.underline = Underline::Accounting; break;
    case ss::underline_t::double_accounting: font_.underline = Underline::DoubleAccounting; break;
    // Takes the single line and every style without a case of its own, so an unusual underline
    // still shows as one.
    default: font_.underline = Underline::Single;
    }
  }
  void set_font_underline_width(ss::underline_width_t) override {}
  void set_font_underline_mode(ss::underline_mode_t) override {}
  void set_font_underline_type(ss::underline_type_t) override {}
  void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void set_font_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    font_.argb = argb(a, r, g, b);
  }
  void set_strikethrough_style(ss::strikethrough_style_t) override {}
  void set_strikethrough_type(ss::strikethrough_type_t) override {}
  void set_strikethrough_width(ss::strikethrough_width_t) override {}
  void set_strikethrough_text(ss::strikethrough_text_t) override {}
  size_t commit_font() override {
    fonts.push_back(font_);
    // Starts the next font from the defaults (size 11, no colour); otherwise a bold font would
    // make the following one bold too.
    font_ = RawFont();
    return fonts.size() - 1;
  }
  void set_fill_count(size_t) override {}
  void set_fill_pattern_type(ss::fill_pattern_t p) override { fill_.pattern = p; }
  void set_fill_fg_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    fill_.fg = argb(a, r, g, b);
  }
  void set_fill_bg_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    fill_.bg = argb(a, r, g, b);
  }
  size_t commit_fill() override {
    fills.push_back(fill_);
    fill_ = RawFill();
    return fills.size() - 1;
  }
  // The borders are read whole by the styles part's extras (read_border).
  void set_border_count(size_t) override {}
  void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
  void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                        ss::color_elem_t) override {}
  void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
  // No border list is kept here, so there is no position to hand back and the result is 0 for
  // every border.
  size_t commit_border() override { return 0; }
  void set_cell_hidden(bool) override {}
  void set_cell_locked(bool b) override { protection_.locked = b; }
  void set_cell_print_content(bool) override {}
  // The record's hidden flag means a hidden formula; set_cell_hidden does not touch it.
  void set_cell_formula_hidden(bool b) override { protection_.hidden = b; }
  size_t commit_cell_protection() override {
    protections.push_back(protection_);
    protection_ = RawProtection();
    return protections.size() - 1;
  }
  void set_number_format_count(size_t) override {}
  void set_number_format_identifier(size_t id) override { numfmt_id_ = id; }
  void set_number_format_code(sv s) override { decode_escapes(numfmt_code_ = std::string(s)); }
  size_t commit_number_format() override {
    // Stored under its id rather than by position, so a later code with the same id replaces the
    // earlier one.
    number_formats[numfmt_id_] = numfmt_code_;
    numfmt_code_.clear();
    // Counts distinct ids and is not the id itself: a first format with id 164 returns 0.
    return number_formats.size() - 1;
  }
  void set_cell_xf_count(size_t) override {}
  void set_cell_style_xf_count(size_t) override {}
  void set_dxf_count(size_t) override {}
  void set_xf_font(size_t i) override { xf_.font = i; }
  void set_xf_fill(size_t i) override { xf_.fill = i; }
  void set_xf_border(size_t i) override { xf_.border = i; }
  void set_xf_protection(size_t i) override {
    xf_.protection = i;
    // Set even when the index is 0, which is what makes that reference visible to a reader of the
    // record.
    xf_.has_protection = true;
  }
  void set_xf_number_format(size_t i) override { xf_.number = i; }
  void set_xf_style_xf(size_t i) override { xf_.style_xf = i; }
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(ss::hor_alignment_t a) override { xf_.h = a; }
  void set_xf_vertical_alignment(ss::ver_alignment_t a) override { xf_.v = a; }
  size_t commit_cell_xf() override {
    cell_xfs.push_back(xf_);
    // The same pending record serves cell formats, named style formats and differential ones, so
    // each of their commits must clear it, or alignment and indexes would leak into the next
    // format of another kind.
    xf_ = RawXf();
    return cell_xfs.size() - 1;
  }
  size_t commit_cell_style_xf() override {
    style_xfs.push_back(xf_);
    xf_ = RawXf();
    return style_xfs.size() - 1;
  }
  size_t commit_dxf() override {
    // Differential formats are not kept here; only the pending values are discarded.
    xf_ = RawXf();
    return 0;
  }
  void set_cell_style_count(size_t) override {}
  void set_cell_style_name(sv s) override { decode_escapes(cell_style_.name = std::string(s)); }
  void set_cell_style_xf(size_t i) override { cell_style_.xf = i; }
  void set_cell_style_builtin(size_t i) override { cell_style_.builtin = long(i); }
  void set_cell_style_parent_name(sv) override {}
  size_t commit_cell_style() override {
    cell_styles.push_back(cell_style_);
    cell_style_ = RawCellStyle();
    return cell_styles.size() - 1;
  }

  std::vector<RawFont> fonts;
  std::vector<RawFill> fills;
  std::vector<RawProtection> protections;
  std::map<size_t, std::string> number_formats;
  // Two separate numberings: position 3 in one list has nothing to do with position 3 in the
  // other. The style_xf of a cell's format counts in style_xfs.
  std::vector<RawXf> cell_xfs, style_xfs;
  std::vector<RawCellStyle> cell_styles;

 private:
  RawFont font_;
  RawFill fill_;
  RawProtection protection_;
  RawXf xf_;
  RawCellStyle cell_style_;
  // Holds the id until the commit, which files the code under it, so it must be set before that
  // call.
  size_t numfmt_id_ = 0;
  std::string numfmt_code_;
};

// The formats of the styles part (its tree) into `out` (styles_import.cpp).
void import_styles(const XmlNode& styles, StylesImport& out);

}  // namespace engine::files::xlsx
