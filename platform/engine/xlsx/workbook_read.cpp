// The workbook part, read as a tree before the sheets: its settings into the workbook, its sheets,
// names and links for the steps that build the workbook from them (the styles part's items
// beside); once the sheets are made, their tab ids and states.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/ascii.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/part_references.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/theme_part.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// An element's attributes as the generic reader looks them up (none of an element the part lacks).
auto of(const XmlNode* n) {
  return [n](sv name) { return n ? n->attr(name) : nullptr; };
}

// The ribbon customization part as its text: the one of the later schema (customUI14) when a
// package has both.
void read_ribbon_part(const Package& pkg, const Package::Rel& rel, WorkbookFileInfo& out) {
  if (rel.external || (rel.kind != RelType::Ribbon && rel.kind != RelType::LaterRibbon)) return;
  const bool later = rel.kind == RelType::LaterRibbon;
  if (!out.ribbon_xml.empty() && !later) return;
  std::vector<unsigned char> bytes;
  if (!pkg.read(rel.target, bytes)) return;
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();  // the zip reader ends a part with a NUL
  out.ribbon_xml.assign(bytes.begin(), bytes.end());
}

// The items of the workbook part and of the styles part the engine keeps no model of, and their
// kinds (those that name parts, such as pivot caches, are named with the parts; settings of what
// the engine does not do, such as web publishing, are not named).
constexpr std::pair<sv, sv> kWorkbookItems[] = {
  {"customWorkbookViews", "custom views"},
  {"smartTagTypes", "smart tags"},
  {"webPublishObjects", "web publishing items"},
  {"functionGroups", "function groups"},
};
constexpr std::pair<sv, sv> kStylesItems[] = {
  {"colors", "recently used colours"},
  {"tableStyles", "table styles"},
};

// Whether an item holds what a file without it would not and the engine does not keep: table
// styles of its own, recently used colours (the palette is kept).
bool holds_more(const XmlNode& n) {
  if (n.name == "tableStyles") return !n.children.empty();
  if (n.name != "colors") return true;
  for (const XmlNode& list : n.children)
    if (list.name != "indexedColors") return true;
  return false;
}

// The workbook part's settings of the file: absPath (inside the markup compatibility wrapper Excel
// writes it in) and oleSize.
void read_file_info(const XmlNode& workbook, WorkbookFileInfo& out, std::vector<std::string>& corrected) {
  for (const XmlNode& n : workbook.children) {
    const XmlNode* path = n.name == "absPath" ? &n : nullptr;
    if (n.name == "AlternateContent")
      if (const XmlNode* choice = n.child("Choice")) path = choice->child("absPath");
    if (path) out.absolute_path = path->get("url");
  }
  if (const XmlNode* ole = workbook.child("oleSize")) {
    const std::string item = "the workbook part: the oleSize";
    ItemNotes notes(item, corrected);
    read_bound(kOleSizeBinding, of(ole), out, notes);
  }
}

}  // namespace

namespace bound {

// An area of two cells, the first above and left of the last (a cell alone is one of one cell);
// another is passed over.
void read_ole_size(WorkbookFileInfo& info, const BoundSpec&, const std::string* ref, BoundNotes&) {
  if (!ref) return;
  const size_t colon = ref->find(':');
  CellPos first, last;
  if (try_parse_cell_name(ref->substr(0, colon), first) &&
      try_parse_cell_name(colon == std::string::npos ? *ref : ref->substr(colon + 1), last) && first.row <= last.row &&
      first.column <= last.column)
    info.ole_size = Area{first.row, first.column, last.row, last.column};
}

}  // namespace bound

