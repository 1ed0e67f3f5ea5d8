/*
 * Opens workbooks from paths, memory or streams and saves them back to paths or streams. Opening
 * reads the bytes into a growable memory mapping, settles the format from the options or the
 * content, hands over to the XLSX or text reader and then applies the load options that change the
 * finished workbook. Saving settles the format first, and a save to a path writes a temporary file
 * that takes the target's place once complete. Failures are raised as an EngineError that names
 * the file, or "the stream" when there is no path.
 */
#include "engine/files.h"
#include "engine/ascii.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/file_formats.h"
#include "engine/filter.h"
#include "engine/package_format.h"
#include "engine/page_setup.h"
#include "engine/validation.h"
#include "engine/xlsx/screen.h"
#include "engine/xlsx/vocabulary.h"

namespace engine {

namespace files {

// The name "the stream" is a marker for input or output without a path and is shown without
// quotes; other names are quoted, as in: Cannot open "a.xlsx": it is empty.
void fail(ErrorKind kind, const char* verb, const std::string& name, const std::string& what) {
  std::string shown = name == "the stream" ? name : "\"" + name + "\"";
  throw EngineError(kind, std::string("Cannot ") + verb + " " + shown + ": " + what);
}

}  // namespace files

using files::fail;

namespace {

// "book.xlsx" gives ".", "/book.xlsx" gives "/" and "/data/book.xlsx" gives "/data", so the result
// can be used as a folder in each case.
std::string parent_folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `folder` and the folders above it that do not exist (saving `shown`).
void make_folders(const std::string& folder, const std::string& shown) {
  // Walks the path from the top: for "/a/b/c" it tries "/a", "/a/b" and then the whole. The search
  // starts at 1 to step over a leading slash. EEXIST is accepted because another process may make
  // the folder between the check and the mkdir.
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (!part.empty() && !is_folder(part) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      fail(ErrorKind::IO, "save", shown, "the folder \"" + part + "\" cannot be made: " + std::strerror(errno));
    if (at == std::string::npos) return;
  }
}

// ENOENT covers both a missing file and a missing folder above it, so the folder is looked at to
// tell the two apart.
[[noreturn]] void fail_errno(int err, const char* verb, const std::string& path) {
  if (err == ENOENT) {
    std::string folder = parent_folder(path);
    if (!is_folder(folder)) fail(ErrorKind::DirectoryNotFound, verb, path, "the folder \"" + folder + "\" does not exist");
    fail(ErrorKind::FileNotFound, verb, path, "the file does not exist");
  }
  if (err == ENOTDIR) fail(ErrorKind::DirectoryNotFound, verb, path, "a part of the path is not a folder");
  if (err == EISDIR) fail(ErrorKind::IO, verb, path, "it is a folder, not a file");
  fail(ErrorKind::IO, verb, path, std::strerror(err));
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool looks_like_text(std::string_view s) {
  // UTF-16 text is accepted by its byte order mark, since the zero bytes it usually holds would
  // fail the test below.
  if (starts_with(s, "\xFF\xFE") || starts_with(s, "\xFE\xFF")) return true;
  // At most the first 64 KB are examined, which bounds the cost for large files.
  size_t n = std::min<size_t>(s.size(), 1 << 16);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) return false;
  }
  return true;
}

// Judges by the first line alone. One tab against one comma gives tab-delimited, one tab against
// two commas gives CSV, and a line with neither is CSV.
FileFormat text_kind(std::string_view s) {
  size_t end = s.find('\n');
  std::string_view line = s.substr(0, end);
  size_t tabs = 0, commas = 0;
  for (char c : line) {
    tabs += c == '\t';
    commas += c == ',';
  }
  if (tabs > 0 && tabs >= commas) return FileFormat::TabDelimited;
  return FileFormat::Csv;
}

}  // namespace

