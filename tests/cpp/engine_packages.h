#pragma once
// Editing the parts of an XLSX package in memory, as another program could have written them.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/files.h"

namespace engine_test {

// Keeps what a save writes.
class MemorySink : public engine::ByteSink {
 public:
  void write(const char* data, size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// The bytes of a file.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bytes of the entry `index` of an open archive ("" when it cannot be opened).
inline std::string read_entry(zip_t* za, zip_uint64_t index) {
  std::string text;
  zip_file_t* f = zip_fopen_index(za, index, 0);
  if (!f) return text;
  char buf[4096];
  zip_int64_t n;
  while ((n = zip_fread(f, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  zip_fclose(f);
  return text;
}

// An XLSX package with one part edited, as another program could have written it.
inline std::string edit_part(const std::string& xlsx, const char* part, const std::function<std::string(std::string)>& edit) {
  zip_error_t err;
  zip_error_init(&err);
  void* copy = std::malloc(xlsx.size());
  std::memcpy(copy, xlsx.data(), xlsx.size());
  zip_source_t* src = zip_source_buffer_create(copy, xlsx.size(), 1, &err);
  zip_t* za = zip_open_from_source(src, 0, &err);
  zip_source_keep(src);
  zip_int64_t idx = zip_name_locate(za, part, 0);
  EXPECT_GE(idx, 0) << part;
  std::string text = read_entry(za, zip_uint64_t(idx));
  std::string edited = edit(text);
  EXPECT_NE(edited, text) << "the edit changed nothing in " << part;
  void* bytes = std::malloc(edited.size());
  std::memcpy(bytes, edited.data(), edited.size());
  zip_file_replace(za, zip_uint64_t(idx), zip_source_buffer(za, bytes, edited.size(), 1), 0);
  zip_close(za);
  std::string out;
  char buf[4096];
  zip_int64_t n;
  zip_source_open(src);
  while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

// The parts of an XLSX package by name, read with libzip; empty when it is no zip archive.
inline std::map<std::string, std::string> package_parts(const std::string& xlsx) {
  std::map<std::string, std::string> parts;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(xlsx.data(), xlsx.size(), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  if (!za) {
    if (src) zip_source_free(src);
    return parts;
  }
  for (zip_int64_t i = 0, n = zip_get_num_entries(za, 0); i < n; ++i)
    parts[zip_get_name(za, zip_uint64_t(i), 0)] = read_entry(za, zip_uint64_t(i));
  zip_close(za);
  return parts;
}

// The parts of the workbook as a save writes them, but for docProps/core.xml, which holds the time of
// the save: two saves of one workbook compare equal part for part.
inline std::map<std::string, std::string> saved_parts(engine::Workbook& wb) {
  MemorySink sink;
  engine::save_workbook(wb, sink);
  std::map<std::string, std::string> parts = package_parts(sink.bytes);
  parts.erase("docProps/core.xml");
  return parts;
}

// `s` with the first `from` replaced (a test failure when there is none).
inline std::string replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Where the first element `name` of `s` lies: its start tag from `begin` to `tag_end` (its '>'), and
// the whole element to `end` (past its end tag, or past the start tag of an empty element); `begin` is
// npos when `s` has none.
struct ElementSpan {
  size_t begin = std::string::npos, tag_end = std::string::npos, end = std::string::npos;
};

inline ElementSpan element_span(const std::string& s, const std::string& name) {
  const std::string open = "<" + name, close = "</" + name + ">";
  for (size_t at = s.find(open); at != std::string::npos; at = s.find(open, at + 1)) {
    const size_t after = at + open.size();
    if (after >= s.size() || std::string_view(" \t\r\n/>").find(s[after]) == std::string_view::npos) continue;
    const size_t tag_end = s.find('>', after);
    if (tag_end == std::string::npos) return {};
    if (s[tag_end - 1] == '/') return {at, tag_end, tag_end + 1};
    const size_t end_tag = s.find(close, tag_end);
    if (end_tag == std::string::npos) return {};
    return {at, tag_end, end_tag + close.size()};
  }
  return {};
}

// `s` with its first element `name` replaced by `by`; `s` as it was when it has none.
inline std::string replace_element(std::string s, const std::string& name, const std::string& by) {
  const ElementSpan e = element_span(s, name);
  if (e.begin != std::string::npos) s.replace(e.begin, e.end - e.begin, by);
  return s;
}

}  // namespace engine_test
