// The sheet part's reader of everything but the cells: the element table and the state the elements'
// readers share (sheet_read.cpp); the readers stand beside their writers (sheet_<element>_read.cpp).
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/filter_names.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_rules_read.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

inline constexpr sv kOutlineLevel = "outlineLevel", kCollapsed = "collapsed", kId = "id",
                    kMin = "min", kMax = "max", kStyle = "style", kHidden = "hidden";

// The items of a sheet part the engine keeps no model of (elements of the worksheet, and the
// extensions of its extLst by their first element), and their kinds. Those whose content lives in a
// part of its own (drawings, tables, controls) are named with that part.
inline constexpr std::pair<sv, sv> kItemsPassedOver[] = {
  {"sheetCalcPr", "the sheet's calculation setting"},
  {"scenarios", "scenarios"},
  {"dataConsolidate", "data consolidation"},
  {"customSheetViews", "custom views"},
  {"phoneticPr", "phonetic settings"},
  {"customProperties", "custom properties"},
  {"ignoredErrors", "ignored errors"},
  {"smartTags", "smart tags"},
  {"webPublishItems", "web publishing items"},
  {"sparklineGroups", "sparklines"},
  {"slicerList", "slicers"},
  {"timelineRefs", "timelines"},
  {"webExtensions", "web extensions"},
  {"tableSlicerCache", "slicers"},
};
inline constexpr size_t kMaxNamedItems = 100;