namespace {

template <size_t N>
void passed_over(const XmlNode& root, const std::string& part, const std::pair<sv, sv> (&items)[N], PackageRecord& x) {
  for (const XmlNode& n : root.children)
    for (const auto& [item, kind] : items)
      if (n.name == item && holds_more(n)) x.passed_over.emplace(part + ": the item " + n.name, std::string(kind));
}

// The attributes of the workbook part's settings that its survey warns; those it takes are read
// by their types (a value of another is named and read as the default).
void survey_book_attributes(XmlNode& workbook, PackageRecord& x) {
  const auto survey = [&](XmlNode* n) {
    const SurveyedElement* e = n ? surveyed(kWorkbookSurvey, n->name) : nullptr;
    if (!e) return;
    survey_attributes(
      *e, n->attrs.size(), [&](size_t i) { return std::pair<sv, sv>(n->attrs[i].first, n->attrs[i].second); }, "the workbook part: the ",
      x.passed_over);
    survey_types(*e, n->attrs, [&](sv name, sv value, const std::string& expected, sv fallback) {
      note_corrected(x.corrected, "the workbook part: the " + n->name, name, value, expected,
                     fallback.empty() ? "none" : std::string(fallback));
    });
  };
  const auto child = [](XmlNode& n, sv name) { return const_cast<XmlNode*>(n.child(name)); };
  for (const char* name : {"workbookPr", "calcPr", "fileSharing", "fileRecoveryPr", "fileVersion", "workbookProtection",
                           "oleSize", "smartTagPr", "webPublishing"})
    survey(child(workbook, name));
  // The children of settings that say something (an empty one says nothing).
  survey_children(
    kBookChildren[0], workbook.children.size(), [&](size_t i) { return sv(workbook.children[i].name); },
    [&](size_t i) { return !workbook.children[i].attrs.empty() || !workbook.children[i].children.empty(); },
    "the workbook part: the ", x.passed_over);
  // A digest's algorithm, salt or spin count without its hash verifies nothing and is not kept.
  for (const auto& [element, prefix] : {std::pair<sv, sv>("fileSharing", ""), std::pair<sv, sv>("workbookProtection", "workbook")}) {
    const XmlNode* n = workbook.child(element);
    const auto named = [&, prefix = prefix](sv name) {
      return prefix.empty() ? std::string(name) : std::string(prefix) + ascii_upper(name[0]) + std::string(name.substr(1));
    };
    if (!n || n->attr(named("hashValue"))) continue;
    for (sv part : {"algorithmName", "saltValue", "spinCount"})
      if (n->attr(named(part)))
        x.passed_over.emplace("the workbook part: the attribute " + named(part) + " of " + std::string(element),
                              "a part of a password digest without its hash value");
  }
  if (XmlNode* views = child(workbook, "bookViews")) survey(child(*views, "workbookView"));
  for (const char* list : {"sheets", "definedNames"})
    if (XmlNode* items = child(workbook, list))
      for (XmlNode& item : items->children) survey(&item);
}

}  // namespace

std::string office_document(const Package& pkg, WorkbookFileInfo& info) {
  std::string workbook_part = kWorkbookPart;
  const Package::Rel* book = nullptr;
  for (const auto& [id, rel] : pkg.rels("")) {
    if (rel.kind == RelType::OfficeDocument && !book) book = &rel;
    read_ribbon_part(pkg, rel, info);
  }
  // The workbook part is the book itself: a package whose reference to it leads nowhere is refused.
  const std::string why = book                     ? reference_fault(pkg, *book, Referred::Workbook)
                          : pkg.has(workbook_part) ? ""
                                                   : "it has none, and the part \"" + workbook_part + "\" is missing";
  if (!why.empty())
    fail(ErrorKind::FileFormat, "open", pkg.shown(),
         "the XLSX package is damaged: " + reference_left_out("its office document relationship", Referred::Workbook, why));
  return book ? book->target : workbook_part;
}

