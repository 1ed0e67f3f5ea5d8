// The zip package of the XLSX writer: parts written through an XmlWriter, compressed by libzip
// when the package is closed, with the [Content_Types].xml part made of what was added.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/xlsx/xml_writer.h"

struct zip;

namespace engine::files::xlsx {

// The .rels part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels").
std::string rels_part_of(std::string_view part);

class PackageWriter {
 public:
  // Creates the package at `path` (the caller's temporary file); `shown` names it in errors.
  // `level`: the deflate level of the parts, 1 (fastest) to 9 (smallest); `cache_folder`: where the
  // parts past what is held in memory wait ("" the system's temporary folder).
  PackageWriter(const std::string& path, const std::string& shown, int level = 1, std::string cache_folder = "");
  ~PackageWriter();  // a package not closed is discarded
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // Writes the part `name` of `content_type` through `write`; a part of the extension's default type
  // (.rels, .vml) gives "".
  void add(const std::string& name, std::string_view content_type, const std::function<void(XmlWriter&)>& write);
  // Writes [Content_Types].xml and the zip's directory. Throws EngineError (IO) naming the file.
  void close();

 private:
  // A part's bytes: in memory, or in a temporary file once the parts held pass a size.
  struct Content {
    std::string bytes;
    FILE* file = nullptr;
  };
  void store(const std::string& name, Content& content, bool first = false);
  [[noreturn]] void fail_zip(const std::string& what);

  std::string shown_;
  int level_;
  std::string cache_folder_;
  ::zip* zip_ = nullptr;
  std::deque<std::string> held_;  // the bytes libzip reads at close
  size_t held_bytes_ = 0;
  std::vector<std::pair<std::string, std::string>> overrides_;
};

}  // namespace engine::files::xlsx
