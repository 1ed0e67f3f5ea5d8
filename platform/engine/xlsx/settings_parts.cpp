// Protection and calculation settings as the XLSX parts write them, and the times of the document
// properties.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/files_internal.h"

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

std::string escaped(const std::string& v) {
  std::string out;
  for (char ch : v) {
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '"') out += "&quot;";
    else out += ch;
  }
  return out;
}

void attribute(std::string& out, const char* name, const std::string& value) {
  if (value.empty()) return;
  out += ' ';
  out += name;
  out += "=\"" + escaped(value) + '"';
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

// The digest's attributes, named with a prefix ("" for a sheet, "workbook" for the workbook).
void read_digest(const XmlAttributes& attrs, const std::string& prefix, PasswordDigest& out) {
  auto named = [&](const char* name) {
    std::string n = prefix.empty() ? std::string(name) : prefix + char(std::toupper(static_cast<unsigned char>(name[0]))) + (name + 1);
    return text_of(attrs, n);
  };
  out.set_file_form(named("password"), named("algorithmName"), named("hashValue"), named("saltValue"), named("spinCount"));
}

void write_digest(std::string& out, const std::string& prefix, const PasswordDigest& d) {
  auto name = [&](const char* n) {
    return prefix.empty() ? std::string(n) : prefix + char(std::toupper(static_cast<unsigned char>(n[0]))) + (n + 1);
  };
  attribute(out, name("password").c_str(), d.legacy);
  attribute(out, name("algorithmName").c_str(), d.algorithm == "?" ? std::string() : d.algorithm);
  attribute(out, name("hashValue").c_str(), d.hash_value);
  attribute(out, name("saltValue").c_str(), d.salt_value);
  attribute(out, name("spinCount").c_str(), d.spin_count);
}

}  // namespace

void read_sheet_protection(const XmlAttributes& attrs, SheetProtection& out) {
  out = SheetProtection();
  out.on = truthy(find(attrs, "sheet"), false);
  for (const ActionAttribute& a : kActionAttributes) out.allow(a.action, !truthy(find(attrs, a.name), a.locked_by_default));
  out.allow(SheetAction::EditingContent, !out.on);
  out.type = !out.on ? kProtectNone
             : !out.allows(SheetAction::EditingObject) && !out.allows(SheetAction::EditingScenario) ? kProtectAll
                                                                                                     : kProtectContents;
  read_digest(attrs, "", out.password);
}

std::string sheet_protection_xml(const SheetProtection& p) {
  if (!p.on && !p.password.is_set()) return {};
  std::string out = "<sheetProtection";
  write_digest(out, "", p.password);
  if (p.on) out += " sheet=\"1\"";
  for (const ActionAttribute& a : kActionAttributes) {
    const bool locked = !p.allows(a.action);
    if (locked != a.locked_by_default) attribute(out, a.name, locked ? "1" : "0");
  }
  return out + "/>";
}

void read_workbook_protection(const XmlAttributes& attrs, WorkbookProtection& out) {
  out = WorkbookProtection();
  out.structure = truthy(find(attrs, "lockStructure"), false);
  out.windows = truthy(find(attrs, "lockWindows"), false);
  out.type = out.structure && out.windows ? kProtectAll
             : out.structure             ? kProtectStructure
             : out.windows               ? kProtectWindows
                                         : kProtectNone;
  read_digest(attrs, "workbook", out.password);
}

std::string workbook_protection_xml(const WorkbookProtection& p) {
  if (!p.structure && !p.windows && !p.password.is_set()) return {};
  std::string out = "<workbookProtection";
  write_digest(out, "workbook", p.password);
  if (p.structure) out += " lockStructure=\"1\"";
  if (p.windows) out += " lockWindows=\"1\"";
  return out + "/>";
}

void read_calc_settings(const XmlAttributes& attrs, CalcSettings& out) {
  out = CalcSettings();
  const std::string mode = text_of(attrs, "calcMode");
  out.mode = mode == "manual" ? CalcMode::Manual : mode == "autoNoTable" ? CalcMode::AutomaticExceptTable : CalcMode::Automatic;
  out.iterate = truthy(find(attrs, "iterate"), false);
  out.full_calc_on_load = truthy(find(attrs, "fullCalcOnLoad"), false);
  out.calc_on_save = truthy(find(attrs, "calcOnSave"), true);
  out.force_full_calc = truthy(find(attrs, "forceFullCalc"), false);
  out.full_precision = truthy(find(attrs, "fullPrecision"), true);
  if (const std::string* n = find(attrs, "iterateCount")) {
    long v = std::strtol(n->c_str(), nullptr, 10);
    if (v >= 1 && v <= 32767) out.iterate_count = int32_t(v);
  }
  if (const std::string* d = find(attrs, "iterateDelta")) {
    char* end = nullptr;
    double v = std::strtod(d->c_str(), &end);
    if (end != d->c_str() && v >= 0 && v < 1e300) out.iterate_delta = v;
  }
  out.calc_id = text_of(attrs, "calcId");
}

std::string calc_settings_xml(const CalcSettings& c) {
  std::string out = "<calcPr";
  // A workbook that never had one takes the writer's.
  attribute(out, "calcId", c.calc_id.empty() ? std::string("124519") : c.calc_id);
  if (c.mode == CalcMode::Manual) out += " calcMode=\"manual\"";
  if (c.mode == CalcMode::AutomaticExceptTable) out += " calcMode=\"autoNoTable\"";
  if (c.full_calc_on_load) out += " fullCalcOnLoad=\"1\"";
  if (!c.calc_on_save) out += " calcOnSave=\"0\"";
  if (c.force_full_calc) out += " forceFullCalc=\"1\"";
  if (!c.full_precision) out += " fullPrecision=\"0\"";
  if (c.iterate) out += " iterate=\"1\"";
  if (c.iterate_count != 100) out += " iterateCount=\"" + std::to_string(c.iterate_count) + "\"";
  if (c.iterate_delta != 0.001) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", c.iterate_delta);
    out += std::string(" iterateDelta=\"") + buf + "\"";
  }
  return out + "/>";
}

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