const char* file_format_name(FileFormat f) {
  switch (f) {
  case FileFormat::Csv: return "CSV";
  case FileFormat::Xlsx: return "XLSX";
  case FileFormat::Xlsm: return "XLSM";
  case FileFormat::Xltx: return "XLTX";
  case FileFormat::Xltm: return "XLTM";
  case FileFormat::Xlam: return "XLAM";
  case FileFormat::Tsv: return "TSV";
  case FileFormat::TabDelimited: return "tab-delimited text";
  case FileFormat::Html: return "HTML";
  case FileFormat::Ods: return "OpenDocument spreadsheet (ODS)";
  case FileFormat::Fods: return "flat OpenDocument spreadsheet (FODS)";
  case FileFormat::Xls: return "Excel 97-2003 (XLS) or encrypted";
  case FileFormat::SpreadsheetML: return "SpreadsheetML 2003";
  case FileFormat::Xlsb: return "binary workbook (XLSB)";
  case FileFormat::Pdf: return "PDF";
  case FileFormat::Unknown: return "unknown";
  }
  return "unknown";
}

bool can_open(FileFormat f) {
  return files::is_workbook_package(f) || f == FileFormat::Csv || f == FileFormat::Tsv || f == FileFormat::TabDelimited;
}

// Narrower than can_open: macro and template packages can be read, but among the package formats
// XLSX alone is written.
bool can_save(FileFormat f) {
  return f == FileFormat::Xlsx || f == FileFormat::Csv || f == FileFormat::Tsv || f == FileFormat::TabDelimited;
}

void check_can_save(FileFormat f, const std::string& target, const char* name) {
  if (!can_save(f))
    fail(ErrorKind::FileFormat, "save", target,
         std::string("saving as ") + name + " is not supported (XLSX, CSV, TSV and tab-delimited text are)");
}

// Part names decide first, since they tell binary and OpenDocument files apart; the content types
// then tell a plain workbook from a template or one with macros.
FileFormat files::package_format(const std::vector<std::string>& names, std::string_view types) {
  bool workbook_xml = false;
  for (const std::string& n : names) {
    if (n == xlsx::kBinaryWorkbookPart) return FileFormat::Xlsb;
    if (n == xlsx::kWorkbookPart) workbook_xml = true;
    if (n == "mimetype" || n == "content.xml") {
      for (const std::string& m : names)
        if (m == "content.xml") return FileFormat::Ods;
    }
  }
  if (!workbook_xml) {
    // A package whose workbook part has another name still says so in its content types.
    if (types.find("spreadsheetml.sheet.main+xml") == std::string::npos &&
        types.find("ms-excel.sheet.macroEnabled.main+xml") == std::string::npos &&
        types.find("spreadsheetml.template.main+xml") == std::string::npos)
      return FileFormat::Unknown;
  }
  // The order matters: the macro template's type contains the text searched for on the next line,
  // so testing that one first would report such a template as XLSM.
  if (types.find("template.macroEnabled.main+xml") != std::string::npos) return FileFormat::Xltm;
  if (types.find("macroEnabled.main+xml") != std::string::npos) return FileFormat::Xlsm;
  if (types.find("spreadsheetml.template.main+xml") != std::string::npos) return FileFormat::Xltx;
  return FileFormat::Xlsx;
}

// The two signatures are those of a zip's first entry and of the closing record, which is where an
// archive without entries begins.
bool files::is_zip_package(std::string_view content) {
  return starts_with(content, "PK\x03\x04") || starts_with(content, "PK\x05\x06");
}

