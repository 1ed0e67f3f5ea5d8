// The zip package of an XLSX file, read with liborcus's zip reader.
#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

Package::Package(std::string_view content, const PartTexts& texts, std::function<void(const std::string&)> screen)
    : texts_(texts), screen_(std::move(screen)), stream_(reinterpret_cast<const uint8_t*>(content.data()), content.size()), zip_(&stream_) {
  zip_.load();
  for (size_t i = 0; i < zip_.get_file_entry_count(); ++i) names_.emplace_back(zip_.get_file_entry_name(i));
  index_.insert(names_.begin(), names_.end());
}

bool Package::has(const std::string& name) const { return index_.count(name) > 0; }

bool Package::read(const std::string& name, std::vector<unsigned char>& out) const {
  if (!has(name)) return false;
  if (screen_ && texts_.deferred.count(name)) screen_(name);
  if (const PartText* held = texts_.find(name)) {
    out.assign(held->text.begin(), held->text.end());
    return true;
  }
  return zip_.read_file_entry(name, out);
}

std::optional<XmlNode> Package::xml(const std::string& name) const {
  std::vector<unsigned char> buf;
  if (!read(name, buf)) return std::nullopt;
  return parse_xml(buf);
}

}  // namespace engine::files::xlsx
