// Protection and calculation settings as the XLSX parts hold them, read and written (through the
// writer's XML emitter), and the times of the document properties.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/errors.h"
#include "engine/files_internal.h"
#include "engine/xlsx/write_context.h"
#include "engine/xlsx/write_sheet.h"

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

}  // namespace

// The digest's attributes, named with a prefix ("" for a sheet, "workbook" for the workbook).
void read_digest(const XmlAttributes& attrs, const std::string& prefix, PasswordDigest& out) {
  auto named = [&](const char* name) {
    std::string n = prefix.empty() ? std::string(name) : prefix + char(std::toupper(static_cast<unsigned char>(name[0]))) + (name + 1);
    return text_of(attrs, n);
  };
  out.set_file_form(named("password"), named("algorithmName"), named("hashValue"), named("saltValue"), named("spinCount"));
}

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

namespace xlsx {

namespace {

void write_digest(XmlWriter& out, const std::string& prefix, const PasswordDigest& d, const char* item) {
  const auto attr = [&](const char* n, const std::string& v) {
    if (v.empty()) return;
    const std::string name = prefix.empty() ? std::string(n) : prefix + char(std::toupper(static_cast<unsigned char>(n[0]))) + (n + 1);
    out.attr(name, v, item);
  };
  attr("password", d.legacy);
  attr("algorithmName", d.algorithm == "?" ? std::string() : d.algorithm);
  attr("hashValue", d.hash_value);
  attr("saltValue", d.salt_value);
  attr("spinCount", d.spin_count);
}

}  // namespace

void write_sheet_protection(XmlWriter& out, const SheetProtection& p) {
  if (!p.on && !p.password.is_set()) return;
  out.start("sheetProtection");
  write_digest(out, "", p.password, "the password digest of a sheet");
  if (p.on) out.attr("sheet", "1");
  for (const ActionAttribute& a : kActionAttributes) {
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

void write_calc_settings(XmlWriter& out, const CalcSettings& c) {
  // A workbook that never had one takes the writer's.
  const std::string id = c.calc_id.empty() ? std::string("124519") : c.calc_id;
  if (id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos || std::strtoull(id.c_str(), nullptr, 10) > UINT32_MAX)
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
  if (c.iterate_delta != 0.001) out.double_attr("iterateDelta", c.iterate_delta);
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
