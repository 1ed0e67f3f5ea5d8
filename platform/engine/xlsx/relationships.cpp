// The relationships of a package's parts: targets resolved to package paths.
#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

namespace {

// Keeps the trailing slash so a target can be appended directly: "xl/workbook.xml" gives "xl/", a
// part at the root gives "".
std::string folder_of(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part.
std::string resolve_target(const std::string& base_folder, const std::string& target) {
  // A leading slash makes the target start at the package root, so the base folder is ignored.
  std::string path = target[0] == '/' ? target.substr(1) : base_folder + target;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    if (seg == "..") {
      // With base "xl/worksheets/", "../media/a.png" drops "worksheets" and gives
      // "xl/media/a.png"; a ".." above the root is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
  return out;
}

}  // namespace

const std::map<std::string, Package::Rel>& Package::rels(const std::string& part) const {
  if (auto read = rels_.find(part); read != rels_.end()) return read->second;
  // Entered before the part is read, so one without relationships is remembered as empty; map
  // references stay valid as other parts are added.
  std::map<std::string, Rel>& out = rels_[part];
  auto x = xml(rels_part_of(part));
  if (!x) return out;
  for (const XmlNode& r : x->children) {
    Rel rel;
    rel.type = r.get("Type");
    rel.kind = rel_type_of(rel.type);
    rel.external = r.get("TargetMode") == "External";
    rel.target = rel.external ? r.get("Target") : resolve_target(folder_of(part), r.get("Target"));
    // If an Id repeats, the last relationship wins.
    out[r.get("Id")] = rel;
  }
  return out;
}

}  // namespace engine::files::xlsx
