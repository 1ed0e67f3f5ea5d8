// Protection, calculation, window and file settings as the XLSX parts hold them, read and written (through the
// writer's XML emitter), and the times of the document properties.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/files_internal.h"
#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/sheet_write.h"
#include "engine/xlsx/text_escape.h"
#include "engine/xlsx/write_context.h"

namespace engine::files {

namespace {

const std::string* find(const XmlAttributes& attrs, std::string_view name) {
  for (const auto& a : attrs)
    if (a.first == name) return &a.second;
  return nullptr;
}

bool truthy(const std::string* v, bool fallback) { return v ? *v == "1" || *v == "true" : fallback; }

std::string text_of(const XmlAttributes& attrs, std::string_view name) {
  const std::string* v = find(attrs, name);
  return v ? *v : std::string();
}

// A sheet's actions as the attributes of <sheetProtection> name them: the attribute says the action
// is locked; absent, it has the schema's default.
struct ActionAttribute {
  const char* name;
  SheetAction action;
  bool locked_by_default;
};
constexpr ActionAttribute kActionAttributes[] = {
  {"objects", SheetAction::EditingObject, false},
  {"scenarios", SheetAction::EditingScenario, false},
  {"formatCells", SheetAction::FormattingCell, true},
  {"formatColumns", SheetAction::FormattingColumn, true},
  {"formatRows", SheetAction::FormattingRow, true},
  {"insertColumns", SheetAction::InsertingColumn, true},
  {"insertRows", SheetAction::InsertingRow, true},
  {"insertHyperlinks", SheetAction::InsertingHyperlink, true},
  {"deleteColumns", SheetAction::DeletingColumn, true},
  {"deleteRows", SheetAction::DeletingRow, true},
  {"selectLockedCells", SheetAction::SelectingLockedCell, false},
  {"autoFilter", SheetAction::Filtering, true},
  {"sort", SheetAction::Sorting, true},
  {"pivotTables", SheetAction::UsingPivotTable, true},
  {"selectUnlockedCells", SheetAction::SelectingUnlockedCell, false},
};

// The workbook's settings that the workbook part's elements hold as attributes, each read into and
// written from its member; absent, an attribute has the default of the member's struct, which is
// the schema's.
template <class S>
struct BookFlag {
  const char* name;
  bool S::*member;
};
constexpr BookFlag<BookView> kViewFlags[] = {
  {"minimized", &BookView::minimized},
  {"showHorizontalScroll", &BookView::show_horizontal_scroll},
  {"showVerticalScroll", &BookView::show_vertical_scroll},
  {"showSheetTabs", &BookView::show_tabs},
};
constexpr BookFlag<BookOptions> kPropertyFlags[] = {
  {"filterPrivacy", &BookOptions::filter_privacy},
  {"hidePivotFieldList", &BookOptions::hide_pivot_field_list},
  {"autoCompressPictures", &BookOptions::auto_compress_pictures},
  {"checkCompatibility", &BookOptions::check_compatibility},
};
constexpr BookFlag<BookOptions> kRecoveryFlags[] = {
  {"autoRecover", &BookOptions::auto_recover},
  {"crashSave", &BookOptions::crash_save},
  {"dataExtractLoad", &BookOptions::data_extract_load},
  {"repairLoad", &BookOptions::repair_load},
};
// The words of the enumerated attributes, in the order of the bound enumeration's values.
constexpr const char* kShowObjects[] = {"all", "placeholders", "none"};
constexpr const char* kUpdateLinks[] = {"userSet", "never", "always"};

// The window's numbers: position as xsd:int, size as xsd:unsignedInt, all in twips.
struct ViewNumber {
  const char* name;
  double BookView::*member;
  double lo, hi;
};
constexpr ViewNumber kViewNumbers[] = {
  {"xWindow", &BookView::left, INT32_MIN, INT32_MAX},
  {"yWindow", &BookView::top, INT32_MIN, INT32_MAX},
  {"windowWidth", &BookView::width, 0, UINT32_MAX},
  {"windowHeight", &BookView::height, 0, UINT32_MAX},
};

template <class S, size_t N>
void read_flags(const XmlAttributes& attrs, const BookFlag<S> (&flags)[N], S& out) {
  const S fallback{};
  for (const BookFlag<S>& f : flags) out.*f.member = truthy(find(attrs, f.name), fallback.*f.member);
}

template <size_t N>
int32_t word_of(const XmlAttributes& attrs, std::string_view name, const char* const (&words)[N]) {
  if (const std::string* v = find(attrs, name))
    for (size_t i = 0; i < N; ++i)
      if (*v == words[i]) return int32_t(i);
  return 0;
}

// A value read otherwise than written, as a load warning names it after its element.
void correct(std::vector<std::string>* corrected, std::string_view name, const std::string& value, const std::string& rule,
             const std::string& used) {
  if (corrected) xlsx::note_corrected(*corrected, "", name, value, rule, used);
}

// A whole number as strtod reads it (the fallback for no number), moved into [lo, hi] and cut to a
// whole one; a value that is no whole number within them is named.
double number_in(const XmlAttributes& attrs, std::string_view name, double lo, double hi, double fallback,
                 std::vector<std::string>* corrected) {
  const std::string* v = find(attrs, name);
  if (!v) return fallback;
  char* end = nullptr;
  const double d = std::strtod(v->c_str(), &end);
  const double read = end == v->c_str() || !(d == d) ? fallback : std::floor(std::clamp(d, lo, hi));
  if (!xlsx::checked_integer(*v, int64_t(lo), int64_t(hi)))
    correct(corrected, name, *v, "a whole number from " + number_to_text(lo) + " to " + number_to_text(hi), number_to_text(read));
  return read;
}

}  // namespace

// The digest's attributes, named with a prefix ("" for a sheet, "workbook" for the workbook).
void read_digest(const XmlAttributes& attrs, const std::string& prefix, PasswordDigest& out) {
  auto named = [&](const char* name) {
    std::string n = prefix.empty() ? std::string(name) : prefix + ascii_upper(name[0]) + (name + 1);
    return text_of(attrs, n);
  };
  out.set_file_form(named("password"), named("algorithmName"), named("hashValue"), named("saltValue"), named("spinCount"));
}

void read_sheet_protection(const XmlAttributes& attrs, SheetProtection& out) {
  out = SheetProtection();
  // `sheet` locks the contents of the locked cells; a sheet whose objects or scenarios alone are
  // locked is protected with its contents left editable.
  const bool contents = truthy(find(attrs, "sheet"), false);
  const bool objects = truthy(find(attrs, "objects"), false), scenarios = truthy(find(attrs, "scenarios"), false);
  out.on = contents || objects || scenarios;
  for (const ActionAttribute& a : kActionAttributes) out.allow(a.action, !truthy(find(attrs, a.name), a.locked_by_default));
  out.allow(SheetAction::EditingContent, !contents);
  out.type = !out.on                ? kProtectNone
             : objects && scenarios ? kProtectAll
             : contents             ? kProtectContents
             : objects              ? kProtectObjects
                                    : kProtectScenarios;
  read_digest(attrs, "", out.password);
}

void read_workbook_protection(const XmlAttributes& attrs, WorkbookProtection& out) {
  out = WorkbookProtection();
  out.structure = truthy(find(attrs, "lockStructure"), false);
  out.windows = truthy(find(attrs, "lockWindows"), false);
  out.type = out.structure && out.windows ? kProtectAll
             : out.structure              ? kProtectStructure
             : out.windows                ? kProtectWindows
                                          : kProtectNone;
  read_digest(attrs, "workbook", out.password);
}

void read_file_sharing(const XmlAttributes& attrs, FileSharing& out) {
  out = FileSharing();
  out.read_only_recommended = truthy(find(attrs, "readOnlyRecommended"), false);
  out.user_name = text_of(attrs, "userName");
  xlsx::decode_escapes(out.user_name);
  out.password.set_file_form(text_of(attrs, "reservationPassword"), text_of(attrs, "algorithmName"),
                             text_of(attrs, "hashValue"), text_of(attrs, "saltValue"), text_of(attrs, "spinCount"));
}

void read_calc_settings(const XmlAttributes& attrs, CalcSettings& out, std::vector<std::string>* corrected) {
  out = CalcSettings();
  const std::string mode = text_of(attrs, "calcMode");
  out.mode = mode == "manual" ? CalcMode::Manual : mode == "autoNoTable" ? CalcMode::AutomaticExceptTable
                                                                         : CalcMode::Automatic;
  out.iterate = truthy(find(attrs, "iterate"), false);
  out.full_calc_on_load = truthy(find(attrs, "fullCalcOnLoad"), false);
  out.calc_on_save = truthy(find(attrs, "calcOnSave"), true);
  out.force_full_calc = truthy(find(attrs, "forceFullCalc"), false);
  out.full_precision = truthy(find(attrs, "fullPrecision"), true);
  // The counts as strtol reads them (its leading number), named unless written whole.
  if (const std::string* n = find(attrs, "iterateCount")) {
    long v = std::strtol(n->c_str(), nullptr, 10);
    if (v >= 1 && v <= 32767) out.iterate_count = int32_t(v);
    if (!xlsx::checked_integer(*n, 1, 32767))
      correct(corrected, "iterateCount", *n, "a whole number from 1 to 32767", std::to_string(out.iterate_count));
  }
  if (const std::string* d = find(attrs, "iterateDelta")) {
    // A decimal number (strtod would also read hexadecimal, "inf" and "nan").
    const bool decimal = !d->empty() && d->find_first_not_of("0123456789+-.eE \t\r\n") == std::string::npos;
    char* end = nullptr;
    double v = std::strtod(d->c_str(), &end);
    if (decimal && end != d->c_str() && v >= 0 && v < 1e300)
      out.iterate_delta = v;
    else
      correct(corrected, "iterateDelta", *d, "a number of 0 or more, below 1e300", "0.001");
  }
  out.calc_id = text_of(attrs, "calcId");
  out.concurrent_calc = truthy(find(attrs, "concurrentCalc"), true);
  if (const std::string* n = find(attrs, "concurrentManualCount")) {
    long v = std::strtol(n->c_str(), nullptr, 10);
    if (v >= 1 && v <= 1024) out.concurrent_manual_count = int32_t(v);
    if (!xlsx::checked_integer(*n, 1, 1024))
      correct(corrected, "concurrentManualCount", *n, "a whole number from 1 to 1024",
              out.concurrent_manual_count ? std::to_string(out.concurrent_manual_count) : "none");
  }
}

void read_book_settings(const BookParts& parts, BookView& view, BookOptions& options, std::vector<std::string>* corrected) {
  view = BookView();
  options = BookOptions();
  read_flags(parts.view, kViewFlags, view);
  for (const ViewNumber& n : kViewNumbers)
    view.*n.member = number_in(parts.view, n.name, n.lo, n.hi, view.*n.member, corrected);
  view.tab_ratio = int32_t(number_in(parts.view, "tabRatio", 0, 1000, view.tab_ratio, corrected));
  view.first_sheet = int32_t(number_in(parts.view, "firstSheet", 0, INT32_MAX, 0, corrected));
  const std::string visibility = text_of(parts.view, "visibility");
  view.hidden = visibility == "hidden" || visibility == "veryHidden";
  read_flags(parts.properties, kPropertyFlags, options);
  options.show_objects = word_of(parts.properties, "showObjects", kShowObjects);
  options.update_links = word_of(parts.properties, "updateLinks", kUpdateLinks);
  read_flags(parts.recovery, kRecoveryFlags, options);
  options.build_version = text_of(parts.version, "rupBuild");
  options.app_name = text_of(parts.version, "appName");
  options.last_edited = text_of(parts.version, "lastEdited");
  options.lowest_edited = text_of(parts.version, "lowestEdited");
  options.version_code_name = text_of(parts.version, "codeName");
  if (parts.smart_tags)
    options.smart_tag_settings = xlsx::declared_attributes(*xlsx::surveyed(xlsx::kWorkbookSurvey, "smartTagPr"), *parts.smart_tags);
  if (parts.web_publishing)
    options.web_publishing = xlsx::declared_attributes(*xlsx::surveyed(xlsx::kWorkbookSurvey, "webPublishing"), *parts.web_publishing);
  options.conformance = parts.conformance;
  // A theme version is a whole number; another text is read as none.
  const std::string theme_version = text_of(parts.properties, "defaultThemeVersion");
  if (!theme_version.empty() && theme_version.size() <= 10 &&
      std::all_of(theme_version.begin(), theme_version.end(), [](char c) { return c >= '0' && c <= '9'; }))
    options.default_theme_version = theme_version;
}

namespace xlsx {

namespace {

void write_digest(XmlWriter& out, const std::string& prefix, const PasswordDigest& d, const char* item) {
  const auto attr = [&](const char* n, const std::string& v) {
    if (v.empty()) return;
    const std::string name = prefix.empty() ? std::string(n) : prefix + ascii_upper(n[0]) + (n + 1);
    out.attr(name, v, item);
  };
  attr("password", d.legacy);
  attr("algorithmName", d.algorithm == "?" ? std::string() : d.algorithm);
  attr("hashValue", d.hash_value);
  attr("saltValue", d.salt_value);
  attr("spinCount", d.spin_count);
}

template <class S, size_t N>
void write_flags(XmlWriter& out, const BookFlag<S> (&flags)[N], const S& value) {
  const S fallback{};
  for (const BookFlag<S>& f : flags)
    if (value.*f.member != fallback.*f.member) out.bool_attr(f.name, value.*f.member);
}

template <size_t N>
void write_word(XmlWriter& out, std::string_view name, const char* const (&words)[N], int32_t value) {
  if (value > 0 && size_t(value) < N) out.attr(name, words[value]);
}

template <class S, size_t N>
bool any_set(const BookFlag<S> (&flags)[N], const S& value) {
  const S fallback{};
  for (const BookFlag<S>& f : flags)
    if (value.*f.member != fallback.*f.member) return true;
  return false;
}

}  // namespace

void write_file_version(XmlWriter& out, const BookOptions& o) {
  const std::pair<const char*, const std::string*> parts[] = {
    {"appName", &o.app_name}, {"lastEdited", &o.last_edited}, {"lowestEdited", &o.lowest_edited}, {"rupBuild", &o.build_version}, {"codeName", &o.version_code_name}};
  if (std::all_of(std::begin(parts), std::end(parts), [](const auto& p) { return p.second->empty(); })) return;
  out.start("fileVersion");
  for (const auto& [name, value] : parts)
    if (!value->empty()) out.attr(name, *value, "the file version of the workbook");
  out.end();
}

void write_declared(XmlWriter& out, const char* element,
                    const std::optional<std::vector<std::pair<std::string, std::string>>>& attrs) {
  if (!attrs) return;
  out.start(element);
  for (const auto& [name, value] : *attrs) out.attr(name, value, std::string("the settings of ") + element);
  out.end();
}

void write_book_properties(XmlWriter& out, const BookOptions& o, bool date1904, bool refresh_all_connections) {
  out.start("workbookPr");
  if (date1904) out.attr("date1904", "1");
  if (refresh_all_connections) out.attr("refreshAllConnections", "1");
  write_word(out, "showObjects", kShowObjects, o.show_objects);
  write_word(out, "updateLinks", kUpdateLinks, o.update_links);
  write_flags(out, kPropertyFlags, o);
  out.attr("defaultThemeVersion", o.default_theme_version.empty() ? std::string("124226") : o.default_theme_version).end();
}

void write_book_view(XmlWriter& out, const BookView& v, size_t active_sheet, size_t sheet_count) {
  out.start("bookViews").start("workbookView");
  if (v.hidden) out.attr("visibility", "hidden");
  write_flags(out, kViewFlags, v);
  for (const ViewNumber& n : kViewNumbers) out.int_attr(n.name, int64_t(std::llround(std::clamp(v.*n.member, n.lo, n.hi))));
  if (v.tab_ratio != BookView().tab_ratio) out.int_attr("tabRatio", v.tab_ratio);
  const size_t first = std::min(size_t(std::max(v.first_sheet, 0)), sheet_count ? sheet_count - 1 : 0);
  if (first != 0) out.int_attr("firstSheet", int64_t(first));
  if (active_sheet != 0) out.int_attr("activeTab", int64_t(active_sheet));
  out.end().end();
}

void write_file_recovery(XmlWriter& out, const BookOptions& o) {
  if (!any_set(kRecoveryFlags, o)) return;
  out.start("fileRecoveryPr");
  write_flags(out, kRecoveryFlags, o);
  out.end();
}

void write_sheet_protection(XmlWriter& out, const SheetProtection& p) {
  // A sheet without protection keeps the actions a file allows it (for when it is protected).
  const bool actions_set = std::any_of(std::begin(kActionAttributes), std::end(kActionAttributes), [&](const ActionAttribute& a) {
    return p.allows(a.action) != SheetProtection().allows(a.action);
  });
  if (!p.on && !p.password.holds_parts() && !actions_set) return;
  out.start("sheetProtection");
  write_digest(out, "", p.password, "the password digest of a sheet");
  if (p.on && !p.allows(SheetAction::EditingContent)) out.attr("sheet", "1");
  for (const ActionAttribute& a : kActionAttributes) {
    // The locks of objects and scenarios protect a sheet (protect() sets them); one without
    // protection writes none.
    if (!p.on && (a.action == SheetAction::EditingObject || a.action == SheetAction::EditingScenario)) continue;
    const bool locked = !p.allows(a.action);
    if (locked != a.locked_by_default) out.attr(a.name, locked ? "1" : "0");
  }
  out.end();
}

void write_protected_ranges(XmlWriter& out, const Worksheet& ws) {
  if (ws.protected_ranges().empty()) return;
  out.start("protectedRanges");
  for (const auto& r : ws.protected_ranges()) {
    out.start("protectedRange").attr("sqref", areas_text(r->areas));
    naming([&] { return sheet_item(ws, "the name of a protected range"); }, [&] { out.attr("name", r->name, ""); });
    write_digest(out, "", r->password, "the password digest of a protected range");
    if (!r->security_descriptor.empty())
      out.attr("securityDescriptor", r->security_descriptor, sheet_item(ws, "the security descriptor of the protected range \"" + r->name + "\""));
    for (const std::string& d : r->security_descriptors)
      out.start("securityDescriptor").text(d, Text::Refused, sheet_item(ws, "the security descriptor of the protected range \"" + r->name + "\"")).end();
    out.end();
  }
  out.end();
}

void write_workbook_protection(XmlWriter& out, const WorkbookProtection& p) {
  if (!p.structure && !p.windows && !p.password.is_set()) return;
  out.start("workbookProtection");
  write_digest(out, "workbook", p.password, "the password digest of the workbook");
  if (p.structure) out.attr("lockStructure", "1");
  if (p.windows) out.attr("lockWindows", "1");
  out.end();
}

// fileSharing names the older form's verifier reservationPassword; the hash has the usual names.
void write_file_sharing(XmlWriter& out, const FileSharing& f) {
  if (!f.is_set()) return;
  out.start("fileSharing");
  if (f.read_only_recommended) out.attr("readOnlyRecommended", "1");
  if (!f.user_name.empty()) out.xattr("userName", f.user_name, "the user name of the workbook's write protection");
  if (!f.password.legacy.empty()) out.attr("reservationPassword", f.password.legacy, "the write protection's password digest");
  PasswordDigest hash = f.password;
  hash.legacy.clear();
  write_digest(out, "", hash, "the write protection's password digest");
  out.end();
}

void write_calc_settings(XmlWriter& out, const CalcSettings& c) {
  // A workbook that never had one takes the writer's.
  const std::string id = c.calc_id.empty() ? std::string("124519") : c.calc_id;
  if (!CalcSettings::is_calc_id(id))
    throw_argument("The calculation id \"" + id + "\" is not a number");
  out.start("calcPr").attr("calcId", id);
  if (c.mode == CalcMode::Manual) out.attr("calcMode", "manual");
  if (c.mode == CalcMode::AutomaticExceptTable) out.attr("calcMode", "autoNoTable");
  if (c.full_calc_on_load) out.attr("fullCalcOnLoad", "1");
  if (!c.calc_on_save) out.attr("calcOnSave", "0");
  if (c.force_full_calc) out.attr("forceFullCalc", "1");
  if (!c.full_precision) out.attr("fullPrecision", "0");
  if (c.iterate) out.attr("iterate", "1");
  if (c.iterate_count != 100) out.int_attr("iterateCount", c.iterate_count);
  // Written at its default too: programs differ on the default of a file that leaves it out.
  out.double_attr("iterateDelta", c.iterate_delta);
  if (!c.concurrent_calc) out.attr("concurrentCalc", "0");
  if (c.concurrent_manual_count > 0) out.int_attr("concurrentManualCount", c.concurrent_manual_count);
  out.end();
}

}  // namespace xlsx

bool parse_w3cdtf(std::string_view text, int64_t& seconds) {
  int y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0;
  std::string t(text.substr(0, 64));
  int used = 0;
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
  size_t at = size_t(used);
  int offset = 0;
  if (at < t.size() && t[at] == 'T') {
    int more = 0;
    if (std::sscanf(t.c_str() + at + 1, "%2d:%2d%n", &h, &mi, &more) != 2) return false;
    at += 1 + size_t(more);
    if (at < t.size() && t[at] == ':') {
      if (std::sscanf(t.c_str() + at + 1, "%2d%n", &s, &more) != 1) return false;
      at += 1 + size_t(more);
    }
    if (at < t.size() && t[at] == '.')
      for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9';) ++at;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
      int oh = 0, om = 0;
      if (std::sscanf(t.c_str() + at + 1, "%2d:%2d", &oh, &om) != 2) return false;
      offset = (oh * 60 + om) * 60 * (t[at] == '-' ? -1 : 1);
    }
  }
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  // Days from the civil date (proleptic Gregorian).
  const int yy = y - (mo <= 2);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const unsigned yoe = unsigned(yy - era * 400);
  const unsigned doy = unsigned((153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t(era) * 146097 + int64_t(doe) - 719468;
  seconds = days * 86400 + h * 3600 + mi * 60 + s - offset;
  return true;
}

std::string w3cdtf(int64_t seconds) {
  std::time_t t = std::time_t(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace engine::files