// Tests go from the most certain signs to the weakest: binary signatures, then XML and HTML
// markers near the start, then whether the bytes could be text at all.
FileFormat detect_format(std::string_view s) {
  if (files::is_zip_package(s)) return files::open_package(s).format;
  // Must come before the XLS test, because an encrypted package starts with the same compound file
  // signature.
  if (is_encrypted_package(s)) return FileFormat::Xlsx;
  if (starts_with(s, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return FileFormat::Xls;
  if (starts_with(s, "%PDF")) return FileFormat::Pdf;
  std::string head = ascii_lower(s.substr(0, 512));
  if (head.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string::npos) return FileFormat::SpreadsheetML;
  // A flat OpenDocument file is one XML document whose root is office:document (its namespace
  // declarations may run past the first bytes).
  {
    const std::string start = ascii_lower(s.substr(0, 8192));
    size_t root = start.find("<office:document");
    // The 16 characters of the root's name must be followed by a space, a line break, a tab or the
    // closing bracket; otherwise "<office:document-content" would match as well.
    if (root != std::string::npos && root + 16 < start.size() &&
        (start[root + 16] == ' ' || start[root + 16] == '>' || start[root + 16] == '\n' || start[root + 16] == '\r' ||
         start[root + 16] == '\t') &&
        start.find("urn:oasis:names:tc:opendocument:xmlns:office:") != std::string::npos)
      return FileFormat::Fods;
  }
  // Leading blanks and the bytes of a UTF-8 byte order mark are skipped, so a page that begins
  // with them is still seen as HTML.
  size_t first = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first != std::string::npos && (starts_with(head.substr(first), "<html") || starts_with(head.substr(first), "<!doctype html")))
    return FileFormat::Html;
  if (looks_like_text(s)) return text_kind(s);
  return FileFormat::Unknown;
}

bool is_encrypted_package(std::string_view content) {
  static const std::string kStream = [] {
    std::string units;  // the stream's name in UTF-16LE, as a compound file's directory holds it
    for (char c : std::string("EncryptedPackage")) units += {c, '\0'};
    return units;
  }();
  // The signature is compared first, so the search through the whole content runs only for
  // compound files.
  return starts_with(content, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") && content.find(kStream) != std::string_view::npos;
}

// The buffer is a temporary that lives to the end of the full expression, long enough for the view
// passed to detect_format.
FileFormat detect_file_format(const std::string& path) { return detect_format(read_file(path).view()); }

FileFormat format_from_extension(std::string_view path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/book" has no extension and gives
  // Unknown.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return FileFormat::Unknown;
  std::string ext = ascii_lower(path.substr(dot));
  if (ext == ".xlsx") return FileFormat::Xlsx;
  if (ext == ".xlsm") return FileFormat::Xlsm;
  if (ext == ".xltx") return FileFormat::Xltx;
  if (ext == ".xltm") return FileFormat::Xltm;
  if (ext == ".csv") return FileFormat::Csv;
  if (ext == ".tsv") return FileFormat::Tsv;
  if (ext == ".txt" || ext == ".tab") return FileFormat::TabDelimited;
  if (ext == ".xls") return FileFormat::Xls;
  if (ext == ".xlsb") return FileFormat::Xlsb;
  if (ext == ".ods") return FileFormat::Ods;
  if (ext == ".pdf") return FileFormat::Pdf;
  if (ext == ".fods") return FileFormat::Fods;
  if (ext == ".html" || ext == ".htm") return FileFormat::Html;
  return FileFormat::Unknown;
}

// --- opening --------------------------------------------------------------------------------------

namespace {

// The default style of a workbook read from text, and the styles of its cells, take the load's
// text style where they show the old default.
void take_text_style(Workbook& book, const LoadOptions::TextStyle& text) {
  if (!text.settings && text.standard_font.empty() && text.standard_font_size <= 0) return;
  // A copy taken before the default changes; the comparisons below need the old values to tell
  // which fields a cell had of its own.
  const Style before = book.default_style();
  // Replaces a field only where it still equals the old default. The standard font and size come
  // second, so they take effect where the text settings left the old value standing.
  const auto take = [&](Style& s) {
    if (text.settings) {
      if (text.has_font_name && s.font.name == before.font.name) s.set_font_name(text.font_name);
      if (s.font.size == before.font.size) s.set_font_size(text.font_size);
      if (s.alignment.horizontal == before.alignment.horizontal) s.alignment.horizontal = text.horizontal;
      if (s.alignment.vertical == before.alignment.vertical) s.alignment.vertical = text.vertical;
    }
    if (!text.standard_font.empty() && s.font.name == before.font.name) s.set_font_name(text.standard_font);
    if (text.standard_font_size > 0 && s.font.size == before.font.size) s.set_font_size(text.standard_font_size);
  };
  Style after = before;
  take(after);
  if (after.same_format(before)) return;
  book.set_default_style(after);
  StylePool& pool = book.styles();
  for (size_t i = 0; i < book.sheet_count(); ++i) {
    Worksheet& sheet = book.sheet(i);
    // Changes are collected and applied after the walk, so the cells are not altered while they
    // are being visited.
    std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> changes;
    sheet.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell& cell) {
      // Style 0 is the default style, already replaced above.
      if (cell.style() == 0) return;
      Style next = pool.get(cell.style());
      take(next);
      changes.push_back({{r, c}, pool.intern(next)});
    });
    for (auto& change : changes) sheet.set_style_id(change.first.first, change.first.second, change.second);
  }
}

}  // namespace

