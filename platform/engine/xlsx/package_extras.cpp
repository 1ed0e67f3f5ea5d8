// What the package holds beyond liborcus's import, read once liborcus is done: the workbook part,
// the styles part and each sheet part.
#include <cstdlib>

#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

PackageExtras read_package_extras(const Package& pkg) {
  PackageExtras x;
  try {
    std::string workbook_part = "xl/workbook.xml";
    for (auto& [id, rel] : pkg.rels(""))
      if (rel.type.size() >= 14 && rel.type.compare(rel.type.size() - 14, 14, "officeDocument") == 0) workbook_part = rel.target;
    auto wbx = pkg.xml(workbook_part);
    auto rels = pkg.rels(workbook_part);
    if (wbx) {
      if (const XmlNode* pr = wbx->child("workbookPr"))
        if (truthy(pr->get("date1904"))) x.date1904 = true;
      if (const XmlNode* views = wbx->child("bookViews"))
        if (const XmlNode* v = views->child("workbookView")) x.active_tab = std::atoi(v->get("activeTab", "0").c_str());
      if (const XmlNode* sheets = wbx->child("sheets"))
        for (const XmlNode& s : sheets->children) {
          if (s.name != "sheet") continue;
          SheetInfo info;
          info.state = s.get("state");
          auto it = rels.find(s.get("id"));
          if (it != rels.end()) info.part = it->second.target;
          x.sheet_infos.push_back(info);
        }
      if (const XmlNode* names = wbx->child("definedNames"))
        for (const XmlNode& n : names->children)
          if (n.name == "definedName")
            x.defined_names.push_back({n.get("name"), n.text, n.attr("localSheetId") ? std::atoi(n.get("localSheetId").c_str()) : -1,
                                       truthy(n.get("hidden"))});
    }
    for (auto& [id, rel] : rels)
      if (rel.type.size() >= 6 && rel.type.compare(rel.type.size() - 6, 6, "styles") == 0)
        if (auto st = pkg.xml(rel.target)) x.styles = read_style_extras(*st);
  } catch (...) {
    x.error = std::current_exception();
    return x;
  }
  x.sheets.resize(x.sheet_infos.size());
  for (size_t i = 0; i < x.sheet_infos.size(); ++i) {
    const std::string& part = x.sheet_infos[i].part;
    PackageExtras::SheetPart& sp = x.sheets[i];
    if (part.empty()) continue;
    try {
      std::vector<unsigned char> bytes;
      if (pkg.read(part, bytes)) scan_sheet(sv(reinterpret_cast<const char*>(bytes.data()), bytes.size()), sp.extras);
      sp.rels = pkg.rels(part);
    } catch (...) {
      sp.error = std::current_exception();
    }
  }
  return x;
}

}  // namespace engine::files::xlsx
