// The relationships of a package's parts: targets resolved to package paths, and packages whose
// targets are absolute rewritten for liborcus.
#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

namespace {

std::string folder_of(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part.
std::string resolve_target(const std::string& base_folder, const std::string& target) {
  std::string path = target[0] == '/' ? target.substr(1) : base_folder + target;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    if (seg == "..") {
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

std::string rels_path_of(const std::string& part) {
  return folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
}

// The path of `to` written relative to the folder `from_folder`.
std::string relative_to(const std::string& from_folder, const std::string& to) {
  std::string common;
  size_t i = 0;
  while (true) {
    size_t j = from_folder.find('/', i);
    if (j == std::string::npos) break;
    std::string seg = from_folder.substr(0, j + 1);
    if (to.compare(0, seg.size(), seg) != 0) break;
    common = seg;
    i = j + 1;
  }
  std::string up;
  for (size_t k = common.size(); k < from_folder.size(); ++k)
    if (from_folder[k] == '/') up += "../";
  return up + to.substr(common.size());
}

}  // namespace

std::map<std::string, Package::Rel> Package::rels(const std::string& part) const {
  std::map<std::string, Rel> out;
  auto x = xml(rels_path_of(part));
  if (!x) return out;
  for (const XmlNode& r : x->children) {
    Rel rel;
    rel.type = r.get("Type");
    rel.external = r.get("TargetMode") == "External";
    rel.target = rel.external ? r.get("Target") : resolve_target(folder_of(part), r.get("Target"));
    out[r.get("Id")] = rel;
  }
  return out;
}

void relative_targets(const Package& pkg, PartTexts& texts) {
  for (const std::string& name : pkg.names()) {
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0) continue;
    std::vector<unsigned char> buf;
    if (!pkg.read(name, buf)) continue;
    std::string text(buf.begin(), buf.end());
    // The source part of "a/_rels/b.xml.rels" is "a/b.xml"; its folder is "a/".
    std::string folder = name.substr(0, name.find("_rels/"));
    std::string out;
    size_t pos = 0;
    bool edited = false;
    while (true) {
      size_t start = text.find("<Relationship ", pos);
      if (start == std::string::npos) break;
      size_t end = text.find('>', start);
      if (end == std::string::npos) break;
      std::string elem = text.substr(start, end - start);
      out += text.substr(pos, start - pos);
      bool external = elem.find("TargetMode=\"External\"") != std::string::npos ||
                      elem.find("TargetMode='External'") != std::string::npos;
      size_t t = elem.find(" Target=");
      if (!external && t != std::string::npos && t + 9 < elem.size() && elem[t + 9] == '/') {
        char q = elem[t + 8];
        size_t close = elem.find(q, t + 9);
        if (close != std::string::npos) {
          std::string target = elem.substr(t + 10, close - t - 10);
          elem = elem.substr(0, t + 9) + relative_to(folder, target) + elem.substr(close);
          edited = true;
        }
      }
      out += elem;
      pos = end;
    }
    out += text.substr(pos);
    if (edited) texts.parts[name] = PartText{std::move(out), true};
  }
}

}  // namespace engine::files::xlsx