std::unique_ptr<Workbook> open_workbook_from_memory(std::string_view content, const LoadOptions& options,
                                                    const std::string& name, FileFormat* format) {
  // A few bytes tell no format: a file named as a workbook package that holds less than a zip's
  // signature is a damaged package, not text.
  if (options.format == FileFormat::Unknown && content.size() < 4) {
    if (files::is_workbook_package(format_from_extension(name)))
      fail(ErrorKind::FileFormat, "open", name,
           content.empty() ? "it is empty, not an XLSX package"
                           : "it holds " + std::to_string(content.size()) + (content.size() == 1 ? " byte" : " bytes") +
                               ", too few for an XLSX package");
  }
  // A zip package is opened once: for its format, then for its parts.
  std::optional<files::OpenedPackage> package;
  if (options.format == FileFormat::Unknown && files::is_zip_package(content)) package = files::open_package(content);
  // A format named in the options is used without comparing it to the content; detection runs only
  // for Unknown.
  FileFormat f = options.format;
  if (f == FileFormat::Unknown) f = package ? package->format : detect_format(content);
  // An encrypted package is detected as XLSX, whatever format the options name.
  if ((f == FileFormat::Xlsx || options.format != FileFormat::Unknown) && is_encrypted_package(content))
    fail(ErrorKind::FileFormat, "open", name,
         std::string("it is an encrypted workbook, and the engine cannot decrypt it") +
           (options.password_given ? " (the password given is not used)" : ""));
  auto wb = std::make_unique<Workbook>();
  // Set before the content is read, so the caller learns the format even when reading then fails.
  if (format) *format = f;
  if (files::is_workbook_package(f)) {
    // When the options name the format, no package was opened above and the reader gets null along
    // with the raw content.
    files::read_xlsx(*wb, content, name, options, package ? &*package : nullptr);
  } else {
    switch (f) {
    case FileFormat::Csv:
    case FileFormat::Tsv:
    case FileFormat::TabDelimited:
      files::read_text(*wb, content, f, options.text, name, options.warnings);
      break;
    case FileFormat::Unknown:
      fail(ErrorKind::FileFormat, "open", name,
           content.empty() ? "it is empty, not a spreadsheet" : "it is not a spreadsheet (its content is of no known format)");
    default:
      fail(ErrorKind::FileFormat, "open", name,
           std::string("it is a ") + file_format_name(f) + " file, a format this engine does not open");
    }
  }
  if ((options.parts & kLoadAllParts) != kLoadAllParts) keep_parts(*wb, options.parts);
  if (f == FileFormat::Csv || f == FileFormat::Tsv || f == FileFormat::TabDelimited) take_text_style(*wb, options.text_style);
  wb->set_memory_setting(options.memory_setting);
  for (size_t i = 0; i < wb->sheet_count(); ++i) {
    Worksheet& sheet = wb->sheet(i);
    if (options.apply_auto_filters) apply_auto_filter(sheet, true);
    if (options.paper_size >= 0) {
      // The page setup is copied, changed and set back, so its other settings stay as the file
      // gave them. A negative paper size in the options leaves it alone.
      PageSetup page = sheet.page_setup();
      page.paper_size = options.paper_size;
      sheet.set_page_setup(page);
    }
  }
  // Comes last, after the load options have made their own changes to the sheets.
  wb->prepare_changes();
  return wb;
}

// The message shows the limit in whole megabytes: 1073741824 bytes shifted by 20 bits read as 1024
// MB.
void check_read_size(uint64_t size, const std::string& shown, uint64_t limit) {
  if (size > limit)
    fail(ErrorKind::IO, "open", shown,
         "it holds more than " + std::to_string(limit >> 20) + " MB, the most a file opened may hold");
}

// The source is left with null and zero sizes, so its destructor unmaps nothing.
ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

// Swapping hands the old mapping to the other buffer, whose destructor releases it; moving a
// buffer onto itself changes nothing.
ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  return *this;
}

// Unmaps the full capacity, which is the length that was mapped, and not just the bytes in use.
ReadBuffer::~ReadBuffer() {
  if (data_) ::munmap(data_, capacity_);
}

// Room is made first and a refusal throws there, so a failed append leaves the content as it was.
void ReadBuffer::append(const char* data, size_t size, const std::string& shown, uint64_t limit) {
  reserve(size, shown, limit);
  std::memcpy(data_ + size_, data, size);
  size_ += size;
}

