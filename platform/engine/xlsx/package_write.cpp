#include "engine/xlsx/package_write.h"

#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "engine/file_formats.h"
#include "engine/xlsx/write_context.h"
#include "engine/xlsx/zip_entries.h"

namespace engine::files::xlsx {

// A spilled part as libzip reads it at close: its bytes in the spill file, and where it reads.
struct SpilledPart {
  int fd;
  uint64_t start, size, at = 0;
  time_t mtime;
  zip_error_t error;
  ~SpilledPart() { zip_error_fini(&error); }
};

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

// libzip's source of a spilled part: its bytes read from the spill file by position, which every
// spilled part shares (the writer closes the file once libzip is done).
zip_int64_t read_spilled(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& part = *static_cast<SpilledPart*>(state);
  switch (command) {
  case ZIP_SOURCE_OPEN:
    part.at = 0;
    return 0;
  case ZIP_SOURCE_READ: {
    const uint64_t n = std::min<uint64_t>(length, part.size - part.at);
    for (uint64_t done = 0; done < n;) {
      const ssize_t got = ::pread(part.fd, static_cast<char*>(data) + done, size_t(n - done), off_t(part.start + part.at + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        zip_error_set(&part.error, ZIP_ER_READ, got < 0 ? errno : EIO);
        return -1;
      }
      done += uint64_t(got);
    }
    part.at += n;
    return zip_int64_t(n);
  }
  case ZIP_SOURCE_CLOSE:
  case ZIP_SOURCE_FREE: return 0;
  case ZIP_SOURCE_STAT: {
    auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &part.error);
    if (!st) return -1;
    st->size = part.size;
    st->mtime = part.mtime;
    st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(*st);
  }
  case ZIP_SOURCE_ERROR: return zip_error_to_data(&part.error, data, length);
  case ZIP_SOURCE_SEEK: {
    const zip_int64_t to = zip_source_seek_compute_offset(part.at, part.size, data, length, &part.error);
    if (to < 0) return -1;
    part.at = uint64_t(to);
    return 0;
  }
  case ZIP_SOURCE_TELL: return zip_int64_t(part.at);
  case ZIP_SOURCE_SUPPORTS:
    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                          ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                          ZIP_SOURCE_SUPPORTS, -1);
  default: zip_error_set(&part.error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// The little-endian fields of zip headers.
void put16(std::string& to, uint32_t v) { to += {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
void put32(std::string& to, uint64_t v) {
  if (v > 0xFFFFFFFFu) throw std::length_error("a package past 4 GB");
  put16(to, uint32_t(v & 0xFFFF));
  put16(to, uint32_t(v >> 16));
}

void put_fields(std::string& to, const std::string& name, const EntryFields& e) {
  put16(to, 20);  // needs 2.0
  put16(to, e.flags);
  put16(to, e.method);
  put16(to, e.time);
  put16(to, e.date);
  put32(to, e.crc);
  put32(to, e.packed);
  put32(to, e.size);
  put16(to, uint32_t(name.size()));
  put16(to, 0);  // no extra field
}

// A time as the zip headers hold it: local time in two-second steps (1980-01-01 before 1980).
void put_dos_time(time_t when, EntryFields& e) {
  std::tm tm{};
  if (!localtime_r(&when, &tm) || tm.tm_year < 80) return;
  e.time = uint32_t((tm.tm_hour << 11) + (tm.tm_min << 5) + (tm.tm_sec >> 1));
  e.date = uint32_t((((tm.tm_year - 80) & 0x7F) << 9) + ((tm.tm_mon + 1) << 5) + tm.tm_mday);
}

}  // namespace

void put_entry(std::string& out, uint64_t base, std::string& directory, const std::string& name, const EntryFields& e,
               uint32_t made_by, uint32_t external) {
  if (name.size() > 0xFFFF) throw std::length_error("a part name of more than 65,535 bytes");
  const uint64_t offset = base + out.size();
  put32(out, 0x04034B50);
  put_fields(out, name, e);
  out += name;
  put32(directory, 0x02014B50);
  put16(directory, made_by);
  put_fields(directory, name, e);
  put16(directory, 0);  // comment
  put16(directory, 0);  // disk
  put16(directory, 0);  // internal attributes
  put32(directory, external);
  put32(directory, offset);
  directory += name;
}

void put_directory(std::string& out, uint64_t base, const std::string& directory, size_t entries) {
  if (entries > 0xFFFF) throw std::length_error("a package of more than 65,535 parts");
  const uint64_t directory_at = base + out.size();
  out += directory;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(entries));
  put16(out, uint32_t(entries));
  put32(out, directory.size());
  put32(out, directory_at);
  put16(out, 0);
}

std::string PartRelationships::add(std::string_view type, std::string_view target, bool external) {
  entries_.push_back({std::string(type), std::string(target), external});
  return "rId" + std::to_string(entries_.size());
}

void PartRelationships::write(XmlWriter& out) const {
  out.declaration();
  out.start("Relationships").attr("xmlns", kPackageRelationshipsNs);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    out.start("Relationship").attr("Id", "rId" + std::to_string(i + 1)).attr("Type", e.type);
    out.attr("Target", e.target, e.external ? "an external address" : "a part name");
    if (e.external) out.attr("TargetMode", "External");
    out.end();
  }
  out.end();
}

PackageWriter::PackageWriter(const std::string& path, const std::string& shown, int level, std::string cache_folder,
                             HeldParts held)
    : path_(path), shown_(shown), level_(std::clamp(level, 1, 9)), cache_folder_(std::move(cache_folder)), limits_(held) {}

PackageWriter::~PackageWriter() {
  if (zip_) zip_discard(zip_);  // before the file its sources read
  if (spill_) std::fclose(spill_);
}

void PackageWriter::fail_zip(const std::string& what) {
  std::string why = zip_ ? zip_strerror(zip_) : "";
  fail(ErrorKind::IO, "save", shown_, what + (why.empty() ? "" : ": " + why));
}

void PackageWriter::add(const std::string& name, std::string_view content_type,
                        const std::function<void(XmlWriter&)>& write) {
  Content content;
  XmlWriter out([&](const char* data, size_t n) {
    if (!content.spilled && held_bytes_ + content.size + n > limits_.held && content.size + n > limits_.part)
      spill(name, content);
    if (!content.spilled) {
      content.hold(data, n);
      return;
    }
    if (std::fwrite(data, 1, n, spill_) != n)
      fail(ErrorKind::IO, "save", shown_, "writing the part " + name + " failed: " + std::strerror(errno));
    spill_end_ += n;
  });
  write(out);
  out.finish();
  store(name, content);
  if (!content_type.empty()) overrides_.emplace_back("/" + name, std::string(content_type));
}

// The part goes on at the end of the spill file, made on first use, with what it holds so far.
void PackageWriter::spill(const std::string& name, Content& content) {
  if (!spill_) {
    spill_ = temporary_file(cache_folder_);
    if (!spill_) fail(ErrorKind::IO, "save", shown_, "no temporary file for the part " + name + ": " + std::strerror(errno));
  }
  content.spilled = true;
  content.start = spill_end_;
  for (const std::string& piece : content.pieces)
    if (std::fwrite(piece.data(), 1, piece.size(), spill_) != piece.size())
      fail(ErrorKind::IO, "save", shown_, "writing the part " + name + " failed: " + std::strerror(errno));
  spill_end_ += content.size;
  content.pieces.clear();
  content.size = 0;
}

void PackageWriter::store(const std::string& name, Content& content) {
  if (content.spilled) {
    // libzip reads the part at close, by its place in the file.
    if (std::fflush(spill_) != 0)
      fail(ErrorKind::IO, "save", shown_, "writing the part " + name + " failed: " + std::strerror(errno));
    content.size = size_t(spill_end_ - content.start);
  } else {
    held_bytes_ += content.size;
  }
  parts_.push_back({name, std::move(content)});
}

void PackageWriter::put(const std::string& name, Content& content) {
  zip_source_t* source;
  if (content.spilled) {
    SpilledPart& part = *spilled_.emplace_back(std::make_unique<SpilledPart>());
    part.fd = fileno(spill_);
    part.start = content.start;
    part.size = content.size;
    part.mtime = std::time(nullptr);
    zip_error_init(&part.error);
    source = zip_source_function(zip_, read_spilled, &part);
  } else {
    // Pieces as they were written, never copied into one: a part's bytes are held once.
    std::vector<zip_buffer_fragment_t> fragments;
    for (std::string& piece : content.pieces) fragments.push_back({reinterpret_cast<zip_uint8_t*>(&piece[0]), piece.size()});
    source = fragments.empty() ? zip_source_buffer(zip_, nullptr, 0, 0)
                               : zip_source_buffer_fragment(zip_, fragments.data(), fragments.size(), 0);
  }
  if (!source) fail_zip("the part " + name + " could not be added");
  const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    fail_zip("the part " + name + " could not be added");
  }
  if (zip_set_file_compression(zip_, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level_)) != 0)
    fail_zip("the part " + name + " could not be compressed");
}

