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
#include "engine/xlsx/sheet_bindings.h"
#include "engine/xlsx/sheet_rules_read.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

inline constexpr sv kId = "id";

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
  Scanner(SheetRecord& out, const std::string& part) : out_(out), part_(part) {}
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
  // The element table: each element's reader, and what it does where the element ends. A reader
  // gives false for an element it does not read where it stands; those marked `first` read before a
  // filter column's criteria are checked (a criterion its declaration does not take, named as such,
  // leaves its column out whole).
  struct Reader {
    sv element;
    bool (Scanner::*read)(sv);
    bool first;
    void (Scanner::*end)(sv) = nullptr;
  };
  static const Reader* reader_of(sv n) {
    static constexpr Reader kReaders[] = {
      {"col", &Scanner::read_column, true},
      {"mergeCell", &Scanner::read_merge, true},
      {"hyperlink", &Scanner::read_link, true},
      {"worksheet", &Scanner::read_worksheet, true},
      {"picture", &Scanner::read_picture, true},
      {"sheetPr", &Scanner::read_sheet_properties, true},
      {"sheetFormatPr", &Scanner::read_sheet_format, true},
      {"sheetView", &Scanner::read_sheet_view, true, &Scanner::end_sheet_view},
      {kPaneElement, &Scanner::read_pane, true},
      {"selection", &Scanner::read_selection, true},
      {"sheetProtection", &Scanner::read_protection, true},
      {"tabColor", &Scanner::read_tab_color, true},
      {"sortState", &Scanner::read_sort_state, true, &Scanner::end_sort_state},
      {"sortCondition", &Scanner::read_sort_condition, true},
      {"rowBreaks", &Scanner::read_breaks, true, &Scanner::end_breaks},
      {"colBreaks", &Scanner::read_breaks, true, &Scanner::end_breaks},
      {"brk", &Scanner::read_break, true},
      {"cellWatch", &Scanner::read_cell_watch, true},
      {"outlinePr", &Scanner::read_outline, true},
      {kAutoFilterElement, &Scanner::read_auto_filter, true},
      {"filterColumn", &Scanner::read_filter_column, false, &Scanner::end_filter_column},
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
      {"oddHeader", &Scanner::read_script, false, &Scanner::end_script},
      {"oddFooter", &Scanner::read_script, false, &Scanner::end_script},
      {"evenHeader", &Scanner::read_script, false, &Scanner::end_script},
      {"evenFooter", &Scanner::read_script, false, &Scanner::end_script},
      {"firstHeader", &Scanner::read_script, false, &Scanner::end_script},
      {"firstFooter", &Scanner::read_script, false, &Scanner::end_script},
    };
    const Reader* reader = std::find_if(std::begin(kReaders), std::end(kReaders), [&](const Reader& r) { return r.element == n; });
    return reader == std::end(kReaders) ? nullptr : reader;
  }
  // Reads the element by its reader.
  void read_element(sv n) {
    const Reader* reader = reader_of(n);
    if (reader && reader->first && (this->*reader->read)(n)) return;
    if (depth_ == 4 && opened_[2] == "filterColumn" && !out_.filter_columns.empty() && n != "extLst" &&
        !survey_lists(surveyed(kSheetChildren, "filterColumn")->kept, n)) {
      drop_filter_column_ = true;
      return;
    }
    if (reader && !reader->first) (this->*reader->read)(n);
  }
  // The readers of the elements, each beside its element's writer; those given an end are told
  // where their element ends.
  // sheet_columns_read.cpp
  bool read_column(sv n);
  // sheet_links_read.cpp
  bool read_merge(sv n);
  bool read_link(sv n);
  bool read_picture(sv n);
  bool read_worksheet(sv n) {
    if (depth_ != 1) return false;
    if (const std::string* uid = attr("uid")) out_.unique_id = *uid;
    return true;
  }
  // sheet_properties_read.cpp
  bool read_sheet_properties(sv n);
  bool read_tab_color(sv n);
  bool read_outline(sv n);
  bool read_sheet_format(sv n);
  bool read_protection(sv n);
  // sheet_view_read.cpp
  bool read_sheet_view(sv n);
  void end_sheet_view(sv n);
  bool read_pane(sv n);
  void read_frozen_pane(const PaneTexts& pane);
  void read_split_pane(const PaneTexts& pane);
  bool read_selection(sv n);
  // sheet_sort_breaks_read.cpp: what does not read as a sort state or a break (no area, a line
  // outside the sheet) is left out.
  bool read_sort_state(sv n);
  void end_sort_state(sv n);
  bool read_sort_condition(sv n);
  bool area_of(sv name, Area& out) const;
  bool read_breaks(sv n);
  void end_breaks(sv n);
  bool read_break(sv n);
  bool read_cell_watch(sv n);
  // sheet_filters_read.cpp
  bool read_auto_filter(sv n);
  bool read_filter_column(sv n);
  void end_filter_column(sv n);
  bool read_filters(sv n);
  bool read_filter_value(sv n);
  bool read_date_group_item(sv n);
  void read_date_group(const DateGroupTexts& texts, FilterColumn& c);
  bool read_top10(sv n);
  bool read_dynamic_filter(sv n);
  bool read_custom_filters(sv n);
  bool read_custom_filter(sv n);
  // sheet_page_setup_read.cpp
  bool read_page_setup_properties(sv n);
  bool read_margins(sv n);
  bool read_page_setup(sv n);
  bool read_print_options(sv n);
  bool read_header_footer(sv n);
  bool read_script(sv n);
  void end_script(sv n);
  // A value read otherwise than written, named on load (the first kMaxCorrected of a part).
  void correct(std::string what) {
    if (out_.corrected.size() < kMaxCorrected) out_.corrected.push_back(std::move(what));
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
  // The element's attributes read into `model` by its binding, what it cannot take named after `n`.
  template <class S, class C, size_t N>
  void read_bound_element(const BoundAttribute<S, C> (&table)[N], S& model, sv n) {
    Notes notes(*this, n);
    read_bound(table, lookup(), model, notes);
  }
  // An item of the worksheet, or the first element of one of its extensions, that has no model.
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
    if (const Reader* reader = reader_of(n); reader && reader->end) (this->*reader->end)(n);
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
  SheetRecord& out_;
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