void ReadBuffer::commit(size_t size, const std::string& shown, uint64_t limit) {
  check_read_size(uint64_t(size_) + size, shown, limit);  // the room may pass the limit by a page
  size_ += size;
}

void ReadBuffer::reserve(size_t size, const std::string& shown, uint64_t limit) {
  check_read_size(uint64_t(size_) + size, shown, limit);
  // The subtraction cannot wrap, as the bytes in use do not exceed the capacity.
  if (size > capacity_ - size_) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // Growing by at least a quarter keeps the number of remappings low over many small appends.
    // With 65536 bytes full and 1000 more to add, the choice is between 66536, 81920 and 65536, so
    // 81920 is taken.
    size_t wanted = std::max({size_ + size, capacity_ + capacity_ / 4, size_t(1) << 16});
    wanted = size_t(std::min<uint64_t>(wanted, limit));  // size_ + size is at most the limit
    // Rounds up to whole pages: with pages of 4096 bytes, 66000 becomes 69632. This is how the
    // capacity can end up slightly above the limit.
    wanted = (wanted + page - 1) / page * page;
    // The mapping may move, so pointers into the buffer taken earlier no longer hold after this.
    // If it fails, the old mapping is still in place and data_ still owns it.
    void* grown = data_ ? ::mremap(data_, capacity_, wanted, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED)
      fail(ErrorKind::IO, "open", shown,
           "there is no memory to hold more than the " + std::to_string(size_ >> 20) + " MB read so far");
    // Large contents take huge pages where the system gives them on request: far fewer faults.
    if (wanted >= size_t(4) << 20) ::madvise(grown, wanted, MADV_HUGEPAGE);
    data_ = static_cast<char*>(grown);
    capacity_ = wanted;
  }
}

ReadBuffer read_file(const std::string& path, uint64_t limit) {
  if (path.empty()) throw_argument("A file path cannot be empty");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail_errno(errno, "open", path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) fail_errno(errno, "open", path);
  // Opening a folder for reading succeeds, so it has to be refused here to give a clear message.
  if (S_ISDIR(st.st_mode)) fail_errno(EISDIR, "open", path);
  ReadBuffer content;
  // A regular file is read straight into room for its size; what lies past it (a file that grows,
  // one whose size is not told) comes through the chunk below.
  if (S_ISREG(st.st_mode))
    content.reserve(size_t(st.st_size), path, limit);
  else
    limit = std::min(limit, kMaxStreamBytes);
  char buf[65536];
  for (;;) {
    // While there is room, bytes go straight into the buffer. A file of exactly 65536 bytes fills
    // it, and the read that finds the end then uses the chunk, so the buffer need not grow just
    // for that.
    const size_t spare = content.spare();
    ssize_t n = spare ? ::read(fd, content.end(), spare) : ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any byte arrived; it is simply tried again.
      if (errno == EINTR) continue;
      fail_errno(errno, "open", path);
    }
    if (n == 0) break;
    if (spare)
      content.commit(size_t(n), path, limit);
    else
      content.append(buf, size_t(n), path, limit);
  }
  return content;
}

ReadBuffer read_source(ByteSource& source, uint64_t limit) {
  ReadBuffer content;
  std::vector<char> buf(65536);
  for (;;) {
    size_t n;
    try {
      n = source.read(buf.data(), buf.size());
    } catch (const EngineError&) {
      // An engine error from the source already has its kind and message, so it passes unchanged;
      // other standard exceptions become IO errors.
      throw;
    } catch (const std::exception& e) {
      fail(ErrorKind::IO, "open", "the stream", std::string("reading it failed: ") + e.what());
    }
    if (n == 0) break;
    // Checked before the copy, since a larger count would make append read past the end of the
    // chunk.
    if (n > buf.size()) fail(ErrorKind::IO, "open", "the stream", "it returned more bytes than were asked for");
    content.append(buf.data(), n, "the stream", limit);
  }
  return content;
}

std::unique_ptr<Workbook> open_workbook(const std::string& path, const LoadOptions& options) {
  // The path serves both for messages and, with very short content, for the extension that tells a
  // damaged package from text.
  return open_workbook_from_memory(read_file(path).view(), options, path);
}

