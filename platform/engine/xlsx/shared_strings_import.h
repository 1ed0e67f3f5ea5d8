// What liborcus's import reports of the shared strings part: each string, rich text runs joined.
#pragma once

#include <orcus/spreadsheet/import_interface.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

class SharedStringsImport : public orcus::spreadsheet::iface::import_shared_strings {
 public:
  size_t append(sv s) override {
    strings.emplace_back(s);
    return strings.size() - 1;
  }
  size_t add(sv s) override { return append(s); }
  void set_segment_font(size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(sv) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void append_segment(sv s) override { segments_.append(s); }
  size_t commit_segments() override {
    strings.push_back(std::move(segments_));
    segments_.clear();
    return strings.size() - 1;
  }

  // How many cells name each string, so that the last of them to be built takes the string instead
  // of a copy of it. A string a cell names beyond the table as it stands then is not counted, so is
  // never taken; nor is one named more times than a count holds.
  void count_use(size_t id) {
    if (id >= strings.size()) return;
    if (uses_.size() < strings.size()) uses_.resize(strings.size());
    if (uses_[id] != UINT32_MAX) ++uses_[id];
  }
  std::string take(size_t id) {
    if (id < uses_.size() && uses_[id] != 0 && uses_[id] != UINT32_MAX && --uses_[id] == 0) return std::move(strings[id]);
    return strings[id];
  }

  std::vector<std::string> strings;

 private:
  std::string segments_;
  std::vector<uint32_t> uses_;
};

}  // namespace engine::files::xlsx
