// The XLSX writer's package: parts written through an XmlWriter, held or spilled until the package
// is closed, then compressed into the zip with the [Content_Types].xml part made of what was added.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/xlsx/xml_writer.h"

struct zip;

namespace engine::files::xlsx {

// How much of a package waits in memory for the zip: up to `held` bytes in all; past that, each part
// that grows past `part` goes on in the one temporary file the package's large parts share, while
// smaller ones stay held (a workbook of many small sheets would spill them all). A part is held in
// the pieces its writer hands over, never copied into one string that grows by doubling.
struct HeldParts {
  size_t held = size_t(4) << 20;
  size_t part = size_t(1) << 20;
};

struct SpilledPart;

class PackageWriter {
 public:
  // Makes the package at `path` (the caller's temporary file) when it is closed; `shown` names it in
  // errors. `level`: the deflate level of the parts, 1 (fastest) to 9 (smallest); `cache_folder`:
  // where the parts past what is held in memory wait ("" the system's temporary folder).
  PackageWriter(const std::string& path, const std::string& shown, int level = 1, std::string cache_folder = "",
                HeldParts held = {});
  ~PackageWriter();  // a package not closed is discarded
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // Writes the part `name` of `content_type` through `write`; a part of the extension's default type
  // (.rels, .vml) gives "".
  void add(const std::string& name, std::string_view content_type, const std::function<void(XmlWriter&)>& write);
  // Writes [Content_Types].xml and the zip's directory. Throws EngineError (IO) naming the file.
  // A package whose parts are all held is deflated part by part into the file, in pieces of 256 KB,
  // never held whole; one with parts in the spill file is written by libzip.
  void close();

 private:
  // A part's bytes: in memory in the pieces the writer hands over, or `size` bytes from `start` on
  // in the spill file once the parts held pass a size.
  struct Content {
    std::vector<std::string> pieces;
    size_t size = 0;
    bool spilled = false;
    uint64_t start = 0;
    void hold(const char* data, size_t n) {
      pieces.emplace_back(data, n);
      size += n;
    }
  };
  struct Part {
    std::string name;
    Content content;
  };
  void spill(const std::string& name, Content& content);
  void store(const std::string& name, Content& content);
  void put(const std::string& name, Content& content);  // into the zip, at close
  void write_deflated();
  [[noreturn]] void fail_zip(const std::string& what);

  std::string path_, shown_;
  int level_;
  std::string cache_folder_;
  HeldParts limits_;
  ::zip* zip_ = nullptr;
  std::vector<Part> parts_;  // in the order they were added; libzip reads them at close
  size_t held_bytes_ = 0;
  // The large parts, one after another in one file: a package of many opens one file, not one each.
  FILE* spill_ = nullptr;
  uint64_t spill_end_ = 0;
  std::vector<std::unique_ptr<SpilledPart>> spilled_;  // libzip's sources point at them
  std::vector<std::pair<std::string, std::string>> overrides_;
};

}  // namespace engine::files::xlsx
