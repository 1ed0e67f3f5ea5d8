#include "engine/xlsx/part_tokens.h"

namespace engine::files::xlsx {

PartReader::PartReader(PartTexts& texts, const std::string& shown, std::vector<FileWarning>* warnings)
    : texts_(texts), shown_(shown), warnings_(warnings) {}

void PartReader::note(const std::string& what) const {
  if (warnings_) warnings_->push_back({WarningKind::InvalidData, what});
}

std::vector<std::string> PartReader::unchecked() const {
  std::vector<std::string> out;
  for (const std::string& part : texts_.deferred)
    if (!checked_.count(part)) out.push_back(part);
  return out;
}

void PartReader::let_go(const std::string& part) {
  auto held = texts_.parts.find(part);
  if (held == texts_.parts.end() || held->second.rewritten) return;
  texts_.parts.erase(held);
  texts_.not_held.insert(part);
}

struct zip* PartReader::handle() const {
  if (!texts_.package) throw std::runtime_error("the zip archive is not open");
  return texts_.package.get();
}

}  // namespace engine::files::xlsx
