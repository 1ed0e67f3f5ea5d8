// A sheet's auto-filter as the sheet part holds it (autoFilter and its filter columns; written in
// sheet_filters_write.cpp), then put into the sheet.
#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

namespace {

// The columns of a sheet's auto-filter as the model holds them, one for each column of the range
// at most: a column outside the range, or a later one of the same column, is named and left out
// (each kind once), the others kept.
std::vector<FilterColumn> filter_columns_read(const SheetRecord& record, const Worksheet& ws, bool buttons,
                                              std::vector<FileWarning>* warnings) {
  std::vector<FilterColumn> out;
  if (!record.auto_filter) return out;
  const int32_t count = record.auto_filter->column_count();
  std::vector<bool> held(size_t(count), false);
  const FilterColumn *outside = nullptr, *repeated = nullptr;
  size_t outside_count = 0, repeated_count = 0;
  for (const FilterColumn& c : record.filter_columns) {
    if (c.empty() && !buttons) continue;
    if (c.field < 0 || c.field >= count) {
      if (!outside_count++) outside = &c;
    } else if (held[size_t(c.field)]) {
      if (!repeated_count++) repeated = &c;
    } else {
      held[size_t(c.field)] = true;
      out.push_back(c);
      out.back().hidden_button = buttons && c.hidden_button;
    }
  }
  const auto named = [&](const FilterColumn* c, size_t n, const std::string& why) {
    if (c)
      add_warning(warnings, WarningKind::InvalidData,
                  "sheet \"" + ws.name() + "\": the filterColumn colId=\"" + std::to_string(c->field) + "\"" +
                    (n > 1 ? " (and " + std::to_string(n - 1) + " more)" : "") + why);
  };
  named(outside, outside_count, " is no column of the auto-filter's " + std::to_string(count) + " and is left out");
  named(repeated, repeated_count, " repeats a column of the auto-filter and is left out (the first is read)");
  return out;
}

}  // namespace

void put_auto_filter(const SheetRecord& record, Worksheet& ws, std::vector<FileWarning>* warnings) {
  ws.set_auto_filter(record.auto_filter);
  // The buttons are hidden when every column of the range hides its own; then a column that only
  // hides its button says nothing more. Otherwise a column without criteria is kept with its button.
  const bool buttons = !record.auto_filter || record.hidden_buttons < record.auto_filter->column_count();
  ws.set_auto_filter_buttons(buttons);
  std::vector<FilterColumn> filters = filter_columns_read(record, ws, buttons, warnings);
  if (record.auto_filter) ws.filter_sort_state() = record.filter_sort_state;
  try {
    ws.set_filter_columns(record.auto_filter ? std::move(filters) : std::vector<FilterColumn>());
  } catch (const EngineError& e) {
    add_warning(warnings, WarningKind::InvalidData,
                "the auto-filter's column filters of sheet \"" + ws.name() + "\" were left out: " + e.what());
  }
}

namespace bound {

void read_filter_field(FilterColumn& c, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) c.field = integer_in(*text, INT32_MIN, INT32_MAX);
}

// A top ten of no count leaves its column out.
void read_top10_items(FilterColumn& c, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text)
    if (const int64_t v = integer_of(*text); v >= 1 && v <= (c.top10_percent ? 100 : 500)) c.top10_items = int32_t(v);
}

void read_dynamic_type(FilterColumn& c, const BoundSpec&, const std::string* text, BoundNotes&) {
  for (size_t i = 0; text && i < std::size(kDynamicFilterNames); ++i)
    if (*text == kDynamicFilterNames[i] && int32_t(i) != kDynamicFilterNone) c.dynamic = int32_t(i);
}

}  // namespace bound

