// The content types of a package's parts, as its [Content_Types].xml gives them.
#include "engine/ascii.h"
#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

ContentTypes::ContentTypes(const Package& pkg) {
  const std::optional<XmlNode> types = pkg.xml(kContentTypesPart);
  // Without that part both maps stay empty, and of() gives an empty type for any part.
  if (!types) return;
  for (const XmlNode& n : types->children) {
    if (n.name == "Default")
      by_extension_[ascii_lower(n.get("Extension"))] = n.get("ContentType");
    else if (n.name == "Override")
      by_part_[ascii_lower(n.get("PartName"))] = n.get("ContentType");
  }
}

std::string ContentTypes::of(const std::string& part) const {
  // An override wins over the extension's default; its keys start with a slash, so "xl/styles.xml"
  // is sought as "/xl/styles.xml".
  if (auto o = by_part_.find(ascii_lower("/" + part)); o != by_part_.end()) return o->second;
  const size_t dot = part.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
  if (dot == std::string::npos || part.find('/', dot) != std::string::npos) return {};
  auto d = by_extension_.find(ascii_lower(part.substr(dot + 1)));
  return d == by_extension_.end() ? std::string() : d->second;
}

const ContentTypes& Package::types() const {
  // Parsed at the first call, then reused.
  if (!types_) types_ = std::make_shared<const ContentTypes>(*this);
  return *types_;
}

}  // namespace engine::files::xlsx
