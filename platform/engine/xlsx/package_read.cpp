// The parts of an XLSX package as the XML trees read them, through the part reader.
#include "engine/xlsx/part_tokens.h"

namespace engine::files::xlsx {

// The names are indexed once here, and has() answers from that index without going through the
// list.
Package::Package(const PartReader& parts) : parts_(parts), index_(parts.names().begin(), parts.names().end()) {}

const std::vector<std::string>& Package::names() const { return parts_.names(); }

const std::string& Package::shown() const { return parts_.shown(); }

bool Package::has(const std::string& name) const { return index_.count(name) > 0; }

bool Package::read(const std::string& name, std::vector<unsigned char>& out, XmlSink* sink) const {
  if (!has(name)) return false;
  // Bytes the part reader already holds are copied out; only otherwise is the entry read, up to
  // the default part_bytes limit.
  if (const std::string* held = parts_.whole(name, sink)) {
    out.assign(held->begin(), held->end());
    return true;
  }
  std::string bytes;
  if (!parts_.read_entry(name, bytes, PackageLimits{}.part_bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

std::optional<XmlNode> Package::xml(const std::string& name) const {
  TreeBuilder tree;
  // An absent part and a failed read both give nullopt, so callers cannot tell them apart.
  if (!has(name) || !parts_.read_checked(name, tree)) return std::nullopt;
  return tree.take();
}

}  // namespace engine::files::xlsx
