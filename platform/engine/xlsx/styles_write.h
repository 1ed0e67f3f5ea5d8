// The styles part of the XLSX writer: the cell formats the sheets ask for, numbered as they ask,
// and the named styles; written once the sheets are.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/workbook.h"
#include "engine/xlsx/vocabulary.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

class StylesWriter {
 public:
  StylesWriter(const Workbook& wb, const std::string& shown);

  // The cellXfs index of an engine style id.
  uint32_t xf_of(uint32_t style_id);
  // The dxfs index of a rule's differential style, kNoDxf when it sets nothing.
  uint32_t dxf_of(const Style& s);

  void write(XmlWriter& out) const;

 private:
  struct Xf {
    uint32_t font, fill, border, number, parent;
    const Style* style;  // alignment and protection
  };
  uint32_t add_xf(const Style& s, uint32_t parent, std::vector<Xf>& list, std::map<std::string, uint32_t>& index);
  uint32_t font_of(const Font& f);
  uint32_t fill_of(const Fill& f);
  uint32_t border_of(const Borders& b);
  uint32_t number_of(const Style& s);
  uint32_t parent_of(const Style& s) const;
  void write_xf(XmlWriter& out, const Xf& xf, bool cell) const;

  const Workbook& wb_;
  std::string shown_;
  std::vector<Font> fonts_;
  std::map<std::string, uint32_t> font_index_;
  std::vector<Fill> fills_;
  std::map<std::string, uint32_t> fill_index_;
  std::vector<Borders> borders_;
  std::map<std::string, uint32_t> border_index_;
  std::vector<std::pair<uint32_t, std::string>> codes_;  // custom number formats by id
  std::map<std::string, uint32_t> code_index_;
  std::vector<Xf> style_xfs_, cell_xfs_;
  std::map<std::string, uint32_t> style_xf_index_, cell_xf_index_;
  std::vector<std::pair<std::string, uint32_t>> named_;  // name, cellStyleXfs index
  std::unordered_map<uint32_t, uint32_t> xf_by_id_;
  std::vector<Style> dxfs_;
  std::map<std::string, uint32_t> dxf_index_;
  uint32_t last_id_ = 0, last_xf_ = 0;
};

}  // namespace engine::files::xlsx
