// The shared strings: each string, rich text runs joined, its escapes decoded, and the runs of
// those made of runs. The reader reads the part itself (read_shared_strings); liborcus's import,
// which this also is, reports it when liborcus reads the cells.
#pragma once

#include <orcus/spreadsheet/import_interface.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/xlsx/reader.h"
#include "engine/xlsx/text_escape.h"

namespace engine::files::xlsx {

class SharedStringsImport : public orcus::spreadsheet::iface::import_shared_strings {
 public:
  size_t append(sv s) override {
    decode_escapes(strings.emplace_back(s));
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
    strings.push_back(std::move(segments_));
    segments_.clear();
    // A string of one run without a font of its own is plain text.
    if (runs_.size() > 1 || (runs_.size() == 1 && runs_[0].font.any())) runs[strings.size() - 1] = std::move(runs_);
    runs_.clear();
    return strings.size() - 1;
  }

  std::map<size_t, std::vector<RawRun>> runs;  // of the strings made of runs, by index

  // How many cells name each string, so that the last of them to be built takes the string instead
  // of a copy of it. A string a cell names beyond the table as it stands then is not counted, so is
  // never taken; nor is one named more times than a count holds.
  void count_use(size_t id) {
    if (id >= strings.size()) return;
    if (uses_.size() < strings.size()) uses_.resize(strings.size());
    if (uses_[id] != UINT32_MAX) ++uses_[id];
  }
  // The table as the reader read it from the part, in place of what the import reported.
  void replace_strings(std::vector<std::string> read, std::map<size_t, std::vector<RawRun>> read_runs) {
    strings = std::move(read);
    runs = std::move(read_runs);
    uses_.clear();
  }
  std::string take(size_t id) {
    if (id < uses_.size() && uses_[id] != 0 && uses_[id] != UINT32_MAX && --uses_[id] == 0) return std::move(strings[id]);
    return strings[id];
  }

  std::vector<std::string> strings;

 private:
  std::string segments_;
  RawRun run_;
  std::vector<RawRun> runs_;
  std::vector<uint32_t> uses_;
};

}  // namespace engine::files::xlsx
