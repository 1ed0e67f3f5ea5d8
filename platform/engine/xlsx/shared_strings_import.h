// What liborcus's import reports of the shared strings part: each string, rich text runs joined.
#pragma once

#include <orcus/spreadsheet/import_interface.hpp>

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

  std::vector<std::string> strings;

 private:
  std::string segments_;
};

}  // namespace engine::files::xlsx
