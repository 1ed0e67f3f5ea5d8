// Packages assembled from fuzzed parts, and the shapes a small input stands for.
//
// A part's text may hold repeats: the byte 0x02, a count (three bytes, little-endian), then two
// strings each led by its length (one byte); it stands for the first string `count` times followed
// by the second `count` times ("<a>" and "</a>" make elements nested `count` deep, a second string
// left empty a plain run). What a repeat expands to is bounded (kExpandedBytes an input), so that
// a run stays fast while a few bytes still describe a deep or a long part.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "engine/files.h"
#include "engine/workbook.h"
#include "support/packages.h"

namespace fuzz {

class Keep : public engine::ByteSink {
 public:
  void write(const char* data, size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// A package of one sheet: text, a number format, a formula, a merge, a name.
inline const std::string& base_package() {
  static const std::string bytes = [] {
    engine::Workbook wb;
    engine::Worksheet& ws = wb.sheet(0);
    ws.set_value(0, 0, engine::CellValue::string("text"));
    ws.set_value(0, 1, engine::CellValue::number(1.5));
    ws.set_number_format(0, 1, "0.00%");
    ws.set_formula(0, 2, "=A1&B1");
    ws.merge(engine::Area{1, 0, 2, 1});
    wb.add_name("n", "=Sheet1!$A$1");
    Keep sink;
    engine::save_workbook(wb, sink);
    return sink.bytes;
  }();
  return bytes;
}

constexpr size_t kExpandedBytes = size_t(8) << 20;

// The text with its repeats expanded; a repeat cut short by the end of the text is left as it is.
inline std::string expand(std::string_view in, size_t& budget) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    if (in[i] != '\x02' || in.size() - i < 5) {
      out += in[i++];
      continue;
    }
    size_t count = uint8_t(in[i + 1]) | size_t(uint8_t(in[i + 2])) << 8 | size_t(uint8_t(in[i + 3])) << 16;
    size_t at = i + 4;
    std::string_view runs[2];
    bool whole = true;
    for (std::string_view& run : runs) {
      if (at >= in.size() || in.size() - at - 1 < uint8_t(in[at])) {
        whole = false;
        break;
      }
      run = in.substr(at + 1, uint8_t(in[at]));
      at += 1 + run.size();
    }
    if (!whole) {
      out += in[i++];
      continue;
    }
    size_t each = runs[0].size() + runs[1].size();
    if (each) count = std::min(count, budget / each);
    budget -= count * each;
    for (std::string_view run : runs)
      for (size_t k = 0; k < count; ++k) out += run;
    i = at;
  }
  return out;
}

// The parts of a package by name, as libzip reads them.
inline std::map<std::string, std::string> parts_of(const std::string& package) {
  std::map<std::string, std::string> parts;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(package.data(), package.size(), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  zip_error_fini(&err);
  if (!za) {
    if (src) zip_source_free(src);
    return parts;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
    if (!f) continue;
    std::string text;
    char buf[16384];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    zip_fclose(f);
    parts[zip_get_name(za, zip_uint64_t(i), 0)] = std::move(text);
  }
  zip_discard(za);
  return parts;
}

// A zip of the parts, stored (the screen's limits see a package that inflates to what it holds).
inline std::string zip_of(const std::map<std::string, std::string>& parts) {
  return test_support::stored_package({parts.begin(), parts.end()});
}

}  // namespace fuzz