namespace {

// The workbook's settings from the elements that hold them (those the part lacks at their
// defaults), read by their rows: the values read otherwise than written noted in `x`.
void read_book_settings(const XmlNode& book, Workbook& wb, PackageRecord& x) {
  const std::string unnamed;
  ItemNotes view_notes(unnamed, x.view_corrected);
  const XmlNode* views = book.child("bookViews");
  BookWindow window;
  read_bound(kWorkbookViewBinding, of(views ? views->child("workbookView") : nullptr), window, view_notes);
  wb.book_view() = window;
  x.active_tab = window.active_tab;
  BookProperties properties;
  read_bound(kWorkbookPrBinding, of(book.child("workbookPr")), properties, view_notes);
  if (properties.date1904) wb.set_date_system(DateSystem::D1904);
  wb.file_info().refresh_all_connections = properties.refresh_all_connections;
  BookOptions& options = wb.book_options() = properties;
  read_bound(kFileRecoveryBinding, of(book.child("fileRecoveryPr")), options, view_notes);
  read_bound(kFileVersionBinding, of(book.child("fileVersion")), options, view_notes);
  if (const XmlNode* t = book.child("smartTagPr"))
    options.smart_tag_settings = declared_attributes(*surveyed(kWorkbookSurvey, "smartTagPr"), t->attrs);
  if (const XmlNode* w = book.child("webPublishing"))
    options.web_publishing = declared_attributes(*surveyed(kWorkbookSurvey, "webPublishing"), w->attrs);
  if (const XmlNode* wp = book.child("workbookProtection")) read_workbook_protection(wp->attrs, wb.protection());
  if (const XmlNode* fs = book.child("fileSharing")) read_file_sharing(fs->attrs, wb.file_sharing());
  if (const XmlNode* cp = book.child("calcPr"))
    read_calc_settings(cp->attrs, wb.calc_settings(), &x.calc_corrected);
  else
    wb.calc_settings() = CalcSettings();
}

// The sheets of the workbook part's list, each with the part its relationship names (`rels`, of
// the part `rels_in`) or why it is left out.
void read_sheet_list(const Package& pkg, const XmlNode& book, const std::map<std::string, Package::Rel>& rels,
                     const std::string& rels_in, PackageRecord& x) {
  const XmlNode* sheets = book.child("sheets");
  if (!sheets) return;
  const std::string item = "the workbook part: the sheet";
  ItemNotes notes(item, x.corrected);
  for (const XmlNode& s : sheets->children) {
    if (s.name != bound::kSheetElement) continue;
    // The list is refused past the sheets a file holds, before the parts it names are read.
    if (x.sheet_infos.size() == kMaxXlsxSheets)
      throw EngineError(ErrorKind::InvalidOperation,
                        "the workbook names more than " + std::to_string(kMaxXlsxSheets) + " sheets, the most an XLSX file holds");
    SheetInfo info;
    read_bound(kSheetBinding, of(&s), info.written, notes);
    info.name = info.written.name;
    decode_escapes(info.name);
    // A chart, dialog or macro sheet is named as the part it is; an entry that leads to no
    // worksheet is left out with its reason.
    const std::string& rid = info.written.rid;
    if (auto it = rels.find(rid); it != rels.end() && names_other_sheet(pkg, it->second))
      info.worksheet = false;
    else if (std::string fault = reference_fault(pkg, rels, rels_in, rid, Referred::Worksheet); !fault.empty())
      info.left_out = reference_left_out("the sheet \"" + info.name + "\" of the workbook part", Referred::Worksheet, fault);
    else
      info.part = rels.at(rid).target;
    x.sheet_infos.push_back(std::move(info));
  }
}

void read_defined_names(const XmlNode& book, PackageRecord& x) {
  const XmlNode* names = book.child("definedNames");
  if (!names) return;
  const std::string item = "the workbook part: the definedName";
  ItemNotes notes(item, x.corrected);
  for (const XmlNode& n : names->children) {
    if (n.name != "definedName") continue;
    NameInfo& name = x.defined_names.emplace_back();
    read_bound(kDefinedNameBinding, of(&n), static_cast<NameEntry&>(name), notes);
    decode_escapes(name.name);
    decode_escapes(name.comment);
    name.text = n.text;
    if (name.local_sheet) name.local = integer_in(*name.local_sheet, INT32_MIN, INT32_MAX);
  }
}

}  // namespace

