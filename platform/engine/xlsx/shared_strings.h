// The shared strings: each string, rich text runs joined, its escapes decoded, and the runs of
// those made of runs, as the reader reads the part (shared_strings_read.cpp); the rich text reader
// the sheet parts' inline strings share.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_blocks.h"
#include "engine/value.h"
#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

// A file's shared strings, by index. Each string's characters are kept until a cell names it; its
// text is made then, and the cells naming it later share that text. So the table costs little
// beside the sheets' cells, and a string named by many cells is held once.
class SharedTexts {
 public:
  SharedTexts() = default;
  SharedTexts(SharedTexts&& o) noexcept { *this = std::move(o); }
  SharedTexts& operator=(SharedTexts&& o) noexcept {
    std::swap(chars_, o.chars_);
    std::swap(entries_, o.entries_);
    return *this;
  }
  ~SharedTexts() {
    for (Entry& e : entries_)
      if (e.made) e.text->drop();
  }

  size_t size() const { return entries_.size(); }
  void add(std::string_view s) {
    Entry& e = entries_.emplace_back();
    const std::string_view kept = chars_.keep(s);
    e.chars = kept.data();
    e.size = uint32_t(kept.size());
  }
  // String `i` (below size()) as a cell holds it.
  CellValue value(size_t i) {
    Entry& e = entries_[i];
    if (!e.made) {
      e.text = CellText::make(std::string_view(e.chars, e.size));
      e.made = true;
    }
    return CellValue::string(*e.text);
  }

 private:
  struct Entry {
    union {
      const char* chars = nullptr;  // in chars_, until the text is made
      CellText* text;               // held
    };
    uint32_t size = 0;
    bool made = false;
  };

  ByteBlocks chars_;
  std::vector<Entry> entries_;
};

// The shared strings part as the reader read it: each string by index, and the runs of those made
// of runs.
struct SharedStrings {
  SharedTexts texts;
  std::map<size_t, std::vector<RawRun>> runs;
};

class PartReader;
class PartTokens;

// The text and the runs of a rich text element (<si>, <is>), fed the tokens below it: the texts of
// its <t> elements outside phonetic runs, each with its escapes decoded, and each run's properties.
class RichText {
 public:
  // A run's properties are a dozen elements at most; more are not read (a hostile part could hold
  // millions).
  static constexpr size_t kMaxRunProperties = 64;

  std::string text;
  std::vector<RawRun> runs;  // empty for plain text
  // Where the run properties without a model are named (item -> kind), once each; none: not named.
  std::map<std::string, std::string>* passed_over = nullptr;
  const char* holder = "si";  // the element holding the text: si in the shared strings, is in a cell

  void clear();
  void start(const PartTokens& t, bool empty);
  void end(sv n);
  void characters(const std::string& s) {
    if (in_t_) piece_ += s;
  }
  // Once the element ends: a text of runs without fonts of their own, of runs inside runs (the
  // schema has none), or with text outside its runs is plain.
  void finish();

 private:
  int depth_ = 0;                                // below the rich text element
  int skip_at_ = 0, props_at_ = 0, run_at_ = 0;  // the depths of the open <rPh>, <rPr> and <r>
  bool nested_ = false, in_t_ = false;
  bool unmodelled_ = false;  // the open <rPr> holds a property its survey names
  std::string piece_;        // the text of the open <t>
  XmlNode props_;            // the open <rPr>
};

// The shared strings part, read once as it inflates (shared_strings_read.cpp); the run properties
// without a model in `passed_over` (item -> kind).
SharedStrings read_shared_strings(const PartReader& package, const std::string& part,
                                  std::map<std::string, std::string>& passed_over);

}  // namespace engine::files::xlsx
