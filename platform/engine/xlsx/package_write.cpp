#include "engine/xlsx/package_write.h"

#include <zip.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/files_internal.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// A temporary file that goes when it is closed, in `folder` ("": the system's); null on failure.
FILE* temporary_file(const std::string& folder) {
  if (folder.empty()) return std::tmpfile();
  std::string pattern = folder + "/.tabrix-part-XXXXXX";
  const int fd = ::mkstemp(&pattern[0]);
  if (fd < 0) return nullptr;
  ::unlink(pattern.c_str());
  FILE* file = ::fdopen(fd, "w+b");
  if (!file) ::close(fd);
  return file;
}

// Parts wait for the zip in memory up to this many bytes in all; past it, each part that grows
// past kSmallPart goes on in a temporary file, while smaller ones stay held (a workbook of many
// small sheets would use a file each). A part's text grows by doubling, so the peak of a save is
// about 1.5 times the limit beside the cells.
constexpr size_t kHeldInMemory = size_t(4) << 20;
constexpr size_t kSmallPart = size_t(1) << 20;

}  // namespace

std::string rels_part_of(std::string_view part) {
  const size_t slash = part.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(part) + ".rels";
  return std::string(part.substr(0, slash + 1)) + "_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

std::string PartRelationships::add(std::string_view type, std::string_view target, bool external) {
  entries_.push_back({std::string(type), std::string(target), external});
  return "rId" + std::to_string(entries_.size());
}

void PartRelationships::write(XmlWriter& out) const {
  out.declaration();
  out.start("Relationships").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    out.start("Relationship").attr("Id", "rId" + std::to_string(i + 1)).attr("Type", e.type);
    out.attr("Target", e.target, e.external ? "an external address" : "a part name");
    if (e.external) out.attr("TargetMode", "External");
    out.end();
  }
  out.end();
}

PackageWriter::PackageWriter(const std::string& path, const std::string& shown, int level, std::string cache_folder)
    : shown_(shown), level_(std::clamp(level, 1, 9)), cache_folder_(std::move(cache_folder)) {
  int error = 0;
  zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip_) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    std::string what = zip_error_strerror(&e);
    zip_error_fini(&e);
    fail(ErrorKind::IO, "save", shown_, "the package could not be made: " + what);
  }
  // [Content_Types].xml comes first in the package, as readers that look for it there expect;
  // its content is known at the end.
  zip_source_t* none = zip_source_buffer(zip_, "", 0, 0);
  if (!none || zip_file_add(zip_, "[Content_Types].xml", none, ZIP_FL_ENC_UTF_8) != 0) {
    if (none) zip_source_free(none);
    fail_zip("the package could not be made");
  }
}

PackageWriter::~PackageWriter() {
  if (zip_) zip_discard(zip_);
}

void PackageWriter::fail_zip(const std::string& what) {
  std::string why = zip_ ? zip_strerror(zip_) : "";
  fail(ErrorKind::IO, "save", shown_, what + (why.empty() ? "" : ": " + why));
}

void PackageWriter::add(const std::string& name, std::string_view content_type,
                        const std::function<void(XmlWriter&)>& write) {
  Content content;
  struct FileCloser {
    Content& c;
    ~FileCloser() {
      if (c.file) std::fclose(c.file);
    }
  } closer{content};
  std::string failed;
  XmlWriter out([&](const char* data, size_t n) {
    if (!content.file && held_bytes_ + content.bytes.size() + n > kHeldInMemory && content.bytes.size() + n > kSmallPart) {
      content.file = temporary_file(cache_folder_);
      if (!content.file) fail(ErrorKind::IO, "save", shown_, "no temporary file for the part " + name + ": " + std::strerror(errno));
      if (!content.bytes.empty() && std::fwrite(content.bytes.data(), 1, content.bytes.size(), content.file) != content.bytes.size())
        fail(ErrorKind::IO, "save", shown_, "writing the part " + name + " failed: " + std::strerror(errno));
      std::string().swap(content.bytes);
    }
    if (!content.file) {
      content.bytes.append(data, n);
    } else if (std::fwrite(data, 1, n, content.file) != n) {
      fail(ErrorKind::IO, "save", shown_, "writing the part " + name + " failed: " + std::strerror(errno));
    }
  });
  write(out);
  out.finish();
  store(name, content);
  if (!content_type.empty()) overrides_.emplace_back("/" + name, std::string(content_type));
}

void PackageWriter::store(const std::string& name, Content& content, bool first) {
  zip_source_t* source;
  if (content.file) {
    // libzip reads the file from where it stands.
    if (std::fflush(content.file) != 0 || std::fseek(content.file, 0, SEEK_SET) != 0)
      fail(ErrorKind::IO, "save", shown_, "writing the part " + name + " failed: " + std::strerror(errno));
    source = zip_source_filep(zip_, content.file, 0, -1);
    if (source) content.file = nullptr;  // the source closes it
  } else {
    held_bytes_ += content.bytes.size();
    const std::string& bytes = held_.emplace_back(std::move(content.bytes));
    source = zip_source_buffer(zip_, bytes.data(), bytes.size(), 0);
  }
  if (!source) fail_zip("the part " + name + " could not be added");
  const zip_int64_t index = first ? (zip_file_replace(zip_, 0, source, 0) == 0 ? 0 : -1)
                                  : zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    fail_zip("the part " + name + " could not be added");
  }
  if (zip_set_file_compression(zip_, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level_)) != 0)
    fail_zip("the part " + name + " could not be compressed");
}

void PackageWriter::close() {
  Content types;
  XmlWriter out([&](const char* data, size_t n) { types.bytes.append(data, n); });
  out.declaration();
  out.start("Types").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
  out.start("Default").attr("Extension", "rels").attr("ContentType", "application/vnd.openxmlformats-package.relationships+xml").end();
  out.start("Default").attr("Extension", "xml").attr("ContentType", "application/xml").end();
  out.start("Default").attr("Extension", "vml").attr("ContentType", "application/vnd.openxmlformats-officedocument.vmlDrawing").end();
  for (const auto& [part, type] : overrides_) out.start("Override").attr("PartName", part).attr("ContentType", type).end();
  out.finish();
  store("[Content_Types].xml", types, true);
  ::zip* z = zip_;
  if (zip_close(z) != 0) fail_zip("writing the package failed");
  zip_ = nullptr;
}

}  // namespace engine::files::xlsx