std::unique_ptr<Workbook> open_workbook(ByteSource& source, const LoadOptions& options) {
  return open_workbook_from_memory(read_source(source).view(), options, "the stream");
}

void load_workbook(Workbook& target, const std::string& path, const LoadOptions& options) {
  // The file is read into a separate workbook first, so a failed load leaves the target untouched.
  auto wb = open_workbook(path, options);
  target.take_content(*wb);
}

void load_workbook(Workbook& target, ByteSource& source, const LoadOptions& options) {
  auto wb = open_workbook(source, options);
  target.take_content(*wb);
}

// --- saving ---------------------------------------------------------------------------------------

namespace {

// The options' format wins, then the extension, then XLSX: "report" and "report.dat" are saved as
// XLSX, while "report.pdf" is recognized and refused. Both save paths call this before they write
// anything.
FileFormat save_format(const SaveOptions& options, const std::string& path) {
  FileFormat f = options.format;
  if (f == FileFormat::Unknown && !path.empty()) f = format_from_extension(path);
  if (f == FileFormat::Unknown) f = FileFormat::Xlsx;
  check_can_save(f, path.empty() ? "the stream" : path, file_format_name(f));
  if (f == FileFormat::Xlsx && options.encrypted)
    fail(ErrorKind::FileFormat, "save", path.empty() ? "the stream" : path,
         "the workbook has an open password, and the XLSX writer cannot encrypt a file (remove the password to save it "
         "unprotected)");
  return f;
}

// A temporary file beside the target (or in the temporary folder) that goes away unless kept.
class TempFile {
 public:
  // For "/data/book.xlsx" the pattern is "/data/.book.xlsx.tmp-XXXXXX". Standing in the target's
  // folder lets the later rename stay within one file system.
  TempFile(const std::string& folder, const std::string& base, const std::string& shown) {
    std::string pattern = folder + "/." + base + ".tmp-XXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a zero byte.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) {
      int err = errno;
      if (err == ENOENT || err == ENOTDIR)
        fail(ErrorKind::DirectoryNotFound, "save", shown, "the folder \"" + folder + "\" does not exist");
      fail(ErrorKind::IO, "save", shown, std::string("cannot write in \"") + folder + "\": " + std::strerror(err));
    }
    ::close(fd);
    path_ = buf.data();
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // Forgets the path so that the destructor deletes nothing; called once the file has been renamed
  // to its target.
  void release() { path_.clear(); }

 private:
  std::string path_;
};

void write_all(const std::string& path, const std::string& bytes, const std::string& shown) {
  // There is no O_CREAT: the file must exist already, as the temporary file does.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) fail_errno(errno, "save", shown);
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may set errno to something else.
      int err = errno;
      ::close(fd);
      fail(ErrorKind::IO, "save", shown, std::strerror(err));
    }
    done += size_t(n);
  }
  // Some file systems report a failed write only on close, so its result counts as part of the
  // save.
  if (::close(fd) != 0) fail(ErrorKind::IO, "save", shown, std::strerror(errno));
}

void write_format(Workbook& wb, FileFormat f, const std::string& file, const SaveOptions& options, const std::string& shown) {
  if (f == FileFormat::Xlsx)
    files::write_xlsx(wb, file, shown, options);
  else
    write_all(file, files::write_text(wb, f, options.text, shown), shown);
}

mode_t new_file_mode(const std::string& target) {
  struct stat st;
  // A file being replaced passes its permission bits on to the new one; without this it would get
  // the private mode mkstemp gives.
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  // The process's umask, read without changing it (setting it, even briefly, would affect files
  // other threads create meanwhile).
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "Umask:", 6) == 0) mask = mode_t(std::strtoul(line + 6, nullptr, 8));
    std::fclose(f);
  }
  // With a umask of 022 the new file gets 0644, with 027 it gets 0640. Where the status file
  // cannot be read, 022 is assumed.
  return 0666 & ~mask;
}

}  // namespace

namespace {

// ClearData: once saved, the workbook keeps its sheets without their cells.
void clear_saved_cells(Workbook& wb, const SaveOptions& options) {
  if (!options.clear_data) return;
  for (size_t i = 0; i < wb.sheet_count(); ++i) wb.sheet(i).clear(Area{0, 0, kMaxRow, kMaxColumn});
}

}  // namespace