const std::map<std::string, Package::Rel>& read_workbook_part(const Package& pkg, const std::string& part, Workbook& wb,
                                                              PackageRecord& x) {
  auto wbx = pkg.xml(part);
  const std::map<std::string, Package::Rel>& rels = pkg.rels(part);
  if (!wbx) return rels;
  const std::string rels_in = "\"" + rels_part_of(part) + "\"";
  passed_over(*wbx, "the workbook part", kWorkbookItems, x);
  survey_book_attributes(*wbx, x);
  read_file_info(*wbx, wb.file_info(), x.corrected);
  read_book_settings(*wbx, wb, x);
  // The save writes the transitional markup: a workbook that names another class is told so.
  if (const std::string* c = wbx->attr("conformance")) {
    if (survey_collapsed(*c) == "transitional")
      wb.book_options().conformance = "transitional";
    else if (x.passed_over.size() < kMaxUndeclaredNames)
      x.passed_over.emplace("the workbook part: the attribute conformance of workbook (\"" + c->substr(0, 32) + "\")",
                            "a conformance class other than the transitional one a save writes");
  }
  read_sheet_list(pkg, *wbx, rels, rels_in, x);
  x.external_links = read_external_links(pkg, *wbx, rels, rels_in);
  read_defined_names(*wbx, x);
  return rels;
}

void read_styles_part(const Package& pkg, const std::string& part, PackageRecord& x) {
  if (auto st = pkg.xml(part)) {
    x.styles = read_styles(*st);
    passed_over(*st, "the styles part", kStylesItems, x);
    survey_styles(*st, x.passed_over);
  }
}

std::vector<int> put_sheets(const std::vector<SheetInfo>& sheets, const std::string& shown, int& active_tab, Workbook& wb,
                            std::vector<FileWarning>* warnings) {
  std::vector<int> model_of;
  // Chart, dialog and macro sheets have no model: they are left out whole (their parts are named
  // as dropped), and the workbook's sheets are its worksheets. An entry that leads to no worksheet
  // (r:id="", as a macro sheet of an older format is listed) is left out with its reason.
  bool made = false;
  const std::string* left_out = nullptr;  // the first
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (!sheets[i].left_out.empty()) {
      add_warning(warnings, WarningKind::InvalidData, sheets[i].left_out + " and is not kept: a save leaves it out");
      if (!left_out) left_out = &sheets[i].left_out;
      model_of.push_back(-1);
      continue;
    }
    if (!sheets[i].worksheet) {
      model_of.push_back(-1);
      continue;
    }
    // The name as the file spells it; its escapes are decoded here.
    std::string name = sheets[i].written.name;
    decode_escapes(name);
    try {
      if (!made)
        wb.sheet(0).set_name(name);
      else
        wb.add_sheet(name);
    } catch (const EngineError& e) {
      fail(ErrorKind::FileFormat, "open", shown, std::string("a sheet name is not valid: ") + e.what());
    }
    model_of.push_back(int(wb.sheet_count()) - 1);
    made = true;
  }
  if (!made) fail(ErrorKind::FileFormat, "open", shown, "the XLSX file has no worksheets" + (left_out ? ": " + *left_out : ""));
  if (active_tab < 0 || size_t(active_tab) >= model_of.size()) {
    std::vector<std::string> corrected;
    note_corrected(corrected, "the workbook part: the workbookView", "activeTab", std::to_string(active_tab),
                   index_rule("a sheet of the workbook", model_of.size()), "0");
    add_warning(warnings, WarningKind::InvalidData, corrected.front());
  }
  active_tab = active_tab >= 0 && size_t(active_tab) < model_of.size() ? model_of[size_t(active_tab)] : -1;
  // The first tab shown is read as written; past the sheets, a save writes the last.
  if (const size_t first = size_t(std::max(wb.book_view().first_sheet, 0)); first >= wb.sheet_count())
    add_warning(warnings, WarningKind::InvalidData, "the workbook part: the workbookView firstSheet=\"" + std::to_string(first) + "\" is not " + index_rule("a sheet of the workbook", wb.sheet_count()) + ": " + std::to_string(first) + " is read, and a save writes " + std::to_string(wb.sheet_count() - 1));
  return model_of;
}

