#include "engine/xlsx/part_tokens.h"

namespace engine::files::xlsx {

PartReader::PartReader(std::string_view content, PartTexts& texts, const std::string& shown,
                       std::vector<FileWarning>* warnings)
    : content_(content), texts_(texts), shown_(shown), warnings_(warnings) {
  if (!entry_names(handle(), names_)) throw std::runtime_error("an entry of the zip archive has no name");
}

void PartReader::note(const std::string& what) const {
  if (warnings_) warnings_->push_back({WarningKind::InvalidData, what});
}

struct zip* PartReader::handle() const {
  if (!texts_.package) throw std::runtime_error("the zip archive is not open");
  return texts_.package.get();
}

void PartReader::screen(const std::vector<std::string>& parts) const {
  std::vector<std::string> notes;
  screen_parts(content_, shown_, texts_, notes, parts);
  for (const std::string& n : notes) note(n);
}

std::vector<std::string> PartReader::unchecked() const {
  std::vector<std::string> out;
  for (const std::string& part : texts_.deferred)
    if (!checked_.count(part)) out.push_back(part);
  return out;
}

void PartReader::settle_failed() const {
  // The parts read to their end are checked; the others are screened before the failure goes on.
  for (auto part = texts_.deferred.begin(); part != texts_.deferred.end();)
    part = checked_.count(*part) ? texts_.deferred.erase(part) : std::next(part);
  std::vector<std::string> notes;
  screen_parts(content_, shown_, texts_, notes, {texts_.deferred.begin(), texts_.deferred.end()});
}

const std::string* PartReader::whole(const std::string& part) const {
  if (texts_.deferred.count(part)) screen({part});
  const PartText* held = texts_.find(part);
  return held ? &held->text : nullptr;
}

bool PartReader::read_entry(const std::string& part, std::string& bytes, uint64_t limit) const {
  if (const std::string* held = whole(part)) {
    bytes.assign(*held, 0, size_t(std::min<uint64_t>(held->size(), limit)));
    return true;
  }
  if (zip_name_locate(handle(), part.c_str(), ZIP_FL_ENC_RAW) < 0) return false;
  files::read_entry(handle(), part.c_str(), bytes, limit);
  return true;
}

PartReader::Pieces PartReader::pieces(const std::string& part) const {
  Pieces out;
  if (const PartText* held = texts_.find(part)) {
    out.held = &held->text;
    return out;
  }
  const auto fault = [&] { throw std::runtime_error("the part \"" + part + "\" cannot be inflated"); };
  out.file.reset(zip_fopen(handle(), part.c_str(), 0));
  if (!out.file) fault();
  if (texts_.deferred.count(part)) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(handle(), part.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_INDEX)) fault();
    out.check = true;
    out.note = !checked_.count(part);
    out.size = st.size;
    out.entry = st.index;
    out.package = handle();
  }
  return out;
}

void PartReader::let_go(const std::string& part) {
  auto held = texts_.parts.find(part);
  if (held == texts_.parts.end() || held->second.rewritten) return;
  texts_.parts.erase(held);
  texts_.not_held.insert(part);
}

}  // namespace engine::files::xlsx