bool SheetItems::Scanner::read_auto_filter(sv n) {
  AutoFilterTexts filter;
  read_bound_element(kAutoFilterBinding, filter, n);
  if (const std::optional<std::string>& ref = filter.ref) {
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
bool SheetItems::Scanner::read_filter_column(sv n) {
  FilterColumn c;
  read_bound_element(kFilterColumnBinding, c, n);
  out_.hidden_buttons += c.hidden_button;
  out_.filter_columns.push_back(c);
  return true;
}
// The criteria of the column being read (none: not read where they stand).
bool SheetItems::Scanner::read_filters(sv n) {
  if (out_.filter_columns.empty()) return false;
  read_bound_element(kFiltersBinding, out_.filter_columns.back(), n);
  return true;
}
bool SheetItems::Scanner::read_filter_value(sv n) {
  if (out_.filter_columns.empty()) return false;
  FilterTexts filter;
  read_bound_element(kFilterBinding, filter, n);
  if (filter.val) decode_escapes(out_.filter_columns.back().values.emplace_back(*filter.val));
  return true;
}
bool SheetItems::Scanner::read_date_group_item(sv n) {
  if (out_.filter_columns.empty()) return false;
  DateGroupTexts texts;
  read_bound_element(kDateGroupItemBinding, texts, n);
  read_date_group(texts, out_.filter_columns.back());
  return true;
}
bool SheetItems::Scanner::read_top10(sv n) {
  if (out_.filter_columns.empty()) return false;
  FilterColumn& c = out_.filter_columns.back();
  read_bound_element(kTop10Binding, c, n);
  if (c.top10_items == 0) drop_filter_column_ = true;
  return true;
}
bool SheetItems::Scanner::read_dynamic_filter(sv n) {
  if (out_.filter_columns.empty()) return false;
  read_bound_element(kDynamicFilterBinding, out_.filter_columns.back(), n);
  if (out_.filter_columns.back().dynamic < 0) drop_filter_column_ = true;
  return true;
}
bool SheetItems::Scanner::read_custom_filters(sv n) {
  if (out_.filter_columns.empty()) return false;
  read_bound_element(kCustomFiltersBinding, out_.filter_columns.back(), n);
  return true;
}
bool SheetItems::Scanner::read_custom_filter(sv n) {
  if (out_.filter_columns.empty()) return false;
  CustomFilterTexts texts;
  read_bound_element(kCustomFilterBinding, texts, n);
  std::string v = texts.val.value_or(std::string());
  decode_escapes(v);
  out_.filter_columns.back().custom.push_back(comparison_of_file(texts.op ? &*texts.op : nullptr, v));
  return true;
}
// A date group of a column's list; one whose grouping or date is no date's is left out.
void SheetItems::Scanner::read_date_group(const DateGroupTexts& texts, FilterColumn& c) {
  FilterDateGroup d;
  const std::optional<std::string>& grouping = texts.grouping;
  bool named = false;
  for (int32_t i = 0; grouping && i < kDateGroupingCount; ++i)
    if (*grouping == kDateGroupingNames[i]) d.grouping = DateGrouping(i), named = true;
  int32_t* const parts[] = {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second};
  static constexpr int32_t kLow[] = {1900, 1, 1, 0, 0, 0}, kHigh[] = {9999, 12, 31, 23, 59, 59};
  for (size_t i = 0; i < std::size(kDateGroupTexts); ++i)
    if (const std::optional<std::string>& a = texts.*kDateGroupTexts[i]) {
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
  for (auto text : kDateGroupTexts)
    if (const std::optional<std::string>& v = texts.*text)
      written += " " + std::string(bound_row(kDateGroupItemBinding, text).name) + "=\"" + v->substr(0, 32) + "\"";
  if (grouping)
    written += " " + std::string(bound_row(kDateGroupItemBinding, &DateGroupTexts::grouping).name) + "=\"" + grouping->substr(0, 32) + "\"";
  correct("the dateGroupItem" + written + " of the auto-filter's column " + std::to_string(c.field) + " is no date's group and is left out");
}
void SheetItems::Scanner::end_filter_column(sv) {
  if (!drop_filter_column_) return;
  out_.filter_columns.pop_back();
  drop_filter_column_ = false;
}

}  // namespace engine::files::xlsx
