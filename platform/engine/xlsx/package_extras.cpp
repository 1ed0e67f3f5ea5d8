// What the package holds beyond liborcus's import, read once liborcus is done: the workbook part,
// the styles part and each sheet part.
#include <cstdlib>

#include "engine/xlsx/reader.h"
#include "engine/xlsx/text_escape.h"

namespace engine::files::xlsx {

namespace {

// Whether a shared strings part has a rich text run inside another (the schema has none, but such
// files exist): a look at the tags, without parsing.
bool has_nested_runs(sv xml) {
  // Counts the run elements open at this point. In <si><r><r> the second opening tag takes it to 2
  // and the answer is true, while <r>..</r><r>..</r> never passes 1.
  int depth = 0;
  for (size_t at = xml.find('<'); at != sv::npos; at = xml.find('<', at + 1)) {
    size_t i = at + 1;
    const bool closing = i < xml.size() && xml[i] == '/';
    if (closing) ++i;
    size_t end = i;
    // The name also ends at a slash, so that <r/> gives "r" and not "r/".
    while (end < xml.size() && xml[end] != '>' && xml[end] != '/' && xml[end] != ' ' && xml[end] != '\t' &&
           xml[end] != '\r' && xml[end] != '\n')
      ++end;
    sv name = xml.substr(i, end - i);
    // A namespace prefix is dropped: x:r counts as r.
    size_t colon = name.find(':');
    if (colon != sv::npos) name.remove_prefix(colon + 1);
    // Opening and closing si tags both reset the count, so a run left unclosed in one string is
    // not taken for the parent of a run in the next.
    if (name == "si") depth = 0;
    if (name != "r") continue;
    // A tag cut off by the end of the bytes settles nothing, and the scan answers false. A
    // self-closed run opens nothing and leaves the depth alone.
    size_t close = xml.find('>', end);
    if (close == sv::npos) return false;
    if (closing) --depth;
    else if (xml[close - 1] != '/' && ++depth > 1) return true;
  }
  return false;
}

bool ends_with(const std::string& s, sv tail) {
  // The size test comes first because the subtraction would wrap round for a string shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The text of an element without the surrounding white space.
std::string trimmed(const std::string& t) {
  size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
  // Text of white space alone has no first character to keep and gives an empty string; otherwise
  // both positions are valid.
  return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

// The document properties of the core, extended and custom parts. What a part holds that is not
// a property of its kind is passed over: these parts are not needed to read the workbook.
void read_properties_part(const Package& pkg, const Package::Rel& rel, DocumentProperties& out) {
  // The kind is told by the end of the relationship type, so the address before it may differ.
  const bool core = ends_with(rel.type, "/core-properties") || ends_with(rel.type, "/metadata/core-properties");
  const bool app = ends_with(rel.type, "/extended-properties");
  const bool custom = ends_with(rel.type, "/custom-properties");
  // The target of an external relationship is not a part of this package, so it is not looked up.
  if (rel.external || !(core || app || custom)) return;
  auto root = pkg.xml(rel.target);
  if (!root) return;
  // The fields the elements of the two parts are read into, by the element's name.
  const std::pair<sv, std::string*> core_texts[] = {
    {"title", &out.title},
    {"subject", &out.subject},
    {"creator", &out.author},
    {"keywords", &out.keywords},
    {"description", &out.comments},
    {"category", &out.category},
    {"lastModifiedBy", &out.last_saved_by},
    {"contentStatus", &out.status},
    {"language", &out.language},
    {"revision", &out.revision},
    {"contentType", &out.content_type},
    {"version", &out.document_version},
  };
  const std::pair<sv, PropertyTime*> core_times[] = {
    {"created", &out.created},
    {"modified", &out.modified},
    {"lastPrinted", &out.last_printed},
  };
  const std::pair<sv, std::string*> app_texts[] = {
    {"Company", &out.company},
    {"Manager", &out.manager},
    {"Template", &out.template_name},
    {"Application", &out.application},
    {"AppVersion", &out.app_version},
    {"HyperlinkBase", &out.hyperlink_base},
  };
  // Starts from the value already there, because it is written back after a core part too: a core
  // part read after the extended one must not set the time to 0.
  int32_t total_minutes = int32_t(out.total_editing_time);
  const std::pair<sv, int32_t*> app_counts[] = {
    {"Pages", &out.pages},
    {"Words", &out.words},
    {"Characters", &out.characters},
    {"CharactersWithSpaces", &out.characters_with_spaces},
    {"Lines", &out.lines},
    {"Paragraphs", &out.paragraphs},
    {"TotalTime", &total_minutes},
  };
  const std::pair<sv, bool*> app_flags[] = {
    {"ScaleCrop", &out.scale_crop},
    {"LinksUpToDate", &out.links_up_to_date},
  };
  if (core || app) {
    for (const XmlNode& n : root->children) {
      // Times, counts and flags are read from the trimmed value, while text properties keep their
      // white space. An element that comes twice overwrites the earlier value, but a time that
      // does not parse leaves it.
      const std::string value = trimmed(n.text);
      int64_t time = 0;
      for (const auto& [name, to] : core_texts)
        if (core && n.name == name) *to = n.text;
      for (const auto& [name, to] : core_times)
        if (core && n.name == name && parse_w3cdtf(value, time)) *to = time;
      for (const auto& [name, to] : app_texts)
        if (app && n.name == name) *to = n.text;
      for (const auto& [name, to] : app_counts)
        if (app && n.name == name) *to = integer_in(value, 0, INT32_MAX);
      for (const auto& [name, to] : app_flags)
        if (app && n.name == name) *to = truthy(value);
    }
    out.total_editing_time = total_minutes;
  } else {
    for (const XmlNode& n : root->children) {
      // The value sits in the property's first child, whose element name gives the type; without a
      // child or a name there is nothing to keep.
      if (n.name != "property" || n.children.empty() || n.get("name").empty()) continue;
      const XmlNode& v = n.children.front();
      CustomProperty p;
      p.name = n.get("name");
      const std::string text = trimmed(v.text);
      if (v.name == "lpwstr" || v.name == "lpstr" || v.name == "bstr") {
        p.text = v.text;
      } else if (v.name == "i1" || v.name == "i2" || v.name == "i4" || v.name == "i8" || v.name == "int" ||
                 v.name == "ui1" || v.name == "ui2" || v.name == "ui4" || v.name == "uint") {
        p.kind = CustomProperty::Kind::Int;
        // Text without leading digits gives 0, and a number past 64 bits is held at the nearest
        // limit.
        p.number = std::strtoll(text.c_str(), nullptr, 10);
      } else if (v.name == "r4" || v.name == "r8" || v.name == "decimal") {
        p.kind = CustomProperty::Kind::Double;
        p.real = std::strtod(text.c_str(), nullptr);
      } else if (v.name == "bool") {
        p.kind = CustomProperty::Kind::Bool;
        p.number = truthy(text) ? 1 : 0;
      } else if (v.name == "filetime" || v.name == "date") {
        int64_t t = 0;
        // A time that cannot be parsed drops the whole property rather than storing a false one.
        if (!parse_w3cdtf(text, t)) continue;
        p.kind = CustomProperty::Kind::Time;
        p.number = t;
      } else {
        continue;
      }
      // Of properties found under the same name the first stays.
      if (!out.find_custom(p.name)) out.custom.push_back(std::move(p));
    }
  }
}

}  // namespace

// A failure in the package's shared parts ends the reading and goes into x.error, with what was
// read before it kept and x.sheets left empty. A failure in one sheet's relationships stays with
// that sheet, and the others are still read.
PackageExtras read_package_extras(const Package& pkg) {
  PackageExtras x;
  try {
    // Used when no package relationship names the workbook; if several do, the last one met is
    // taken.
    std::string workbook_part = "xl/workbook.xml";
    for (auto& [id, rel] : pkg.rels("")) {
      if (rel.type.size() >= 14 && rel.type.compare(rel.type.size() - 14, 14, "officeDocument") == 0) workbook_part = rel.target;
      read_properties_part(pkg, rel, x.properties);
    }
    auto wbx = pkg.xml(workbook_part);
    auto rels = pkg.rels(workbook_part);
    size_t slash = workbook_part.rfind('/');
    // For xl/workbook.xml this gives xl/_rels/workbook.xml.rels.
    x.workbook_rels = slash == std::string::npos ? "_rels/" + workbook_part + ".rels"
                                                 : workbook_part.substr(0, slash + 1) + "_rels/" + workbook_part.substr(slash + 1) + ".rels";
    if (wbx) {
      if (const XmlNode* pr = wbx->child("workbookPr"))
        if (truthy(pr->get("date1904"))) x.date1904 = true;
      if (const XmlNode* views = wbx->child("bookViews"))
        if (const XmlNode* v = views->child("workbookView")) x.active_tab = integer_in(v->get("activeTab", "0"), -1, INT32_MAX);
      if (const XmlNode* sheets = wbx->child("sheets"))
        for (const XmlNode& s : sheets->children) {
          if (s.name != "sheet") continue;
          SheetInfo info;
          info.name = s.get("name");
          info.rid = s.get("id");
          info.state = s.get("state");
          // A sheet whose relationship is not found is still listed, with an empty part, so that
          // positions keep the workbook's order.
          auto it = rels.find(info.rid);
          if (it != rels.end()) info.part = it->second.target;
          x.sheet_infos.push_back(info);
        }
      if (const XmlNode* wp = wbx->child("workbookProtection")) x.workbook_protection = wp->attrs;
      if (const XmlNode* cp = wbx->child("calcPr")) x.calc = cp->attrs;
      // A sheet index of -1 marks a name without localSheetId.
      if (const XmlNode* names = wbx->child("definedNames"))
        for (const XmlNode& n : names->children)
          if (n.name == "definedName")
            x.defined_names.push_back({n.get("name"), n.text, n.attr("localSheetId") ? integer_in(n.get("localSheetId"), INT32_MIN, INT32_MAX) : -1,
                                       truthy(n.get("hidden"))});
    }
    auto of_type = [](const Package::Rel& rel, sv type) {
      return rel.type.size() >= type.size() && rel.type.compare(rel.type.size() - type.size(), type.size(), type) == 0;
    };
    for (auto& [id, rel] : rels) {
      if (of_type(rel, "styles"))
        if (auto st = pkg.xml(rel.target)) x.styles = read_style_extras(*st);
      if (of_type(rel, "sharedStrings")) {
        std::vector<unsigned char> bytes;
        // The raw bytes are scanned first, and a tree is built only when runs are nested;
        // otherwise shared_strings is left as it was.
        if (pkg.read(rel.target, bytes) && has_nested_runs(sv(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
          XmlNode sst = parse_xml(bytes);
          std::vector<std::string> strings;
          for (const XmlNode& si : sst.children)
            if (si.name == "si") {
              // Each si adds a string, even an empty one, because cells refer to shared strings by
              // position.
              si.collect_text(strings.emplace_back());
              decode_escapes(strings.back());
            }
          x.shared_strings = std::move(strings);
        }
      }
    }
  } catch (...) {
    x.error = std::current_exception();
    return x;
  }
  // From here on sheets[i] belongs to sheet_infos[i]; scan_sheet_parts relies on the two having
  // the same length.
  x.sheets.resize(x.sheet_infos.size());
  for (size_t i = 0; i < x.sheet_infos.size(); ++i) {
    const std::string& part = x.sheet_infos[i].part;
    PackageExtras::SheetPart& sp = x.sheets[i];
    if (part.empty()) continue;
    try {
      sp.missing = !pkg.has(part);
      sp.rels = pkg.rels(part);
    } catch (...) {
      sp.error = std::current_exception();
    }
  }
  return x;
}

// When the part cannot be read, out stays as the caller passed it.
void scan_sheet_part(const Package& pkg, const std::string& part, SheetExtras& out) {
  std::vector<unsigned char> bytes;
  if (pkg.read(part, bytes)) scan_sheet(sv(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out);
}

// Works on the result of read_package_extras, and passes over sheets that have no part, are
// missing or already failed.
void scan_sheet_parts(const Package& pkg, PackageExtras& x) {
  if (x.error) return;
  for (size_t i = 0; i < x.sheets.size(); ++i) {
    PackageExtras::SheetPart& sp = x.sheets[i];
    if (x.sheet_infos[i].part.empty() || sp.missing || sp.error) continue;
    try {
      scan_sheet_part(pkg, x.sheet_infos[i].part, sp.scanned.emplace());
    } catch (...) {
      // The extras were made before the scan began, so a half-filled result is dropped here: a
      // sheet holds either scanned extras or a scan_error.
      sp.scanned.reset();
      sp.scan_error = std::current_exception();
    }
  }
}

}  // namespace engine::files::xlsx
