// The shared strings: each string, rich text runs joined, its escapes decoded, and the runs of
// those made of runs, as the reader reads the part (read_shared_strings).
#pragma once

#include <orcus/spreadsheet/import_interface.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_blocks.h"
#include "engine/value.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/text_escape.h"

namespace engine::files::xlsx {

// A file's shared strings, by index. Each string's characters are kept until a cell names it; its
// text is made then, and the cells naming it later share that text. So the table costs little
// beside the cells staged while a sheet is read, and a string named by many cells is held once.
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

class SharedStringsImport : public orcus::spreadsheet::iface::import_shared_strings {
 public:
  size_t append(sv s) override {
    decoded_.assign(s);
    decode_escapes(decoded_);
    strings.add(decoded_);
    return strings.size() - 1;
  }
  size_t add(sv s) override { return append(s); }
  void set_segment_font(size_t) override {}
  void set_segment_bold(bool b) override { run_.font.bold = b; }
  void set_segment_italic(bool b) override { run_.font.italic = b; }
  void set_segment_font_name(sv s) override { run_.font.name = std::string(s); }
  void set_segment_font_size(double point) override { run_.font.size = point; }
  void set_segment_font_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    run_.font.color = Color::rgb(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
  }
  void append_segment(sv s) override {
    run_.text = std::string(s);
    decode_escapes(run_.text);
    segments_ += run_.text;
    runs_.push_back(std::move(run_));
    run_ = RawRun();
  }
  size_t commit_segments() override {
    strings.add(segments_);
    segments_.clear();
    // A string of one run without a font of its own is plain text.
    if (runs_.size() > 1 || (runs_.size() == 1 && runs_[0].font.any())) runs[strings.size() - 1] = std::move(runs_);
    runs_.clear();
    return strings.size() - 1;
  }

  std::map<size_t, std::vector<RawRun>> runs;  // of the strings made of runs, by index

  // The table as the reader read it from the part, in place of what the import reported.
  void replace_strings(SharedTexts read, std::map<size_t, std::vector<RawRun>> read_runs) {
    strings = std::move(read);
    runs = std::move(read_runs);
  }

  SharedTexts strings;

 private:
  std::string decoded_;  // the last string appended, its escapes decoded
  std::string segments_;
  RawRun run_;
  std::vector<RawRun> runs_;
};

}  // namespace engine::files::xlsx