// A sheet without a number, or with one an earlier sheet has, takes one above them all (or the
// first free one when none is left above).
void put_tab_ids(const std::vector<SheetInfo>& sheets, const std::vector<int>& model_of, Workbook& wb,
                 std::vector<FileWarning>* warnings) {
  std::vector<int32_t> ids(wb.sheet_count(), 0);
  std::set<int32_t> used;
  for (size_t i = 0; i < sheets.size() && i < model_of.size(); ++i) {
    const std::string& text = sheets[i].written.tab_id;
    if (model_of[i] < 0 || text.empty()) continue;
    const int32_t id = integer_in(text, 0, INT32_MAX);
    if (id > 0 && used.insert(id).second) {
      ids[size_t(model_of[i])] = id;
    } else if (id > 0) {
      add_warning(warnings, WarningKind::InvalidData,
                  "the sheet \"" + sheets[i].name + "\" has the tab id " + text + " of another sheet: it takes a new one");
    }
  }
  int32_t next = used.empty() ? 0 : *used.rbegin();
  for (int32_t& id : ids) {
    if (id > 0) continue;
    if (next < INT32_MAX) {
      id = ++next;
    } else {
      for (id = 1; used.count(id);) ++id;
    }
    used.insert(id);
  }
  wb.assign_tab_ids(ids);
}

void put_sheet_states(const std::vector<SheetInfo>& sheets, const std::vector<int>& model_of, int active_tab, Workbook& wb,
                      std::vector<FileWarning>* warnings) {
  std::vector<SheetVisibility> states(wb.sheet_count(), SheetVisibility::Visible);
  for (size_t i = 0; i < sheets.size() && i < model_of.size(); ++i) {
    // A state of no word is read as visible.
    const std::string& st = sheets[i].written.state;
    const auto word = std::find(std::begin(kVisibilityWords), std::end(kVisibilityWords), st);
    if (!st.empty() && word == std::end(kVisibilityWords))
      add_warning(warnings, WarningKind::InvalidData,
                  "the workbook part's sheet \"" + sheets[i].name + "\" state=\"" + st.substr(0, 64) +
                    "\" is not one of visible, hidden, veryHidden: visible is read");
    if (model_of[i] >= 0 && word != std::end(kVisibilityWords))
      states[size_t(model_of[i])] = SheetVisibility(word - std::begin(kVisibilityWords));
  }
  for (size_t i = 0; i < states.size(); ++i) {
    const SheetVisibility v = states[i];
    if (v == SheetVisibility::Visible) continue;
    if (size_t(active_tab) == i) active_tab = -1;
    try {
      if (wb.active_sheet_index() == i)
        for (size_t k = 0; k < wb.sheet_count(); ++k)
          if (k != i && wb.sheet(k).visibility() == SheetVisibility::Visible && states[k] == SheetVisibility::Visible) {
            wb.set_active_sheet_index(k);
            break;
          }
      wb.sheet(i).set_visibility(v);
    } catch (const EngineError& e) {
      add_warning(warnings, WarningKind::InvalidData, std::string("a hidden sheet is shown: ") + e.what());
    }
  }
  if (active_tab >= 0 && size_t(active_tab) < wb.sheet_count() && wb.sheet(size_t(active_tab)).visibility() == SheetVisibility::Visible)
    wb.set_active_sheet_index(size_t(active_tab));
}

}  // namespace engine::files::xlsx