void PackageWriter::close() {
  Content types;
  XmlWriter out([&](const char* data, size_t n) { types.hold(data, n); });
  out.declaration();
  out.start("Types").attr("xmlns", kContentTypesNs);
  out.start("Default").attr("Extension", "rels").attr("ContentType", kRelationshipsType).end();
  out.start("Default").attr("Extension", "xml").attr("ContentType", "application/xml").end();
  out.start("Default").attr("Extension", "vml").attr("ContentType", kVmlDrawingType).end();
  for (const auto& [part, type] : overrides_) out.start("Override").attr("PartName", part).attr("ContentType", type).end();
  out.finish();
  // [Content_Types].xml comes first in the package, as readers that look for it there expect.
  parts_.insert(parts_.begin(), Part{kContentTypesPart, std::move(types)});
  // A package of held parts within the headers' 32-bit fields is written here as it is deflated,
  // in pieces of 256 KB; one with parts in the spill file (or past those fields) by libzip.
  uint64_t bound = 0;
  for (const Part& part : parts_) bound += part.content.size + part.content.size / 8 + part.name.size() + 256;
  if (!spill_ && parts_.size() <= 0xFFFF && bound < (uint64_t(1) << 31)) return write_deflated();
  int code = 0;
  zip_ = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip_) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string what = zip_error_strerror(&e);
    zip_error_fini(&e);
    fail(ErrorKind::IO, "save", shown_, "the package could not be made: " + what);
  }
  for (Part& part : parts_) put(part.name, part.content);
  if (zip_close(zip_) != 0) fail_zip("writing the package failed");
  zip_ = nullptr;
}