void save_workbook(Workbook& wb, const std::string& path, const SaveOptions& options) {
  if (path.empty()) throw_argument("A file path cannot be empty");
  FileFormat f = save_format(options, path);
  // Done after the format is accepted, so a save refused for its format does not change the
  // workbook's rules.
  if (options.merge_rule_areas) merge_rule_areas(wb);
  if (is_folder(path)) fail(ErrorKind::IO, "save", path, "it is a folder, not a file");
  std::string folder = parent_folder(path);
  if (options.create_folders) make_folders(folder, path);
  if (!is_folder(folder)) fail(ErrorKind::DirectoryNotFound, "save", path, "the folder \"" + folder + "\" does not exist");
  // The part after the last slash, or the whole path when it has none.
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  TempFile temp(folder, base, path);
  write_format(wb, f, temp.path(), options, path);
  ::chmod(temp.path().c_str(), new_file_mode(path));
  // The rename replaces the target in one step, so a reader finds either the old file or the
  // complete new one. On failure the old file stays and the temporary one is deleted.
  if (::rename(temp.path().c_str(), path.c_str()) != 0) fail_errno(errno, "save", path);
  temp.release();
  // Reached only when the file is in place, so a failed save does not cost the workbook its cells.
  clear_saved_cells(wb, options);
}

namespace {

constexpr size_t kSinkChunk = 1 << 20;

// Turns the sink's own exceptions into IO errors, while engine errors keep their kind and message.
void to_sink(ByteSink& sink, const char* data, size_t size) {
  try {
    sink.write(data, size);
  } catch (const EngineError&) {
    throw;
  } catch (const std::exception& e) {
    fail(ErrorKind::IO, "save", "the stream", std::string("writing to it failed: ") + e.what());
  }
}

// Hands a finished file to the sink a chunk at a time, through one buffer.
void file_to_sink(const std::string& path, ByteSink& sink) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail_errno(errno, "save", "the stream");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  // A small file gets a buffer of its own size and a large one a buffer of 1 MB. If the size is
  // zero or cannot be told, the full chunk is used.
  const size_t capacity = ::fstat(fd, &st) == 0 && st.st_size > 0 ? std::min(size_t(st.st_size), kSinkChunk) : kSinkChunk;
  std::unique_ptr<char[]> buf(new char[capacity]);
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), capacity);
    if (n < 0) {
      int err = errno;
      if (err == EINTR) continue;
      fail(ErrorKind::IO, "save", "the stream", std::string("reading the written package failed: ") + std::strerror(err));
    }
    if (n == 0) break;
    to_sink(sink, buf.get(), size_t(n));
  }
}

}  // namespace

void save_workbook(Workbook& wb, ByteSink& sink, const SaveOptions& options) {
  FileFormat f = save_format(options, "");
  if (options.merge_rule_areas) merge_rule_areas(wb);
  if (f == FileFormat::Xlsx) {
    const char* tmp = std::getenv("TMPDIR");
    // The options' cache folder comes first, then TMPDIR if it names an existing folder, then
    // /tmp.
    std::string folder = !options.cache_folder.empty() ? options.cache_folder : tmp && *tmp && is_folder(tmp) ? tmp
                                                                                                              : "/tmp";
    // This file is not released, so it is deleted at the end of the block whether or not the sink
    // took all of it.
    TempFile temp(folder, "tabrix-stream.xlsx", "the stream");
    // The XLSX writer works on a path, so the package is finished on disk before the sink gets its
    // first byte; an error in writing the package leaves the stream untouched.
    files::write_xlsx(wb, temp.path(), "the stream", options);
    file_to_sink(temp.path(), sink);
  } else {
    std::string bytes = files::write_text(wb, f, options.text, "the stream");
    // A text of 2.5 MB goes out as two chunks of 1 MB and one of half a megabyte; an empty text
    // writes nothing.
    for (size_t done = 0; done < bytes.size(); done += kSinkChunk)
      to_sink(sink, bytes.data() + done, std::min(bytes.size() - done, kSinkChunk));
  }
  // Called after the last chunk. An error on the way throws past it, so the sink is not told that
  // the output is complete, and the cells are not cleared.
  sink.finish();
  clear_saved_cells(wb, options);
}

}  // namespace engine
