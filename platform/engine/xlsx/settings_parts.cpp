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
#include "engine/datetime.h"
#include "engine/errors.h"
#include "engine/file_formats.h"
#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/settings_parts.h"
#include "engine/xlsx/sheet_write.h"
#include "engine/xlsx/text_escape.h"
#include "engine/xlsx/w3cdtf.h"
#include "engine/xlsx/write_context.h"

namespace engine::files {

namespace {

// Returns a pointer into `attrs`, so it holds only while the list is unchanged. Null means the
// attribute is absent, which callers tell apart from an empty value; of two entries with one name
// the first wins.
const std::string* find(const XmlAttributes& attrs, std::string_view name) {
  for (const auto& a : attrs)
    if (a.first == name) return &a.second;
  return nullptr;
}

// The fallback serves an absent attribute only. One that is present with any text but "1" or
// "true" reads as false, even where the fallback is true.
bool truthy(const std::string* v, bool fallback) { return v ? *v == "1" || *v == "true" : fallback; }

// Absent and empty come out the same here, which suits the digest parts and names that treat an
// empty text as not given.
std::string text_of(const XmlAttributes& attrs, std::string_view name) {
  const std::string* v = find(attrs, name);
  return v ? *v : std::string();
}

// A sheet's actions as the attributes of <sheetProtection> name them: the attribute says the action
// is locked; absent, it has the default the schema declares.
struct ActionAttribute {
  const char* name;
  SheetAction action;
  bool locked_by_default;
  constexpr ActionAttribute(const char* name, SheetAction action)
      : name(name), action(action), locked_by_default(declared_lock(name)) {}
  // Takes the default from the schema table while compiling, so the reader and the writer judge an
  // absent attribute by one and the same value.
  static constexpr bool declared_lock(std::string_view name) {
    return xlsx::declared_default(xlsx::schema_attributes("worksheet", "sheetProtection"), name) == "true";
  }
};
// Read and written from this one table, in this order. EditingContent has no row, because its
// attribute `sheet` also decides whether the sheet is protected and is handled apart.
constexpr ActionAttribute kActionAttributes[] = {
  {"objects", SheetAction::EditingObject},
  {"scenarios", SheetAction::EditingScenario},
  {"formatCells", SheetAction::FormattingCell},
  {"formatColumns", SheetAction::FormattingColumn},
  {"formatRows", SheetAction::FormattingRow},
  {"insertColumns", SheetAction::InsertingColumn},
  {"insertRows", SheetAction::InsertingRow},
  {"insertHyperlinks", SheetAction::InsertingHyperlink},
  {"deleteColumns", SheetAction::DeletingColumn},
  {"deleteRows", SheetAction::DeletingRow},
  {"selectLockedCells", SheetAction::SelectingLockedCell},
  {"autoFilter", SheetAction::Filtering},
  {"sort", SheetAction::Sorting},
  {"pivotTables", SheetAction::UsingPivotTable},
  {"selectUnlockedCells", SheetAction::SelectingUnlockedCell},
};

// A value read otherwise than written, as a load warning names it after its element.
void correct(std::vector<std::string>* corrected, std::string_view name, const std::string& value, const std::string& rule,
             const std::string& used) {
  if (corrected) xlsx::note_corrected(*corrected, "", name, value, rule, used);
}

// The notes of the generic reader, as `correct` names them.
struct Corrections final : xlsx::BoundNotes {
  explicit Corrections(std::vector<std::string>* corrected) : corrected_(corrected) {}
  void corrected(std::string_view name, std::string_view value, const std::string& rule, const std::string& used) override {
    correct(corrected_, name, std::string(value), rule, used);
  }
  std::vector<std::string>* corrected_;
};

// The attributes as the generic reader looks them up.
auto in(const XmlAttributes& attrs) {
  // The lookup holds `attrs` by reference, so it must not outlive the list it was made from.
  return [&attrs](std::string_view name) { return find(attrs, name); };
}

}  // namespace

// The digest's attributes, named with a prefix ("" for a sheet, "workbook" for the workbook).
void read_digest(const XmlAttributes& attrs, const std::string& prefix, PasswordDigest& out) {
  // With a prefix the attribute's first letter is raised: "workbook" and "hashValue" give
  // "workbookHashValue". Without one the name stands as it is.
  auto named = [&](const char* name) {
    std::string n = prefix.empty() ? std::string(name) : prefix + ascii_upper(name[0]) + (name + 1);
    return text_of(attrs, n);
  };
  out.set_file_form(named("password"), named("algorithmName"), named("hashValue"), named("saltValue"), named("spinCount"));
}

void read_sheet_protection(const XmlAttributes& attrs, SheetProtection& out) {
  // Starts from a fresh value, so nothing of an earlier read stays where the element leaves an
  // attribute out.
  out = SheetProtection();
  // `sheet` locks the contents of the locked cells; a sheet whose objects or scenarios alone are
  // locked is protected with its contents left editable.
  const bool contents = truthy(find(attrs, "sheet"), false);
  const bool objects = truthy(find(attrs, "objects"), false), scenarios = truthy(find(attrs, "scenarios"), false);
  out.on = contents || objects || scenarios;
  // The attribute states a lock and `allow` takes a permission, hence the negation:
  // formatCells="0" allows formatting cells, and an absent one follows the schema's default.
  for (const ActionAttribute& a : kActionAttributes) out.allow(a.action, !truthy(find(attrs, a.name), a.locked_by_default));
  out.allow(SheetAction::EditingContent, !contents);
  // The first match wins. Objects and scenarios locked together give kProtectAll whatever `sheet`
  // says; `sheet` with objects alone gives kProtectContents, and the lock on objects is then found
  // only in the actions set above.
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
  // The type is derived from the two flags, so it agrees with them after a read: both locks give
  // kProtectAll, neither gives kProtectNone even when a password digest is present.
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
  // Decoded in place before anything else uses the name. The digest's texts below are handed on as
  // they stand.
  xlsx::decode_escapes(out.user_name);
  // `read_digest` does not fit here: the older verifier has a name of its own, while the other
  // four parts have their names without a prefix.
  out.password.set_file_form(text_of(attrs, "reservationPassword"), text_of(attrs, "algorithmName"),
                             text_of(attrs, "hashValue"), text_of(attrs, "saltValue"), text_of(attrs, "spinCount"));
}

void read_calc_settings(const XmlAttributes& attrs, CalcSettings& out, std::vector<std::string>* corrected) {
  out = CalcSettings();
  Corrections notes(corrected);
  // The binding drives the read: it looks each attribute up through `in` and reports through
  // `notes`, and the functions in `xlsx::bound` below take the values that need more than a plain
  // conversion.
  xlsx::read_bound(xlsx::kCalcPrBinding, in(attrs), out, notes);
}

namespace xlsx::bound {

// A theme version is a whole number; another text is read as none.
void read_theme_version(BookProperties& o, const BoundSpec&, const std::string* text, BoundNotes&) {
  // Only digits, at most ten of them, are accepted, and they are kept as text, so leading zeros
  // survive. An absent or refused text leaves the field as it was, and no note is made.
  if (text && !text->empty() && text->size() <= 10 && std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
    o.default_theme_version = *text;
}

// The active tab as a whole number, its range checked as the sheets are made.
void read_active_tab(BookWindow& v, const BoundSpec& b, const std::string* text, BoundNotes&) {
  // An absent attribute goes through the same conversion with the binding's fallback text. The
  // bounds passed fit the int32_t field.
  v.active_tab = integer_in(text ? sv(*text) : b.fallback, -1, INT32_MAX);
}

// A decimal number (strtod would also read hexadecimal, "inf" and "nan").
void read_iterate_delta(CalcSettings& c, const BoundSpec& b, const std::string* d, BoundNotes& notes) {
  // Absence is no correction: the settings keep the value they were created with and nothing is
  // noted.
  if (!d) return;
  // The character filter keeps out "0x10", "inf" and "nan", which strtod would accept. It does not
  // prove that there is a number: "-" passes it, and is caught below because strtod then leaves
  // `end` at the start.
  const bool decimal = !d->empty() && d->find_first_not_of("0123456789+-.eE \t\r\n") == std::string::npos;
  char* end = nullptr;
  double v = std::strtod(d->c_str(), &end);
  // The upper bound also refuses overflow: "1e999" becomes infinity and fails it. A refused text
  // leaves the field untouched while the note names the binding's fallback as the value used, so
  // the field's initial value has to agree with that fallback.
  if (decimal && end != d->c_str() && v >= 0 && v < 1e300)
    c.iterate_delta = v;
  else
    notes.corrected(b.name, *d, "a number of 0 or more, below 1e300", std::string(b.fallback));
}

// An id its type takes in another form (blanks around it, a sign) is read as its number.
void read_calc_id(CalcSettings& c, const BoundSpec&, const std::string* text, BoundNotes&) {
  c.calc_id = text ? *text : std::string();
  // The text as given is kept if it already is a valid id, and is replaced only when its plain
  // form is valid and it is not. If neither is, the odd text stays, and `write_calc_settings`
  // throws on it unless it is empty.
  if (const std::string plain = survey_typed_value("uint", c.calc_id); !CalcSettings::is_calc_id(c.calc_id) && CalcSettings::is_calc_id(plain))
    c.calc_id = plain;
}

void read_manual_count(CalcSettings& c, const BoundSpec& b, const std::string* n, BoundNotes& notes) {
  if (!n) return;
  // strtol reads the leading number and stops at the first other character, so a count can be
  // taken from a text that is not a clean number. A value too large for long is held at its limit
  // and fails the range test.
  long v = std::strtol(n->c_str(), nullptr, 10);
  if (v >= 1 && v <= 1024) c.concurrent_manual_count = int32_t(v);
  // Judges the whole text separately from the value taken above, so the note can name the count
  // that was kept. A count of 0 stands for none, here and in `write_manual_count`.
  if (!checked_integer(*n, 1, 1024))
    notes.corrected(b.name, *n, "a whole number from 1 to 1024", c.concurrent_manual_count ? std::to_string(c.concurrent_manual_count) : "none");
}

}  // namespace xlsx::bound

namespace xlsx {

namespace {

// A workbook that never had a calculation id takes the writer's.
std::string written_calc_id(const CalcSettings& c) { return c.calc_id.empty() ? std::string("124519") : c.calc_id; }

void write_digest(XmlWriter& out, const std::string& prefix, const PasswordDigest& d, const char* item) {
  const auto attr = [&](const char* n, const std::string& v) {
    // Empty parts are left out, so a digest without any adds no attributes to the element its
    // caller has opened.
    if (v.empty()) return;
    // Builds names by the same rule as `read_digest`; the two must change together or a written
    // digest will not be found again.
    const std::string name = prefix.empty() ? std::string(n) : prefix + ascii_upper(n[0]) + (n + 1);
    out.attr(name, v, item);
  };
  attr("password", d.legacy);
  // An algorithm held as "?" is not written, though the hash, salt and spin count beside it still
  // are.
  attr("algorithmName", d.algorithm == "?" ? std::string() : d.algorithm);
  attr("hashValue", d.hash_value);
  attr("saltValue", d.salt_value);
  attr("spinCount", d.spin_count);
}

}  // namespace

void write_file_version(XmlWriter& out, const BookOptions& o) {
  if (!bound_set(kFileVersionBinding, o)) return;
  out.start("fileVersion");
  write_bound(out, kFileVersionBinding, o, "the file version of the workbook");
  out.end();
}

void write_declared(XmlWriter& out, const char* element,
                    const std::optional<std::vector<std::pair<std::string, std::string>>>& attrs) {
  // No list writes no element; a list that is present but empty still writes the element, without
  // attributes.
  if (!attrs) return;
  out.start(element);
  for (const auto& [name, value] : *attrs) out.attr(name, value, std::string("the settings of ") + element);
  out.end();
}

void write_book_properties(XmlWriter& out, const BookOptions& o, bool date1904, bool refresh_all_connections) {
  BookProperties p;
  // Assigns only the BookOptions part of `p`. The two flags BookProperties adds are not in `o` and
  // have to be set on their own before the binding reads them.
  static_cast<BookOptions&>(p) = o;
  p.date1904 = date1904, p.refresh_all_connections = refresh_all_connections;
  out.start("workbookPr");
  write_bound(out, kWorkbookPrBinding, p);
  out.end();
}

void write_book_view(XmlWriter& out, const BookView& v, size_t active_sheet, size_t sheet_count) {
  BookWindow w;
  static_cast<BookView&>(w) = v;
  w.active_tab = int32_t(active_sheet);
  out.start("bookViews").start("workbookView");
  // The sheet count travels as context because the window does not hold it; `write_first_sheet`
  // needs it to keep the first tab in range.
  write_bound(out, kWorkbookViewBinding, w, bound::BookViewWritten{sheet_count});
  out.end().end();
}

namespace bound {

void write_theme_version(XmlWriter& out, const BoundSpec& b, const BookProperties& o, const NoContext&) {
  out.attr(b.name, o.default_theme_version.empty() ? std::string("124226") : o.default_theme_version);
}

// The first tab shown within the sheets, the active one as the workbook's.
void write_first_sheet(XmlWriter& out, const BoundSpec& b, const BookWindow& v, const BookViewWritten& book) {
  // The negative case is lifted to 0 before the cast, which would otherwise make it a huge number,
  // and an empty book is tested so that the count less one cannot wrap round. A first sheet of 7
  // in a book of 3 is written as 2.
  const size_t first = std::min(size_t(std::max(v.first_sheet, 0)), book.sheet_count ? book.sheet_count - 1 : 0);
  if (!at_declared_default(b, double(first))) out.int_attr(b.name, int64_t(first));
}

void write_active_tab(XmlWriter& out, const BoundSpec& b, const BookWindow& v, const BookViewWritten&) {
  // No range is applied here, unlike for the first tab: the index is the one `write_book_view` was
  // given.
  if (!at_declared_default(b, double(v.active_tab))) out.int_attr(b.name, v.active_tab);
}

void write_calc_id(XmlWriter& out, const BoundSpec& b, const CalcSettings& c, const NoContext&) { out.attr(b.name, written_calc_id(c)); }

// Written at its default too: programs differ on the default of a file that leaves it out.
void write_iterate_delta(XmlWriter& out, const BoundSpec& b, const CalcSettings& c, const NoContext&) {
  out.double_attr(b.name, c.iterate_delta);
}

void write_manual_count(XmlWriter& out, const BoundSpec& b, const CalcSettings& c, const NoContext&) {
  if (c.concurrent_manual_count > 0) out.int_attr(b.name, c.concurrent_manual_count);
}

}  // namespace bound

void write_file_recovery(XmlWriter& out, const BookOptions& o) {
  if (!bound_set(kFileRecoveryBinding, o)) return;
  out.start("fileRecoveryPr");
  write_bound(out, kFileRecoveryBinding, o);
  out.end();
}

void write_sheet_protection(XmlWriter& out, const SheetProtection& p) {
  // A sheet without protection keeps the actions a file allows it (for when it is protected).
  const bool actions_set = std::any_of(std::begin(kActionAttributes), std::end(kActionAttributes), [&](const ActionAttribute& a) {
    // Measured against a newly made SheetProtection, not against the schema's defaults, which
    // serve below to decide which attributes are written.
    return p.allows(a.action) != SheetProtection().allows(a.action);
  });
  // Any one of the three is enough to write the element: protection being on, parts of a digest,
  // or an action changed from its default.
  if (!p.on && !p.password.holds_parts() && !actions_set) return;
  out.start("sheetProtection");
  write_digest(out, "", p.password, "the password digest of a sheet");
  // Left out when a sheet is protected with its contents editable, so that `read_sheet_protection`
  // finds the same state again from objects or scenarios.
  if (p.on && !p.allows(SheetAction::EditingContent)) out.attr("sheet", "1");
  for (const ActionAttribute& a : kActionAttributes) {
    // The locks of objects and scenarios protect a sheet (protect() sets them); one without
    // protection writes none.
    if (!p.on && (a.action == SheetAction::EditingObject || a.action == SheetAction::EditingScenario)) continue;
    const bool locked = !p.allows(a.action);
    // Written only where it differs from what the reader assumes for an absent attribute: an
    // action locked by default but allowed gives "0", one open by default but locked gives "1".
    if (locked != a.locked_by_default) out.attr(a.name, locked ? "1" : "0");
  }
  out.end();
}

void write_protected_ranges(XmlWriter& out, const Worksheet& ws) {
  if (ws.protected_ranges().empty()) return;
  out.start("protectedRanges");
  for (const auto& r : ws.protected_ranges()) {
    out.start("protectedRange").attr(range_names::kRangeAreas, areas_text(r->areas));
    naming([&] { return sheet_item(ws, "the name of a protected range"); }, [&] { out.attr(range_names::kRangeName, r->name, ""); });
    write_digest(out, "", r->password, "the password digest of a protected range");
    if (!r->security_descriptor.empty())
      out.attr(range_names::kRangeDescriptor, r->security_descriptor, sheet_item(ws, "the security descriptor of the protected range \"" + r->name + "\""));
    // These are child elements, so they come after the last attribute of protectedRange, the
    // digest's included; attributes belong to the start tag.
    for (const std::string& d : r->security_descriptors)
      out.start("securityDescriptor").text(d, Text::Refused, sheet_item(ws, "the security descriptor of the protected range \"" + r->name + "\"")).end();
    out.end();
  }
  out.end();
}

void write_workbook_protection(XmlWriter& out, const WorkbookProtection& p) {
  // A password alone is enough to write the element. The locks are then written only when set,
  // since the reader takes an absent one as false.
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
  // Works on a copy without the older verifier, which was written above under its own name;
  // otherwise `write_digest` would write it a second time as "password".
  PasswordDigest hash = f.password;
  hash.legacy.clear();
  write_digest(out, "", hash, "the write protection's password digest");
  out.end();
}

void write_calc_settings(XmlWriter& out, const CalcSettings& c) {
  // Checked before calcPr is opened, so a refused id throws without leaving the element half
  // written. An empty id has already been replaced by the default one and does not throw.
  if (const std::string id = written_calc_id(c); !CalcSettings::is_calc_id(id))
    throw_argument("The calculation id \"" + id + "\" is not a number");
  out.start("calcPr");
  write_bound(out, kCalcPrBinding, c);
  out.end();
}

}  // namespace xlsx

// Sets `seconds` only on success. The cursor `at` moves through the text: for
// "2024-03-01T10:30:00+02:00" it stands at 10 after the date, 16 after the minutes and 19 after
// the seconds, where the zone begins.
bool parse_w3cdtf(std::string_view text, int64_t& seconds) {
  // These defaults serve the shorter forms: a date alone means midnight, and a time without
  // seconds means second 0.
  int y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0;
  // sscanf needs a terminated string, which a string_view does not promise; the cut also bounds
  // the work on a long text.
  std::string t(text.substr(0, 64));
  int used = 0;
  // %n stores the number of characters read and is not counted in the result, hence the comparison
  // with 3.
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
    // Fractions of a second are skipped, not rounded: 10:30:00.9 stays at second 0.
    if (at < t.size() && t[at] == '.')
      for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9';) ++at;
    // Only a signed offset is read here. With "Z", or with no zone at all, the offset stays 0 and
    // the time counts as UTC.
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
      int oh = 0, om = 0;
      if (std::sscanf(t.c_str() + at + 1, "%2d:%2d", &oh, &om) != 2) return false;
      if (oh < 0 || om < 0 || om > 59 || (oh * 60 + om) * 60 > kMaxZoneOffsetSeconds) return false;
      offset = (oh * 60 + om) * 60 * (t[at] == '-' ? -1 : 1);
    }
  }
  // The year and month are tested before `days_in_month` is called with them. The tests for
  // negatives matter because %2d accepts a sign, and second 60 is let through for leap seconds,
  // running on into the next minute.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      s < 0 || s > 60)
    return false;
  const int64_t days = days_from_civil(y, mo, d);
  // The offset is subtracted because a zone east of UTC is ahead of it: 10:30 at +02:00 is 08:30
  // UTC. `days` is 64 bits wide, so the product does not overflow.
  seconds = days * 86400 + h * 3600 + mi * 60 + s - offset;
  return true;
}

std::string w3cdtf(int64_t seconds) {
  std::time_t t = std::time_t(seconds);
  std::tm tm{};
  // Breaks the time down in UTC, as the literal Z in the format claims, and into the caller's own
  // `tm` rather than a shared one.
  gmtime_r(&t, &tm);
  // A four-digit year gives 20 characters and the terminator, so 32 leaves room.
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace engine::files