// The package of the held parts into the file, each part deflated at the writer's level through one
// stream (reset for each part, not made again), its headers as libzip writes them: made by Unix 6.3,
// needing 2.0, the level's flag bits, a file of mode 0666, the time of the save in local time. What
// is written waits in a buffer of 256 KB: the package is never held whole beside its parts.
void PackageWriter::write_deflated() {
  const auto failed = [&](const char* what, int err) {
    fail(ErrorKind::IO, "save", shown_, std::string(what) + ": " + std::strerror(err));
  };
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) failed("the package could not be made", errno);
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::ftruncate(fd, 0) != 0) failed("writing the package failed", errno);
  std::string out, directory, packed;
  uint64_t written = 0;
  const auto flush = [&] {
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed("writing the package failed", errno);
      done += size_t(n);
    }
    written += out.size();
    out.clear();
  };
  z_stream zs{};
  if (deflateInit2(&zs, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  struct End {
    z_stream& zs;
    ~End() { deflateEnd(&zs); }
  } end{zs};
  EntryFields e;
  e.method = ZIP_CM_DEFLATE;
  put_dos_time(std::time(nullptr), e);
  const uint32_t level_flags = level_ < 3 ? 4 : level_ > 7 ? 2
                                                           : 0;
  for (const Part& part : parts_) {
    const Content& c = part.content;
    e.flags = level_flags;
    for (unsigned char ch : part.name)
      if (ch >= 0x80) e.flags |= 0x800;  // a name past ASCII is marked UTF-8
    e.crc = uint32_t(crc32_z(0, nullptr, 0));
    packed.clear();
    deflateReset(&zs);
    for (size_t i = 0; i <= c.pieces.size(); ++i) {
      const bool last = i == c.pieces.size();
      const std::string_view piece = last ? std::string_view() : std::string_view(c.pieces[i]);
      if (!piece.empty()) e.crc = uint32_t(crc32_z(e.crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      zs.avail_in = uInt(piece.size());
      int rc;
      do {
        char buffer[16 * 1024];
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        packed.append(buffer, sizeof buffer - zs.avail_out);
      } while (zs.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    e.size = c.size;
    e.packed = packed.size();
    put_entry(out, written, directory, part.name, e, 0x033F, 0100666u << 16);
    out += packed;
    if (out.size() >= (size_t(256) << 10)) flush();
  }
  put_directory(out, written, directory, parts_.size());
  flush();
  closer.fd = -1;
  if (::close(fd) != 0) failed("writing the package failed", errno);
}

}  // namespace engine::files::xlsx
