/*
 * Gives readers the parts of an open package while keeping track of which ones have been checked.
 * The state is shared with the screen through PartTexts: a part may be held as text, held but
 * unchecked, or deferred to be checked as it inflates. Reads move parts between these sets, and
 * checked_ remembers those that were read to their end without a refusal. When the load ends or
 * fails, whatever is still unchecked among the parts the screen checks first is screened.
 */
#include "engine/xlsx/part_tokens.h"

namespace engine::files::xlsx {

// `content` and `texts` are kept as a view and a reference, so both must outlive the reader;
// `shown` is copied. The package must be open already, or handle() throws here.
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
  // Being deferred is not enough: a part read to its end may still be listed as deferred, so
  // checked_ is asked too.
  for (const std::string& part : texts_.deferred)
    if (!checked_.count(part) && screened_first(part)) out.push_back(part);
  return out;
}

// Runs inside the catch of `read`: a refusal thrown here replaces the load's own error, otherwise
// that error goes on. The notes gathered are dropped, as the load has failed.
void PartReader::settle_failed() const {
  // The parts read to their end are checked; the others the screen checks first are screened
  // before the failure goes on.
  for (auto part = texts_.deferred.begin(); part != texts_.deferred.end();)
    part = checked_.count(*part) ? texts_.deferred.erase(part) : std::next(part);
  std::vector<std::string> notes;
  screen_parts(content_, shown_, texts_, notes, unchecked());
}

const std::string* PartReader::whole(const std::string& part, XmlSink* sink) const {
  // Held but unchecked text is checked and handed to the sink in one pass; any other part is
  // screened first if it needs it, then read for the sink separately.
  if (sink && texts_.unchecked.count(part) && texts_.find(part)) {
    std::vector<std::string> notes;
    screen_held(shown_, texts_, part, notes, *sink);
    for (const std::string& n : notes) note(n);
  } else {
    if (texts_.deferred.count(part) || texts_.unchecked.count(part)) screen({part});
    if (sink) read_checked(part, *sink);
  }
  // Looked up only now, since the reads above can change which texts are held.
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

// Text already checked comes alone; unchecked text comes with its check; a part not held comes as
// an open entry, with a check only if it is deferred. `note` is false on a later read, so a clamp
// is not noted twice.
PartReader::Pieces PartReader::pieces(const std::string& part) const {
  Pieces out;
  const PartText* held = texts_.find(part);
  if (held) out.held = &held->text;
  if (held && !texts_.unchecked.count(part)) return out;
  const auto fault = [&] { throw std::runtime_error("the part \"" + part + "\" cannot be inflated"); };
  if (!held) out.file.reset(zip_fopen(handle(), part.c_str(), 0));
  if (!held && !out.file) fault();
  if (held || texts_.deferred.count(part)) {
    const PartTexts::Entry* entry = texts_.entry(part);
    if (!entry) fault();
    out.check = true;
    out.note = !checked_.count(part);
    out.size = entry->size;
    out.entry = entry->index;
    out.package = handle();
  }
  return out;
}

void PartReader::let_go(const std::string& part) {
  auto held = texts_.parts.find(part);
  // Rewritten text differs from the package's bytes, so inflating the entry again would not give
  // it back.
  if (held == texts_.parts.end() || held->second.rewritten) return;
  texts_.parts.erase(held);
  texts_.not_held.insert(part);
  // A part not checked yet is checked where it is read again.
  if (texts_.unchecked.erase(part) && !checked_.count(part)) texts_.deferred.insert(part);
}

bool PartReader::read_checked(const std::string& part, XmlSink& sink) const {
  // The screen knows every XML part; another entry (empty, or not XML by its name and its start)
  // is read as an empty tree, or refused as not well-formed.
  PartTexts::Entry st;
  if (const PartTexts::Entry* entry = texts_.entry(part)) {
    st = *entry;
  } else {
    const zip_int64_t at = zip_name_locate(handle(), part.c_str(), ZIP_FL_ENC_RAW);
    if (at < 0) return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle(), zip_uint64_t(at), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      throw std::runtime_error("the part \"" + part + "\" cannot be inflated");
    st = {uint64_t(at), stat.size};
  }
  // Nothing is fed to the sink and the part is not marked as checked.
  if (st.size == 0) return true;  // no element: an empty tree
  const auto damaged = [&](const char* what) {
    fail(ErrorKind::FileFormat, "open", shown_, "the XLSX file is damaged (truncated or corrupted): the part \"" + part + "\" " + what);
  };
  if (const PartText* held = texts_.find(part)) {
    PartCheck check(shown_, part.c_str(), held->text, handle(), st.index, st.size, &sink);
    check.feed(held->text, true);
  } else {
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(handle(), st.index, 0));
    if (!file) damaged("cannot be inflated");
    std::string piece(64 * 1024, '\0');
    std::optional<PartCheck> check;
    uint64_t inflated = 0;
    // The end is known only by a read of 0 bytes, which is fed too, as the last piece: 100000
    // bytes may come as 65536, 34464 and 0. The size is compared before each piece is fed, so a
    // part larger than declared stops at the piece that passes it.
    while (true) {
      const zip_int64_t n = zip_fread(file.get(), piece.data(), piece.size());
      if (n < 0) damaged((std::string("cannot be inflated (") + zip_file_strerror(file.get()) + ")").c_str());
      if ((inflated += uint64_t(n)) > st.size) damaged("inflates to more than its declared size");
      const std::string_view read(piece.data(), size_t(n));
      if (!check) check.emplace(shown_, part.c_str(), read, handle(), st.index, st.size, &sink);
      check->feed(read, n == 0);
      if (n == 0) break;
    }
    if (inflated != st.size) damaged("inflates to less than its declared size");
  }
  // Only reached when the whole part went through its check; a refusal leaves it unchecked.
  passed(part);
  // Its text has given what the reader takes: an unchecked one goes, checked again if read again.
  if (texts_.unchecked.erase(part)) {
    texts_.parts.erase(part);
    texts_.not_held.insert(part);
    // Deferred again, so that a later `pieces` opens the entry with a check.
    texts_.deferred.insert(part);
  }
  return true;
}

}  // namespace engine::files::xlsx