class SheetItems::Scanner {
 public:
  Scanner(SheetExtras& out, const std::string& part) : out_(out), part_(part) {}
  void attribute(sv name, sv value) {
    // The slots are kept from element to element, so their texts keep their storage.
    if (attr_count_ == attrs_.size()) attrs_.emplace_back();
    Attr& slot = attrs_[attr_count_++];
    slot.name.assign(name.data(), name.size());
    slot.value.assign(value.data(), value.size());
  }
  void foreign_attribute(sv name) {
    if (foreign_count_ == foreign_.size()) foreign_.emplace_back();
    foreign_[foreign_count_++].assign(name.data(), name.size());
  }
  const std::string* attr(sv name) const {
    for (size_t i = 0; i < attr_count_; ++i)
      if (attrs_[i].name == name) return &attrs_[i].value;
    return nullptr;
  }
  // Sets `to` from a boolean attribute that is present; leaves it otherwise.
  void flag(sv name, bool& to) const {
    if (const std::string* a = attr(name)) to = truthy(*a);
  }
  void start_element(sv n) {
    ++depth_;
    if (depth_ == 2 || (depth_ == 4 && in_sheet_ext_)) passed_over(n, depth_ == 4);
    if (depth_ > 1 && depth_ <= kNamedDepth + 1 && !ext_depth_) survey_child(opened_[depth_ - 2], n);
    if (depth_ <= kNamedDepth) opened_[depth_ - 1].assign(n.data(), n.size());
    if (depth_ == 2 && n == "extLst") in_sheet_ext_ = true;
    if (rules_.takes(n, ext_depth_ != 0)) {
      capture_rule_element(n);
      return;
    }
    if (n == "extLst") ++ext_depth_;
    if (ext_depth_) rules_.count_extension_rule(n);
    if (!ext_depth_ && depth_ <= kNamedDepth + 1) survey(n);  // down to a filter's criteria
    read_element(n);
    attr_count_ = foreign_count_ = 0;
  }
  // Reads the element by its reader. A reader gives false for an element it does not read where
  // it stands; those marked `first` read before a filter column's criteria are checked (a criterion
  // its declaration does not take, named as such, leaves its column out whole).
  void read_element(sv n) {
    struct Reader {
      sv element;
      bool (Scanner::*read)(sv);
      bool first;
    };
    static constexpr Reader kReaders[] = {
      {"col", &Scanner::read_column, true},
      {"mergeCell", &Scanner::read_merge, true},
      {"hyperlink", &Scanner::read_link, true},
      {"worksheet", &Scanner::read_worksheet, true},
      {"picture", &Scanner::read_picture, true},
      {"sheetPr", &Scanner::read_sheet_properties, true},
      {"sheetFormatPr", &Scanner::read_sheet_format, true},
      {"sheetView", &Scanner::read_sheet_view, true},
      {"pane", &Scanner::read_pane, true},
      {"selection", &Scanner::read_selection, true},
      {"sheetProtection", &Scanner::read_protection, true},
      {"tabColor", &Scanner::read_tab_color, true},
      {"sortState", &Scanner::read_sort_state, true},
      {"sortCondition", &Scanner::read_sort_condition, true},
      {"rowBreaks", &Scanner::read_breaks, true},
      {"colBreaks", &Scanner::read_breaks, true},
      {"brk", &Scanner::read_break, true},
      {"cellWatch", &Scanner::read_cell_watch, true},
      {"outlinePr", &Scanner::read_outline, true},
      {"autoFilter", &Scanner::read_auto_filter, true},
      {"filterColumn", &Scanner::read_filter_column, false},
      {"filters", &Scanner::read_filters, false},
      {"filter", &Scanner::read_filter_value, false},
      {"dateGroupItem", &Scanner::read_date_group_item, false},
      {"top10", &Scanner::read_top10, false},
      {"dynamicFilter", &Scanner::read_dynamic_filter, false},
      {"customFilters", &Scanner::read_custom_filters, false},
      {"customFilter", &Scanner::read_custom_filter, false},
      {"pageSetUpPr", &Scanner::read_page_setup_properties, false},
      {"pageMargins", &Scanner::read_margins, false},
      {"pageSetup", &Scanner::read_page_setup, false},
      {"printOptions", &Scanner::read_print_options, false},
      {"headerFooter", &Scanner::read_header_footer, false},
      {"oddHeader", &Scanner::read_script, false},
      {"oddFooter", &Scanner::read_script, false},
      {"evenHeader", &Scanner::read_script, false},
      {"evenFooter", &Scanner::read_script, false},
      {"firstHeader", &Scanner::read_script, false},
      {"firstFooter", &Scanner::read_script, false},
    };
    const Reader* reader = std::find_if(std::begin(kReaders), std::end(kReaders), [&](const Reader& r) { return r.element == n; });
    if (reader == std::end(kReaders)) reader = nullptr;
    if (reader && reader->first && (this->*reader->read)(n)) return;
    if (depth_ == 4 && opened_[2] == "filterColumn" && !out_.filter_columns.empty() && n != "extLst" &&
        !survey_lists(surveyed(kSheetChildren, "filterColumn")->kept, n)) {
      drop_filter_column_ = true;
      return;
    }
    if (reader && !reader->first) (this->*reader->read)(n);
  }
  // The readers of the elements: what does not read as a sort state or a break (no area, a line
  // outside the sheet) is left out.
  bool read_column(sv n) {
    const std::string* level_text = attr(kOutlineLevel);
    const int level = level_text ? integer_noted(*level_text, 0, kMaxOutlineLevel, "the col", kOutlineLevel, &out_.corrected) : 0;
    bool collapsed = attr(kCollapsed) && truthy(*attr(kCollapsed));
    size_t xf = attr(kStyle) ? size_t(integer_or_refuse(*attr(kStyle), 0, INT64_MAX, part_, "style index")) : 0;
    const std::string* hidden = attr(kHidden);
    double width = -1;
    if (const std::string* w = attr("width")) {
      // A width past the widest is the widest (as the engine's, without the cell's padding).
      if (!written_number(*w, width) || width < 0) width = -1;
      if (width < 0 || width > kMaxColumnWidth + 1)
        correct_number(n, "width", *w, "a number from 0 to " + number_to_text(kMaxColumnWidth + 1),
                       width < 0 ? "the default" : number_to_text(kMaxColumnWidth));
    }
    if ((level > 0 || collapsed || xf || hidden || width >= 0) && attr(kMin) && attr(kMax)) {
      // Spans past the last column were clamped to it before (screen.cpp).
      int lo = int(integer_or_refuse(*attr(kMin), 1, kMaxColumn + 1, part_, "column number")) - 1;
      int hi = int(integer_or_refuse(*attr(kMax), 1, kMaxColumn + 1, part_, "column number")) - 1;
      const int8_t hide = hidden ? int8_t(truthy(*hidden)) : int8_t(-1);
      out_.columns.update(std::max(0, lo), std::min(hi, int(kMaxColumn)), [&](SheetExtras::ColumnRead& c) {
        if (level > 0 || collapsed) c.level = level, c.collapsed = collapsed;
        if (xf) c.xf = xf;
        if (hide >= 0) c.hidden = hide;
        if (width >= 0) c.width = width;
      });
    }
    return true;
  }
  bool read_merge(sv n);
  bool read_link(sv n);
  bool read_worksheet(sv n) {
    if (depth_ != 1) return false;
    if (const std::string* uid = attr("uid")) out_.unique_id = *uid;
    return true;
  }
  bool read_picture(sv n);
  bool read_sheet_properties(sv n) {
    Notes notes(*this, n);
    read_bound(kSheetPrBinding, lookup(), out_.properties, notes);
    return true;
  }
  bool read_sheet_format(sv n) {
    Notes notes(*this, n);
    read_bound(kSheetFormatPrBinding, lookup(), out_.format, notes);
    return true;
  }
  bool read_sheet_view(sv n) {
    if (views_ == 1) out_.passed_over.emplace("sheetView", "the windows beyond the first");
    if (views_++ == 0) {
      in_view_ = true;
      Notes notes(*this, n);
      read_bound(kSheetViewBinding, lookup(), out_.view, notes);
    }
    return true;
  }
  bool read_pane(sv n) {
    if (in_view_) {
      out_.active_pane = attr("activePane") ? *attr("activePane") : "topLeft";
      read_split_pane();
    }
    read_frozen_pane();
    return true;
  }
  bool read_selection(sv n) {
    if (!in_view_) return false;
    SheetExtras::Selection s;
    s.pane = attr("pane") ? *attr("pane") : "topLeft";
    CellPos p;
    if (const std::string* a = attr("activeCell"))
      if (try_parse_cell_name(*a, p)) s.active_cell = p;
    if (const std::string* sqref = attr("sqref")) s.sqref = sqref->substr(0, 64 * kMaxSelectedAreas);
    if (const std::string* id = attr("activeCellId")) s.active_area = id->substr(0, 64);
    auto& all = out_.selections;
    if (std::none_of(all.begin(), all.end(), [&](const SheetExtras::Selection& o) { return o.pane == s.pane; }))
      all.push_back(std::move(s));
    else
      out_.passed_over.emplace("element selection", "a second selection of one pane");
    return true;
  }
  bool read_protection(sv n) {
    auto& attrs = out_.protection.emplace();
    for (size_t i = 0; i < attr_count_; ++i) attrs.emplace_back(attrs_[i].name, attrs_[i].value);
    return true;
  }
  bool read_tab_color(sv n) {
    XmlNode node;
    node.name = "tabColor";
    for (size_t i = 0; i < attr_count_; ++i) node.attrs.emplace_back(attrs_[i].name, attrs_[i].value);
    if (std::optional<Color> c = color_of(&node, &out_.corrected)) out_.view.tab_color = *c;
    return true;
  }
  bool read_sort_state(sv n) {
    if (depth_ != 2 && !(depth_ == 3 && out_.auto_filter)) return false;
    SortState state;
    Notes notes(*this, n);
    read_bound(kSortStateBinding, lookup(), state, notes);
    if (area_of("ref", state.area)) sort_state_ = &(depth_ == 2 ? out_.sort_state : out_.filter_sort_state).emplace(state);
    sort_conditions_given_ = false;
    return true;
  }
  bool read_sort_condition(sv n) {
    if (!sort_state_) return false;
    sort_conditions_given_ = true;
    const std::string* by = attr("sortBy");
    if (by && *by != "value") {
      out_.passed_over.emplace("sortCondition", "sorts by colour or icon");
    } else if (sort_state_->conditions.size() >= kMaxSortConditions) {
      out_.passed_over.emplace("sortCondition", "sort conditions beyond " + std::to_string(kMaxSortConditions));
    } else if (SortCondition c; area_of("ref", c.area)) {
      Notes notes(*this, n);
      read_bound(kSortConditionBinding, lookup(), c, notes);
      sort_state_->conditions.push_back(std::move(c));
    }
    return true;
  }
  bool read_breaks(sv n) {
    breaks_ = n == "rowBreaks" ? 1 : 2;
    return true;
  }
  bool read_break(sv n) {
    if (!breaks_) return false;
    const bool horizontal = breaks_ == 1;
    // A break the file marks as not manual is one a program placed by the page's size: no manual
    // break, which is all the model holds (a break without the mark is read as manual, as
    // programs write those).
    if (const std::string* man = attr("man"); man && !truthy(*man)) {
      out_.passed_over.emplace("brk", "automatic page breaks");
      return true;
    }
    PageBreak b = PageBreaks::whole(horizontal, 0);
    const std::string* id = attr(kId);
    if (id) b.index = integer_in(*id, -1, kMaxRow + 1);
    if (const std::string* lo = attr(kMin)) b.start = integer_in(*lo, -1, kMaxRow + 1);
    if (const std::string* hi = attr(kMax)) b.end = std::min(integer_in(*hi, -1, kMaxRow + 1), b.end);
    try {
      if (out_.page_breaks.of(horizontal).size() < kMaxPageBreaks)
        out_.page_breaks.add(horizontal, b);
      else
        out_.passed_over.emplace(std::string(n), "page breaks beyond " + std::to_string(kMaxPageBreaks));
    } catch (const EngineError&) {
      // A break outside the sheet, or of no line: none.
      std::string written;
      for (sv name : {kId, kMin, kMax})
        if (const std::string* v = attr(name)) written += " " + std::string(name) + "=\"" + v->substr(0, 32) + "\"";
      correct(std::string(horizontal ? "the row break" : "the column break") +
              (id ? written : " without an id" + written) + " is no break of the sheet's " +
              (horizontal ? "rows" : "columns") + " and is left out");
    }
    return true;
  }
  bool read_cell_watch(sv n) {
    if (depth_ != 3) return false;
    CellPos p;
    const std::string* r = attr("r");
    if (r && try_parse_cell_name(*r, p))
      out_.cell_watches.push_back(p);
    else
      correct("the cell watch" + (r ? " r=\"" + r->substr(0, 32) + "\"" : std::string(" without a cell")) +
              " is no cell of the sheet and is left out");
    return true;
  }
  bool read_outline(sv n) {
    Notes notes(*this, n);
    read_bound(kOutlinePrBinding, lookup(), out_.properties, notes);
    return true;
  }
  bool read_auto_filter(sv n) {
    if (const std::string* ref = attr("ref")) {
      try {
        std::vector<Area> areas = parse_print_areas(*ref);
        if (areas.size() == 1) out_.auto_filter = areas[0];
      } catch (const EngineError&) {
        // Not a range: the sheet has no auto-filter.
        correct("the autoFilter ref=\"" + ref->substr(0, 64) + "\" is no area of the sheet and is left out");
      }
    }
    return true;
  }
  bool read_filter_column(sv n) {
    FilterColumn c;
    if (const std::string* id = attr("colId")) c.field = integer_in(*id, INT32_MIN, INT32_MAX);
    bool hidden = false;
    flag("hiddenButton", hidden);
    out_.hidden_buttons += hidden;
    c.hidden_button = hidden;
    out_.filter_columns.push_back(c);
    return true;
  }
  bool read_filters(sv n) {
    if (out_.filter_columns.empty()) return false;
    flag("blank", out_.filter_columns.back().blanks);
    return true;
  }
  bool read_filter_value(sv n) {
    if (out_.filter_columns.empty()) return false;
    if (const std::string* v = attr("val")) decode_escapes(out_.filter_columns.back().values.emplace_back(*v));
    return true;
  }
  bool read_date_group_item(sv n) {
    if (out_.filter_columns.empty()) return false;
    read_date_group(out_.filter_columns.back());
    return true;
  }
  bool read_top10(sv n) {
    if (out_.filter_columns.empty()) return false;
    FilterColumn& c = out_.filter_columns.back();
    flag("top", c.top10_top);
    flag("percent", c.top10_percent);
    // A top ten of no count leaves its column out.
    if (const std::string* a = attr("val"))
      if (const int64_t v = integer_of(*a); v >= 1 && v <= (c.top10_percent ? 100 : 500)) c.top10_items = int32_t(v);
    if (c.top10_items == 0) drop_filter_column_ = true;
    return true;
  }
  bool read_dynamic_filter(sv n) {
    if (out_.filter_columns.empty()) return false;
    const std::string* type = attr("type");
    for (size_t i = 0; type && i < std::size(kDynamicFilterNames); ++i)
      if (*type == kDynamicFilterNames[i] && int32_t(i) != kDynamicFilterNone) out_.filter_columns.back().dynamic = int32_t(i);
    if (out_.filter_columns.back().dynamic < 0) drop_filter_column_ = true;
    return true;
  }
  bool read_custom_filters(sv n) {
    if (out_.filter_columns.empty()) return false;
    flag("and", out_.filter_columns.back().custom_and);
    return true;
  }
  bool read_custom_filter(sv n) {
    if (out_.filter_columns.empty()) return false;
    std::string v = attr("val") ? *attr("val") : std::string();
    decode_escapes(v);
    out_.filter_columns.back().custom.push_back(comparison_of_file(attr("operator"), v));
    return true;
  }
  bool read_page_setup_properties(sv n) {
    Notes notes(*this, n);
    read_bound(kPageSetUpPrBinding, lookup(), out_.page_setup, notes);
    return true;
  }
  bool read_margins(sv n) {
    Notes notes(*this, n);
    PageMargins m;
    read_bound(kPageMarginsBinding, lookup(), m, notes);
    out_.page_setup.margins = m;
    return true;
  }
  bool read_page_setup(sv n) {
    PageSetup& p = out_.page_setup;
    Notes notes(*this, n);
    read_bound(kPageSetupBinding, lookup(), p, notes);
    // The vertical resolution is written as the horizontal one where it is the same.
    if (p.vertical_quality == p.print_quality) p.vertical_quality = 0;
    return true;
  }
  bool read_print_options(sv n) {
    Notes notes(*this, n);
    read_bound(kPrintOptionsBinding, lookup(), out_.page_setup, notes);
    return true;
  }
  bool read_header_footer(sv n) {
    Notes notes(*this, n);
    read_bound(kHeaderFooterBinding, lookup(), out_.page_setup, notes);
    return true;
  }
  bool read_script(sv n) {
    for (const auto& [name, script] : kHeaderFooterScripts)
      if (n == name) (header_ = &(out_.page_setup.*script))->clear();
    return true;
  }
  bool area_of(sv name, Area& out) const {
    const std::string* ref = attr(name);
    if (!ref) return false;
    try {
      out = parse_area(*ref);
      return true;
    } catch (const EngineError&) {
      return false;
    }
  }
  // The first frozen pane of the sheet's windows: the columns and rows it holds, and the first cell
  // of the pane beside them.
  void read_frozen_pane() {
    const std::string* state = attr("state");
    // A window split before it was frozen is frozen ("frozenSplit").
    if (out_.frozen || !state || (*state != "frozen" && *state != "frozenSplit")) return;
    out_.frozen_split = *state == "frozenSplit";
    double columns = 0, rows = 0;
    // A split that is no count of the sheet's columns or rows leaves the panes unfrozen; one that
    // is not whole is cut to its whole columns or rows.
    auto count = [&](sv name, double& to, double most) {
      const std::string* a = attr(name);
      if (!a) return true;
      const bool number = written_number(*a, to) && to >= 0 && to <= most;
      if (!number || to != std::floor(to))
        correct_number("pane", name, *a, "a whole number from 0 to " + number_to_text(most),
                       number ? number_to_text(std::floor(to)) : "no frozen pane");
      return number;
    };
    if (!count("xSplit", columns, kMaxColumn + 1) || !count("ySplit", rows, kMaxRow + 1) || (columns < 1 && rows < 1)) return;
    out_.frozen = true;
    out_.frozen_columns = int32_t(columns);
    out_.frozen_rows = int32_t(rows);
    out_.pane_cell = CellPos{out_.frozen_rows, out_.frozen_columns};
    if (const std::string* top_left = attr("topLeftCell")) try_parse_cell_name(*top_left, out_.pane_cell);
  }
  // The first window's split when it is not frozen (a pane's state is "split" unless it says).
  void read_split_pane() {
    const std::string* state = attr("state");
    if (state && *state != "split") return;
    double x = 0, y = 0;
    auto offset = [&](sv name, double& to) {
      const std::string* a = attr(name);
      if (!a || (written_number(*a, to) && to >= 0 && to <= kMaxSplit)) return true;
      correct_number("pane", name, *a, "a number from 0 to " + number_to_text(kMaxSplit), "no split");
      return false;
    };
    if (!offset("xSplit", x) || !offset("ySplit", y)) return;
    out_.split_x = x;
    out_.split_y = y;
    if (const std::string* top_left = attr("topLeftCell")) try_parse_cell_name(*top_left, out_.split_cell);
  }
  // An item of the worksheet, or the first element of one of its extensions, that has no model.
  // A value read otherwise than written, named on load (the first kMaxCorrected of a part).
  void correct(std::string what) {
    if (out_.corrected.size() < kMaxCorrected) out_.corrected.push_back(std::move(what));
  }
  // An attribute's number into `to` when it is within [lo, hi]: a whole number as strtol reads its
  // leading digits ("2.5" is 2), any other number only as a file writes it, whole (no hexadecimal,
  // infinity or trailing text). Unless its text is such a number, whole, it is named on load with
  // what is read: the number, or `unset` when `to` was given none.
  void read_number(sv element, sv name, int32_t& to, int32_t lo, int32_t hi) {
    const std::string* a = attr(name);
    if (!a) return;
    char* end = nullptr;
    const long v = std::strtol(a->c_str(), &end, 10);
    if (end != a->c_str() && v >= lo && v <= hi) to = int32_t(v);
    if (!checked_integer(*a, lo, hi))
      correct_number(element, name, *a, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi),
                     std::to_string(to));
  }
  void read_number(sv element, sv name, double& to, double lo, double hi, const char* unset = nullptr) {
    const std::string* a = attr(name);
    if (!a) return;
    if (double v = 0; written_number(*a, v) && v >= lo && v <= hi)
      to = v;
    else
      correct_number(element, name, *a, "a number from " + number_to_text(lo) + " to " + number_to_text(hi),
                     unset && to < lo ? unset : number_to_text(to));
  }
  void correct_number(sv element, sv name, const std::string& value, const std::string& rule, const std::string& used) {
    note_corrected(out_.corrected, "the " + std::string(element), name, value, rule, used);
  }
  // The generic reader's notes, as `correct_number` names them after the element.
  struct Notes final : BoundNotes {
    Notes(Scanner& s, sv element) : scanner(s), element(element) {}
    void corrected(sv name, sv value, const std::string& rule, const std::string& used) override {
      scanner.correct_number(element, name, std::string(value), rule, used);
    }
    Scanner& scanner;
    sv element;
  };
  // The element's attributes as the generic reader looks them up.
  struct Lookup {
    const Scanner& scanner;
    const std::string* operator()(sv name) const { return scanner.attr(name); }
  };
  Lookup lookup() const { return Lookup{*this}; }
  void passed_over(sv n, bool extension) {
    if (extension && is_rule_extension(n)) return;  // counted as rules
    for (const auto& [item, kind] : kItemsPassedOver)
      if (n == item) {
        out_.passed_over.emplace((extension ? "extension " : "") + std::string(n), std::string(kind));
        return;
      }
    // Extensions of other kinds are named by their element, as many as a list of warnings can show.
    if (extension && out_.passed_over.size() < kMaxNamedItems) out_.passed_over.emplace("extension " + std::string(n), "an extension of the part");
  }
  // A date group of a column's list; one whose grouping or date is no date's is left out.
  void read_date_group(FilterColumn& c) {
    FilterDateGroup d;
    const std::string* grouping = attr("dateTimeGrouping");
    bool named = false;
    for (int32_t i = 0; grouping && i < kDateGroupingCount; ++i)
      if (*grouping == kDateGroupingNames[i]) d.grouping = DateGrouping(i), named = true;
    int32_t* const parts[] = {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second};
    static constexpr int32_t kLow[] = {1900, 1, 1, 0, 0, 0}, kHigh[] = {9999, 12, 31, 23, 59, 59};
    for (size_t i = 0; i < std::size(kDateGroupParts); ++i)
      if (const std::string* a = attr(kDateGroupParts[i])) {
        const int64_t v = integer_of(*a);
        if (v >= kLow[i] && v <= kHigh[i])
          *parts[i] = int32_t(v);
        else
          named = false;
      }
    if (named && is_valid_date(d.year, d.month, d.day)) {
      c.dates.push_back(d);
      return;
    }
    std::string written;
    for (sv name : kDateGroupParts)
      if (const std::string* v = attr(name)) written += " " + std::string(name) + "=\"" + v->substr(0, 32) + "\"";
    correct("the dateGroupItem" + written + (grouping ? " dateTimeGrouping=\"" + grouping->substr(0, 32) + "\"" : "") +
            " of the auto-filter's column " + std::to_string(c.field) + " is no date's group and is left out");
  }
  // Names the attributes of `n` its survey entry warns of, and reads those it takes by their types
  // (a value of another is named and read as the default, or as absent when there is none).
  void survey(sv n) {
    if (const SurveyedElement* e = surveyed(kSheetSurvey, n)) {
      survey_attributes(
        *e, attr_count_, [&](size_t i) { return std::pair<sv, sv>(attrs_[i].name, attrs_[i].value); }, "", out_.passed_over);
      // An extension's attribute is no attribute of the declaration, whatever its local name.
      const SurveyedElement undeclared{e->element, "", ""};
      survey_attributes(
        undeclared, foreign_count_, [&](size_t i) { return std::pair<sv, sv>(foreign_[i], sv()); }, "", out_.passed_over);
      bool absent = false;
      survey_types(
        *e, attr_count_, [&](size_t i) { return std::pair<sv, sv>(attrs_[i].name, attrs_[i].value); },
        [&](size_t i, sv fallback) {
          attrs_[i].value.assign(fallback.data(), fallback.size());
          if (fallback.empty()) attrs_[i].name.clear(), absent = true;
        },
        [&](sv name, sv value, const std::string& expected, sv fallback) {
          correct_number(n, name, std::string(value), expected, fallback.empty() ? "none" : std::string(fallback));
        });
      // The slots keep their storage: those read as absent are moved past the count.
      size_t kept = 0;
      for (size_t i = 0; absent && i < attr_count_; ++i)
        if (!attrs_[i].name.empty()) std::swap(attrs_[kept++], attrs_[i]);
      if (absent) attr_count_ = kept;
    }
  }
  // Names a child of `parent` that the parent's declaration does not take.
  void survey_child(const std::string& parent, sv n) {
    if (const SurveyedElement* e = surveyed(kSheetChildren, parent))
      survey_children(
        *e, 1, [&](size_t) { return n; }, [](size_t) { return true; }, "", out_.passed_over);
  }
  // The rule elements are kept as trees by their capture (sheet_rules_read.h), surveyed down to a
  // rule's attributes.
  void capture_rule_element(sv n) {
    if (XmlNode* node = rules_.start(n)) {
      if (depth_ <= 3) survey(n);
      for (size_t i = 0; i < attr_count_; ++i) node->attrs.emplace_back(attrs_[i].name, attrs_[i].value);
    }
    attr_count_ = foreign_count_ = 0;
  }
  void end_element(sv n) {
    if (depth_-- == 2) in_sheet_ext_ = false;
    if (rules_.end()) return;
    if (n == "extLst" && ext_depth_) --ext_depth_;
    if (n == "sortState" && sort_state_) {
      // One whose conditions were all left out goes with them; one given without any is kept.
      if (sort_state_->conditions.empty() && sort_conditions_given_) (depth_ == 1 ? out_.sort_state : out_.filter_sort_state).reset();
      sort_state_ = nullptr;
    }
    if (n == "rowBreaks" || n == "colBreaks") breaks_ = 0;
    if (n == "filterColumn" && drop_filter_column_) {
      out_.filter_columns.pop_back();
      drop_filter_column_ = false;
    }
    if (n == "sheetView") in_view_ = false;
    if (header_ && std::any_of(std::begin(kHeaderFooterScripts), std::end(kHeaderFooterScripts),
                               [&](const auto& script) { return script.first == n; })) {
      decode_escapes(*header_, true);
      cut_header_footer(*header_);
      header_ = nullptr;
    }
  }
  void characters(sv v) {
    rules_.characters(v);
    // A header or footer holds 255 characters (of up to 4 bytes); more is cut where the element ends.
    if (header_ && header_->size() <= 4 * kMaxHeaderFooterLength) header_->append(v);
  }

 private:
  struct Attr {
    std::string name, value;
  };
  SheetExtras& out_;
  const std::string& part_;
  std::vector<Attr> attrs_;
  size_t attr_count_ = 0;
  std::vector<std::string> foreign_;  // the local names of the element's attributes of other namespaces
  size_t foreign_count_ = 0;
  bool in_view_ = false;
  int views_ = 0;
  std::string* header_ = nullptr;  // the header or footer text being read
  int ext_depth_ = 0;
  int depth_ = 0;                       // of the element being read (the worksheet's is 1)
  bool in_sheet_ext_ = false;           // inside the worksheet's own extLst
  bool drop_filter_column_ = false;     // the filter column being read holds a criterion without a model
  SortState* sort_state_ = nullptr;     // the sort state being read
  bool sort_conditions_given_ = false;  // whether it gave a sortCondition
  int breaks_ = 0;                      // the breaks being read: 1 of rows, 2 of columns
  static constexpr int kNamedDepth = 4;
  std::string opened_[kNamedDepth];  // the elements open down to the depth whose children are declared
  RuleCapture rules_{out_};          // the rule elements
};

}  // namespace engine::files::xlsx
