// XLSX files written with libxlsxwriter.
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/files_internal.h"
#include "engine/number_format.h"
#include "engine/xlsx/text_escape.h"
#include "engine/xlsx_page_setup.h"
#include "engine/xlsx_write_rules.h"

namespace engine::files {

namespace {

// A merge recorded as worksheet_merge_range records it, without the blank cell it then writes for
// each cell of the area (a whole-sheet merge would take 17 billion of them): the cells that hold a
// value or a style are written on their own, so a save costs what the sheet holds, not the area.
// The worksheet frees the entry with the rest of its merges.
void add_merge(lxw_worksheet* sh, const Area& m) {
  auto* range = static_cast<lxw_merged_range*>(std::calloc(1, sizeof(lxw_merged_range)));
  if (!range) throw std::bad_alloc();
  range->first_row = lxw_row_t(m.first_row);
  range->last_row = lxw_row_t(m.last_row);
  range->first_col = lxw_col_t(m.first_column);
  range->last_col = lxw_col_t(m.last_column);
  STAILQ_INSERT_TAIL(sh->merged_ranges, range, list_pointers);
  ++sh->merged_range_count;
}

lxw_color_t rgb_of(const Color& c) { return file_color(c); }

uint8_t border_of(LineStyle s) {
  switch (s) {
    case LineStyle::Thin: return LXW_BORDER_THIN;
    case LineStyle::Medium: return LXW_BORDER_MEDIUM;
    case LineStyle::Dashed: return LXW_BORDER_DASHED;
    case LineStyle::Dotted: return LXW_BORDER_DOTTED;
    case LineStyle::Thick: return LXW_BORDER_THICK;
    case LineStyle::Double: return LXW_BORDER_DOUBLE;
    case LineStyle::Hair: return LXW_BORDER_HAIR;
    case LineStyle::MediumDashed: return LXW_BORDER_MEDIUM_DASHED;
    case LineStyle::DashDot: return LXW_BORDER_DASH_DOT;
    case LineStyle::MediumDashDot: return LXW_BORDER_MEDIUM_DASH_DOT;
    case LineStyle::DashDotDot: return LXW_BORDER_DASH_DOT_DOT;
    case LineStyle::MediumDashDotDot: return LXW_BORDER_MEDIUM_DASH_DOT_DOT;
    case LineStyle::SlantedDashDot: return LXW_BORDER_SLANT_DASH_DOT;
    case LineStyle::None: break;
  }
  return LXW_BORDER_NONE;
}

uint8_t pattern_of(FillPattern p) {
  switch (p) {
    case FillPattern::None: return LXW_PATTERN_NONE;
    case FillPattern::Solid: return LXW_PATTERN_SOLID;
    case FillPattern::Gray50: return LXW_PATTERN_MEDIUM_GRAY;
    case FillPattern::Gray75: return LXW_PATTERN_DARK_GRAY;
    case FillPattern::Gray25: return LXW_PATTERN_LIGHT_GRAY;
    case FillPattern::HorizontalStripe: return LXW_PATTERN_DARK_HORIZONTAL;
    case FillPattern::VerticalStripe: return LXW_PATTERN_DARK_VERTICAL;
    case FillPattern::ReverseDiagonalStripe: return LXW_PATTERN_DARK_DOWN;
    case FillPattern::DiagonalStripe: return LXW_PATTERN_DARK_UP;
    case FillPattern::DiagonalCrosshatch: return LXW_PATTERN_DARK_GRID;
    case FillPattern::ThickDiagonalCrosshatch: return LXW_PATTERN_DARK_TRELLIS;
    case FillPattern::ThinHorizontalStripe: return LXW_PATTERN_LIGHT_HORIZONTAL;
    case FillPattern::ThinVerticalStripe: return LXW_PATTERN_LIGHT_VERTICAL;
    case FillPattern::ThinReverseDiagonalStripe: return LXW_PATTERN_LIGHT_DOWN;
    case FillPattern::ThinDiagonalStripe: return LXW_PATTERN_LIGHT_UP;
    case FillPattern::ThinHorizontalCrosshatch: return LXW_PATTERN_LIGHT_GRID;
    case FillPattern::ThinDiagonalCrosshatch: return LXW_PATTERN_LIGHT_TRELLIS;
    case FillPattern::Gray12: return LXW_PATTERN_GRAY_125;
    case FillPattern::Gray6: return LXW_PATTERN_GRAY_0625;
  }
  return LXW_PATTERN_NONE;
}

uint8_t align_of(TextAlignment a, bool vertical) {
  if (vertical) {
    switch (a) {
      case TextAlignment::Top: return LXW_ALIGN_VERTICAL_TOP;
      case TextAlignment::Center: return LXW_ALIGN_VERTICAL_CENTER;
      case TextAlignment::Justify: return LXW_ALIGN_VERTICAL_JUSTIFY;
      case TextAlignment::Distributed: return LXW_ALIGN_VERTICAL_DISTRIBUTED;
      default: return LXW_ALIGN_NONE;  // bottom, the default
    }
  }
  switch (a) {
    case TextAlignment::Left: return LXW_ALIGN_LEFT;
    case TextAlignment::Center: return LXW_ALIGN_CENTER;
    case TextAlignment::Right: return LXW_ALIGN_RIGHT;
    case TextAlignment::Fill: return LXW_ALIGN_FILL;
    case TextAlignment::Justify: return LXW_ALIGN_JUSTIFY;
    case TextAlignment::CenterAcross: return LXW_ALIGN_CENTER_ACROSS;
    case TextAlignment::Distributed:
    case TextAlignment::ThaiDistributed:
    case TextAlignment::JustifiedLow: return LXW_ALIGN_DISTRIBUTED;
    default: return LXW_ALIGN_NONE;
  }
}

uint8_t underline_of(Underline u) {
  switch (u) {
    case Underline::None: return LXW_UNDERLINE_NONE;
    case Underline::Double:
    case Underline::WavyDouble: return LXW_UNDERLINE_DOUBLE;
    case Underline::Accounting: return LXW_UNDERLINE_SINGLE_ACCOUNTING;
    case Underline::DoubleAccounting: return LXW_UNDERLINE_DOUBLE_ACCOUNTING;
    default: return LXW_UNDERLINE_SINGLE;  // a cell font has no other kinds
  }
}

// Text as XML character data; control characters the format cannot hold are escaped as _xHHHH_,
// as the writer escapes them in strings.
std::string xml_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else if (u < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_x%04X_", u);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

// A formula's text result as the writer must be given it, which writes it as it is: control
// characters escaped as in strings, and the underscore of what would read as an escape.
std::string result_text(const std::string& text) {
  std::string literal;
  const char* t = xlsx::escape_literal_escapes(text, literal) ? literal.c_str() : text.c_str();
  if (!lxw_has_control_characters(t)) return t;
  std::unique_ptr<char, decltype(&std::free)> escaped(lxw_escape_control_characters(t), &std::free);
  if (!escaped) throw std::bad_alloc();
  return escaped.get();
}

// A cell whose type and value element are set in the sheet part the writer makes.
struct CellPatch {
  const char* type;       // the t attribute
  std::string value_xml;  // replaces the <v> element
};

// Sets the type and value element of chosen cells in a sheet part's text as it passes through, on
// its way to `write`. The cells come in the writer's order (by row, then column), so one forward
// pass finds them all. It holds the text from the first cell it waits for, and the cells to come.
class CellPatcher {
 public:
  explicit CellPatcher(PartWrite write) : write_(std::move(write)) {}

  void add(CellPos pos, CellPatch p) { queue_.push_back({pos, std::move(p)}); }

  // More of the part's text.
  void feed(const char* data, size_t n) {
    buf_.append(data, n);
    while (!queue_.empty() && patch_first()) queue_.pop_front();
    if (queue_.empty()) {
      write_(buf_.data() + at_, buf_.size() - at_);
      buf_.clear();
      at_ = 0;
      return;
    }
    // Up to the first cell's tag, or what cannot be the start of it, the text goes out as it came.
    size_t keep = buf_.find(open(), at_);
    if (keep == std::string::npos) keep = std::max(at_, buf_.size() >= open().size() ? buf_.size() - open().size() + 1 : 0);
    write_(buf_.data() + at_, keep - at_);
    buf_.erase(0, keep);
    at_ = 0;
  }

  // The end of the part: a cell that never came is an error.
  void finish() {
    if (!queue_.empty()) {
      const CellPos pos = queue_.front().first;
      queue_.clear();
      throw std::runtime_error("cell " + cell_name(pos.row, pos.column) + " is missing from the written sheet");
    }
    write_(buf_.data() + at_, buf_.size() - at_);
    buf_.clear();
    at_ = 0;
  }

 private:
  const std::string& open() {
    if (open_.empty()) {
      const CellPos pos = queue_.front().first;
      open_ = "<c r=\"" + cell_name(pos.row, pos.column) + "\"";
    }
    return open_;
  }

  // Writes the first cell to come, patched, with the text before it, once the buffer holds it all.
  bool patch_first() {
    size_t start = buf_.find(open(), at_);
    if (start == std::string::npos) return false;
    size_t tag_end = buf_.find('>', start);
    if (tag_end == std::string::npos) return false;
    // Stand-in values are never empty, so the cell is not a self-closed tag.
    if (buf_[tag_end - 1] == '/') {
      const CellPos pos = queue_.front().first;
      throw std::runtime_error("cell " + cell_name(pos.row, pos.column) + " is missing from the written sheet");
    }
    size_t close = buf_.find("</c>", tag_end);
    if (close == std::string::npos) return false;
    write_(buf_.data() + at_, start - at_);
    const CellPatch& p = queue_.front().second;
    std::string tag = buf_.substr(start, tag_end - start);
    size_t t = tag.find(" t=\"");
    if (t != std::string::npos) tag.erase(t, tag.find('"', t + 4) + 1 - t);
    std::string body = buf_.substr(tag_end + 1, close - tag_end - 1);
    size_t v = body.find("<v>");
    if (v != std::string::npos) body.replace(v, body.find("</v>", v) + 4 - v, p.value_xml);
    else body += p.value_xml;
    std::string cell = tag + " t=\"" + p.type + "\">" + body;
    write_(cell.data(), cell.size());
    at_ = close;  // the </c> goes out with what follows
    open_.clear();
    return true;
  }

  PartWrite write_;
  std::deque<std::pair<CellPos, CellPatch>> queue_;
  std::string buf_;
  size_t at_ = 0;     // what the buffer holds before this is written
  std::string open_;  // the first cell's tag up to its reference, "<c r=\"B7\""
};

// Passes a sheet part on, on its way to `write`, as it comes up to the end of its cell data, and
// keeps the rest (a small tail: the sheet's settings) for `edit` at finish().
class SheetTail {
 public:
  SheetTail(PartWrite write, std::function<void(std::string&)> edit) : write_(std::move(write)), edit_(std::move(edit)) {}

  void feed(const char* data, size_t n) {
    held_.append(data, n);
    if (in_tail_) return;
    for (const char* end : {"</sheetData>", "<sheetData/>"}) {
      size_t at = held_.find(end);
      if (at == std::string::npos) continue;
      size_t cut = at + std::strlen(end);
      write_(held_.data(), cut);
      held_.erase(0, cut);
      in_tail_ = true;
      return;
    }
    // Up to a marker's length before the end, the cell data goes on at once.
    if (held_.size() > 64) {
      const size_t keep = 16;
      write_(held_.data(), held_.size() - keep);
      held_.erase(0, held_.size() - keep);
    }
  }

  void finish() {
    if (!in_tail_) throw std::runtime_error("the cell data is missing from the written sheet");
    edit_(held_);
    write_(held_.data(), held_.size());
    held_.clear();
  }

 private:
  PartWrite write_;
  std::function<void(std::string&)> edit_;
  std::string held_;
  bool in_tail_ = false;
};

// The temporary file where the streaming writer puts a sheet's rows, behind a stream that patches
// the cells on their way in (`patcher`). The writer rewinds the file and reads it back once the
// sheet is done, which ends the patching. Failures cannot cross the writer's C code: they are kept
// in `error` and reported once the writer is done.
struct PatchedSheetFile {
  FILE* file = nullptr;  // the writer's own temporary file
  CellPatcher patcher;
  std::string error;
  bool done = false;

  explicit PatchedSheetFile(FILE* f)
      : file(f), patcher([this](const char* data, size_t n) {
          if (n > 0 && std::fwrite(data, 1, n, file) != n) throw std::runtime_error("writing the sheet's cells failed");
        }) {}

  template <typename F>
  void guarded(F fn) {
    try {
      fn();
    } catch (const std::exception& x) {
      if (error.empty()) error = x.what();
    } catch (...) {
      if (error.empty()) error = "patching the sheet's cells failed";
    }
  }
  void finish() {
    if (done) return;
    done = true;
    guarded([&] { patcher.finish(); });
  }

  static ssize_t write(void* cookie, const char* data, size_t n) {
    auto* self = static_cast<PatchedSheetFile*>(cookie);
    if (self->done) return ssize_t(std::fwrite(data, 1, n, self->file));
    self->guarded([&] { self->patcher.feed(data, n); });
    return ssize_t(n);
  }
  static ssize_t read(void* cookie, char* data, size_t n) {
    auto* self = static_cast<PatchedSheetFile*>(cookie);
    self->finish();
    return ssize_t(std::fread(data, 1, n, self->file));
  }
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto* self = static_cast<PatchedSheetFile*>(cookie);
    self->finish();
    if (std::fflush(self->file) != 0 || fseeko64(self->file, *offset, whence) != 0) return -1;
    *offset = ftello64(self->file);
    return 0;
  }
  static int close(void* cookie) {
    auto* self = static_cast<PatchedSheetFile*>(cookie);
    self->finish();
    FILE* f = self->file;
    self->file = nullptr;
    return f ? std::fclose(f) : 0;
  }

  // The writer's sheet writes through a new stream over its temporary file from here on; null when
  // the writer has none (it is not streaming) or the stream cannot be made.
  static std::unique_ptr<PatchedSheetFile> install(lxw_worksheet* sh) {
    if (!sh->optimize_tmpfile || sh->file != sh->optimize_tmpfile) return nullptr;
    auto self = std::make_unique<PatchedSheetFile>(sh->optimize_tmpfile);
    cookie_io_functions_t io{&PatchedSheetFile::read, &PatchedSheetFile::write, &PatchedSheetFile::seek,
                             &PatchedSheetFile::close};
    FILE* stream = fopencookie(self.get(), "w+", io);
    if (!stream) return nullptr;
    sh->file = sh->optimize_tmpfile = stream;
    return self;
  }
};

// The shared string table of a streamed save, in place of the writer's own, which keeps a tree node
// and a copy of every distinct text. This one refers to each text where it already is (a cell's
// string; the texts the writer made itself, rich text runs and hyperlinks, are taken over from it)
// and keeps an index and a hash slot beside it. It gives the indexes the writer's table gives, for
// the same calls in the same order, and `write` makes the part as the writer makes it.
class SharedStrings {
 public:
  SharedStrings() = default;
  SharedStrings(const SharedStrings&) = delete;
  SharedStrings& operator=(const SharedStrings&) = delete;
  ~SharedStrings() {
    for (char* p : owned_) std::free(p);
  }

  // The index of `text` (its first use adds it), counting the use. `owned`, when given, is a copy
  // of the text from malloc that the table frees.
  uint32_t add(const char* text, bool rich, char* owned = nullptr) {
    std::unique_ptr<char, decltype(&std::free)> copy(owned, &std::free);
    if (texts_.size() >= UINT32_MAX - 1) throw std::runtime_error("too many shared strings");
    ++count_;
    if ((texts_.size() + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash(text, rich) & mask;; at = (at + 1) & mask) {
      uint32_t& slot = slots_[at];
      if (slot == 0) {
        texts_.push_back(text);
        rich_.push_back(rich);
        if (copy) {
          owned_.push_back(copy.get());
          copy.release();
        }
        slot = uint32_t(texts_.size());
        return slot - 1;
      }
      if (rich_[slot - 1] == rich && std::strcmp(texts_[slot - 1], text) == 0) return slot - 1;
    }
  }

  uint32_t count() const { return count_; }
  const char* text(uint32_t index) const { return texts_[index]; }
  // Once every cell is written: the texts stay, their index goes.
  void drop_index() { std::vector<uint32_t>().swap(slots_); }

  // The part, through `out`.
  void write(const PartWrite& out) const {
    std::string buf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
      std::to_string(count_) + "\" uniqueCount=\"" + std::to_string(texts_.size()) + "\">";
    for (size_t i = 0; i < texts_.size(); ++i) {
      const char* text = texts_[i];
      buf += "<si>";
      if (rich_[i]) {
        buf += text;  // the runs' XML
      } else {
        // As the writer writes a text: control characters escaped, blanks at either end kept.
        std::unique_ptr<char, decltype(&std::free)> escaped(nullptr, &std::free);
        std::string_view t(text);
        if (lxw_has_control_characters(text)) {
          escaped.reset(lxw_escape_control_characters(text));
          if (!escaped) throw std::bad_alloc();
          t = escaped.get();
        }
        const bool keep = !t.empty() && (std::isspace(static_cast<unsigned char>(t.front())) ||
                                         std::isspace(static_cast<unsigned char>(t.back())));
        buf += keep ? "<t xml:space=\"preserve\">" : "<t>";
        for (char ch : t) {
          switch (ch) {
          case '&': buf += "&amp;"; break;
          case '<': buf += "&lt;"; break;
          case '>': buf += "&gt;"; break;
          default: buf += ch;
          }
        }
        buf += "</t>";
      }
      buf += "</si>";
      if (buf.size() >= 64 * 1024) {
        out(buf.data(), buf.size());
        buf.clear();
      }
    }
    buf += "</sst>";
    out(buf.data(), buf.size());
  }

 private:
  static size_t hash(std::string_view text, bool rich) { return std::hash<std::string_view>()(text) ^ size_t(rich); }

  void grow() {
    std::vector<uint32_t> slots(std::max<size_t>(1024, slots_.size() * 2), 0);
    const size_t mask = slots.size() - 1;
    for (uint32_t i = 0; i < texts_.size(); ++i) {
      size_t at = hash(texts_[i], rich_[i]) & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = i + 1;
    }
    slots_.swap(slots);
  }

  // By index: the text (as the writer takes it, up to its first NUL) and whether it is the XML of
  // rich text runs.
  std::deque<const char*> texts_;
  std::vector<bool> rich_;
  std::vector<uint32_t> slots_;  // open addressing over the texts: index + 1, 0 for none
  std::vector<char*> owned_;
  uint32_t count_ = 0;
};

class Writer {
  // The writer counts sheets (kMaxXlsxSheets), formats, fonts, fills and borders in 16 bits,
  // numbers the custom number formats from 164 in 16 bits and a name's sheet in 15: past these it
  // would write a damaged file, so the save is refused instead. Formats leave room for the writer's default
  // format and its two default fills (each format may bring its own font, fill and border).
  static constexpr size_t kMaxFormats = 65532;
  static constexpr size_t kMaxNumberFormats = 65535 - 164;
  static constexpr int kMaxNameScope = 32767;

 public:
  Writer(Workbook& wb, const std::string& path, const std::string& shown, std::vector<FileWarning>* warnings)
      : wb_(wb), path_(path), shown_(shown), warnings_(warnings) {
    lxw_workbook_options opts{};
    layout_ = layout_of(wb);
    opts.constant_memory = layout_ != Layout::Whole;
    book_ = workbook_new_opt(path.c_str(), &opts);
    if (!book_) fail(ErrorKind::IO, "save", shown_, "the XLSX writer could not start");
  }
  ~Writer() {
    // After a failure nothing more is written; the caller removes the partial file.
    if (book_) lxw_workbook_free(book_);
  }

  void write() {
    if (wb_.sheet_count() > kMaxXlsxSheets)
      fail(ErrorKind::FileFormat, "save", shown_,
           "the workbook has " + std::to_string(wb_.sheet_count()) + " sheets; the XLSX writer takes at most " +
               std::to_string(kMaxXlsxSheets));
    // Results kept from a file stay as they are unless something changed.
    wb_.ensure_calculated();
    default_font_ = wb_.default_style().font;
    patched_.resize(wb_.sheet_count());
    patched_files_.resize(wb_.sheet_count());
    rule_patches_.resize(wb_.sheet_count());
    for (size_t i = 0; i < wb_.sheet_count(); ++i) write_sheet(wb_.sheet(i), i);
    write_names();
    write_properties();
    // The writer writes a shared strings part (and names it in the package) only when its own
    // table counts strings; the engine's text replaces it (`apply_patches`).
    if (shared_.count() > 0 && book_->sst->string_count == 0) book_->sst->string_count = shared_.count();
    shared_.drop_index();
    lxw_workbook* b = book_;
    book_ = nullptr;
    lxw_error e = workbook_close(b);
    if (e != LXW_NO_ERROR) fail(ErrorKind::IO, "save", shown_, std::string("writing the XLSX file failed: ") + lxw_strerror(e));
    for (const auto& f : patched_files_)
      if (f && !f->error.empty()) fail(ErrorKind::IO, "save", shown_, f->error);
    try {
      apply_patches();
    } catch (const std::exception& x) {
      fail(ErrorKind::IO, "save", shown_, x.what());
    }
  }

 private:
  void check(lxw_error e, const std::string& where) {
    if (e == LXW_NO_ERROR) return;
    fail(ErrorKind::IO, "save", shown_, where + ": " + lxw_strerror(e));
  }

  lxw_format* format_for(uint32_t id) {
    // Most cells share a few styles: the last one asked for is kept at hand.
    if (id == last_id_ && last_known_) return last_format_;
    lxw_format* f = make_format(id);
    last_id_ = id;
    last_format_ = f;
    last_known_ = true;
    return f;
  }

  lxw_format* make_format(uint32_t id) {
    if (id == 0 && wb_.default_style().same_format(Style())) return nullptr;
    auto it = formats_.find(id);
    if (it != formats_.end()) return it->second;
    lxw_format* f = format_of_style(wb_.styles().get(id));
    formats_.emplace(id, f);
    return f;
  }

  // A date or time in a cell whose style shows numbers as they are gets a date, time or date-time
  // format in the file, so that it reads back as a date.
  lxw_format* value_format(uint32_t id, const CellValue& v) {
    if (v.type() != CellType::DateTime) return format_for(id);
    const Style& style = wb_.styles().get(id);
    if (!style.custom.empty() || style.number != 0) return format_for(id);
    double serial = v.as_double();
    const char* code = serial < 1 ? "h:mm:ss" : serial == std::floor(serial) ? "yyyy-mm-dd" : "yyyy-mm-dd h:mm:ss";
    auto key = std::make_pair(id, std::string(code));
    auto it = date_formats_.find(key);
    if (it != date_formats_.end()) return it->second;
    Style dated = style;
    dated.set_custom(code);
    lxw_format* f = format_of_style(dated);
    date_formats_.emplace(key, f);
    return f;
  }

  lxw_format* format_of_style(const Style& s) {
    if (++formats_made_ > kMaxFormats)
      fail(ErrorKind::FileFormat, "save", shown_,
           "the workbook uses more than " + std::to_string(kMaxFormats) + " distinct cell formats, the most the XLSX writer takes");
    lxw_format* f = workbook_add_format(book_);
    if (!f) throw std::bad_alloc();
    const Font& font = s.font;
    // The writer's own font (Calibri 11) is font 0 of the file, which is written as the workbook's
    // default font: a style showing the default font leaves the font alone, and a font that only
    // looks like the writer's own is told apart by its character set.
    const bool is_default = font == default_font_;
    if (!is_default && font.name != "Calibri") format_set_font_name(f, font.name.c_str());
    if (!is_default && font.size != 11) format_set_font_size(f, font.size);
    if (!is_default && font.name == "Calibri" && font.size == 11 && default_font_.name != "Calibri")
      format_set_font_charset(f, 1);
    if (is_default) return finish_format(f, s);
    if (!font.color.is_automatic()) format_set_font_color(f, rgb_of(font.color));
    if (font.bold) format_set_bold(f);
    if (font.italic) format_set_italic(f);
    if (font.underline != Underline::None) format_set_underline(f, underline_of(font.underline));
    if (font.is_strikeout()) format_set_font_strikeout(f);
    if (font.script == ScriptType::Superscript) format_set_font_script(f, LXW_FONT_SUPERSCRIPT);
    if (font.script == ScriptType::Subscript) format_set_font_script(f, LXW_FONT_SUBSCRIPT);
    if (font.scheme == FontScheme::Major) format_set_font_scheme(f, "major");
    if (font.scheme == FontScheme::Minor) format_set_font_scheme(f, "minor");
    if (font.family != 2) format_set_font_family(f, uint8_t(font.family));
    if (font.charset != 1 && font.charset >= 0 && font.charset < 256) format_set_font_charset(f, uint8_t(font.charset));
    return finish_format(f, s);
  }

  // The parts of a format beyond its font.
  lxw_format* finish_format(lxw_format* f, const Style& s) {
    std::string code = s.format_code();
    if (!s.custom.empty()) {
      if (number_codes_.insert(code).second && number_codes_.size() > kMaxNumberFormats)
        fail(ErrorKind::FileFormat, "save", shown_,
             "the workbook uses more than " + std::to_string(kMaxNumberFormats) +
                 " distinct number formats, the most the XLSX writer takes");
      format_set_num_format(f, code.c_str());
    } else if (s.number != 0) format_set_num_format_index(f, uint8_t(s.number));

    const Fill& fill = s.fill;
    if (fill.gradient.on) {
      // The writer has no gradient fills: the first colour stands for the gradient.
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_fg_color(f, rgb_of(fill.gradient.color1));
    } else if (fill.pattern != FillPattern::None) {
      format_set_pattern(f, pattern_of(fill.pattern));
      if (!fill.foreground.is_automatic()) format_set_fg_color(f, rgb_of(fill.foreground));
      if (!fill.background.is_automatic() && fill.pattern != FillPattern::Solid)
        format_set_bg_color(f, rgb_of(fill.background));
    }

    const Borders& b = s.borders;
    auto side = [&](BorderSide which, void (*set)(lxw_format*, uint8_t), void (*color)(lxw_format*, lxw_color_t)) {
      const BorderLine& l = b[which];
      if (!l.is_set()) return;
      set(f, border_of(l.style));
      if (!l.color.is_automatic()) color(f, rgb_of(l.color));
    };
    side(BorderSide::Left, format_set_left, format_set_left_color);
    side(BorderSide::Right, format_set_right, format_set_right_color);
    side(BorderSide::Top, format_set_top, format_set_top_color);
    side(BorderSide::Bottom, format_set_bottom, format_set_bottom_color);
    const BorderLine& down = b[BorderSide::DiagonalDown];
    const BorderLine& up = b[BorderSide::DiagonalUp];
    if (down.is_set() || up.is_set()) {
      // A file has one diagonal line style, drawn up, down or both ways.
      const BorderLine& l = up.is_set() ? up : down;
      format_set_diag_type(f, down.is_set() && up.is_set() ? LXW_DIAGONAL_BORDER_UP_DOWN
                              : up.is_set()               ? LXW_DIAGONAL_BORDER_UP
                                                          : LXW_DIAGONAL_BORDER_DOWN);
      format_set_diag_border(f, border_of(l.style));
      if (!l.color.is_automatic()) format_set_diag_color(f, rgb_of(l.color));
    }

    const Alignment& a = s.alignment;
    if (uint8_t h = align_of(a.horizontal, false)) format_set_align(f, h);
    if (uint8_t v = align_of(a.vertical, true)) format_set_align(f, v);
    if (a.wrap_text) format_set_text_wrap(f);
    if (a.rotation) format_set_rotation(f, int16_t(a.rotation == kVerticalText ? 270 : a.rotation));
    if (a.indent) format_set_indent(f, uint8_t(std::min(a.indent, 250)));
    if (a.shrink_to_fit) format_set_shrink(f);
    if (a.direction == TextDirection::LeftToRight) format_set_reading_order(f, 1);
    if (a.direction == TextDirection::RightToLeft) format_set_reading_order(f, 2);
    if (!s.locked) format_set_unlocked(f);
    if (s.formula_hidden) format_set_hidden(f);
    return f;
  }

  // A date put in a 1904 workbook keeps its calendar day in the file's 1900 dates.
  double serial_for_file(const CellValue& v) const {
    double d = v.as_double();
    if (v.type() == CellType::DateTime && wb_.date_system() == DateSystem::D1904) d += 1462;
    return d;
  }

  static std::string at(const Worksheet& ws, int32_t r, int32_t c) { return "sheet \"" + ws.name() + "\", cell " + cell_name(r, c); }

  // Where a cell's failure is reported; the text is made only for a failure.
  struct CellAt {
    const Worksheet& ws;
    int32_t r, c;
    const char* what;  // "the formula in ", ... or ""
    std::string text() const { return what + at(ws, r, c); }
  };
  void check(lxw_error e, const CellAt& where) {
    if (e != LXW_NO_ERROR) check(e, where.text());
  }

  void write_sheet(Worksheet& ws, size_t index) {
    sheet_index_ = index;
    // Streaming costs the writer a row of slots for every column and a temporary file held open
    // until the end, whatever the sheet holds: a sheet without cells is held whole instead, which
    // costs what its settings take, and so is a small sheet of a workbook of many sheets (its rows
    // then get their optional spans). (The option is read as each sheet is added.)
    const bool small = ws.cell_count() <= kHeldWholeCells && wb_.sheet_count() > kStreamedSheets;
    streaming_ = layout_ != Layout::Whole && ws.cell_count() > 0 && (layout_ == Layout::Inline || !small);
    book_->options.constant_memory = streaming_;
    errno = 0;
    lxw_worksheet* sh = workbook_add_worksheet(book_, ws.name().c_str());
    if (!sh)
      fail(ErrorKind::IO, "save", shown_,
           "the XLSX writer could not add the sheet \"" + ws.name() + "\" (sheet " + std::to_string(index + 1) + " of " +
               std::to_string(wb_.sheet_count()) + "): " + (errno ? std::strerror(errno) : "out of memory"));
    patched_files_[index] = PatchedSheetFile::install(sh);
    if (index == wb_.active_sheet_index()) worksheet_activate(sh);
    if (ws.visibility() != SheetVisibility::Visible) worksheet_hide(sh);
    write_view(ws, sh, index == wb_.active_sheet_index());
    // The writer's element holds the place of the sheet's own, set by the patch (`apply_patches`).
    if (!sheet_protection_xml(ws.protection()).empty()) worksheet_protect(sh, nullptr, nullptr);
    write_page_setup(ws, book_, sh, ws.view().gridlines, shown_);
    // libxlsxwriter places a comment's box by walking rows until their pixels add up, which never
    // ends when unset rows are 0 high: such a sheet with comments keeps rows of one pixel.
    double standard = ws.standard_row_height();
    if (standard <= 0 && !ws.comments().empty()) standard = 0.75;
    if (standard != 15) worksheet_set_default_row(sh, standard, LXW_FALSE);

    // Columns: runs of equal settings; rows one by one.
    const auto& columns = ws.column_infos();
    for (auto it = columns.begin(); it != columns.end();) {
      int32_t c = it->first, last = c;
      const ColumnInfo& info = it->second;
      auto next = std::next(it);
      while (next != columns.end() && next->first == last + 1 && next->second.width == info.width &&
             next->second.hidden == info.hidden && next->second.outline_level == info.outline_level &&
             next->second.collapsed == info.collapsed && next->second.style == info.style) {
        ++last;
        ++next;
      }
      lxw_row_col_options o{uint8_t(info.hidden), info.outline_level, uint8_t(info.collapsed)};
      double width = info.width >= 0 ? info.width : ws.standard_column_width();
      check(worksheet_set_column_opt(sh, lxw_col_t(c), lxw_col_t(last), width, info.style ? format_for(info.style) : nullptr, &o),
            "column " + column_name(c));
      it = next;
    }
    for (const Area& m : ws.merged_areas()) add_merge(sh, m);

    // Row settings, hyperlinks, comments and cells go to the writer in row order, as a streaming
    // writer takes them. Within a row the hyperlinks come first: the cells' own values and styles
    // are written over their text afterwards.
    auto next_row = ws.row_infos().begin();
    const std::vector<const Hyperlink*> links = by_row(ws.hyperlinks(), [](const Hyperlink& l) { return l.area.first_row; });
    const std::vector<const Comment*> comments = by_row(ws.comments(), [](const Comment& c) { return c.cell.row; });
    auto next_link = links.begin();
    auto next_comment = comments.begin();
    auto rows_up_to = [&](int32_t last) {
      for (;;) {
        int32_t row = last + 1;  // the first row with something left to write, up to `last`
        if (next_row != ws.row_infos().end()) row = std::min(row, next_row->first);
        if (next_link != links.end()) row = std::min(row, (*next_link)->area.first_row);
        if (next_comment != comments.end()) row = std::min(row, (*next_comment)->cell.row);
        if (row > last) return;
        if (next_row != ws.row_infos().end() && next_row->first == row) write_row(ws, sh, row, (next_row++)->second);
        for (; next_link != links.end() && (*next_link)->area.first_row == row; ++next_link) write_link(ws, sh, **next_link);
        for (; next_comment != comments.end() && (*next_comment)->cell.row == row; ++next_comment)
          write_comment(ws, sh, **next_comment);
      }
    };
    Area all{0, 0, kMaxRow, kMaxColumn};
    ws.for_each_cell(all, [&](int32_t r, int32_t c, const Cell& cell) {
      rows_up_to(r);
      write_cell(ws, sh, r, c, cell);
    });
    rows_up_to(kMaxRow);
    write_rules(ws, sh);
  }

  // What the writer refuses of a sheet's rules is left out with a warning.
  void write_rules(const Worksheet& ws, lxw_worksheet* sh) {
    std::vector<std::string> dropped;
    rule_patches_[sheet_index_] = write_sheet_rules(book_, sh, ws, dropped);
    if (warnings_)
      for (const std::string& d : dropped)
        warnings_->push_back({WarningKind::Limitation, "sheet \"" + ws.name() + "\": " + d + " is not kept"});
  }

  // The items in the order of their rows (items of one row as they were).
  template <typename T, typename RowOf>
  static std::vector<const T*> by_row(const std::vector<T>& items, RowOf row_of) {
    std::vector<const T*> out;
    for (const T& item : items) out.push_back(&item);
    std::stable_sort(out.begin(), out.end(), [&](const T* a, const T* b) { return row_of(*a) < row_of(*b); });
    return out;
  }

  void write_comment(const Worksheet& ws, lxw_worksheet* sh, const Comment& cm) {
    lxw_comment_options o{};
    o.visible = cm.visible ? LXW_COMMENT_DISPLAY_VISIBLE : LXW_COMMENT_DISPLAY_HIDDEN;
    std::string author = cm.author;
    if (!author.empty()) o.author = const_cast<char*>(author.c_str());
    check(worksheet_write_comment_opt(sh, lxw_row_t(cm.cell.row), lxw_col_t(cm.cell.column), cm.note.c_str(), &o),
          "the comment in " + at(ws, cm.cell.row, cm.cell.column));
  }

  void write_row(const Worksheet& ws, lxw_worksheet* sh, int32_t r, const RowInfo& info) {
    lxw_row_col_options o{uint8_t(info.hidden), info.outline_level, uint8_t(info.collapsed)};
    // A row of the standard height is written as one of the default height, which the writer
    // leaves unmarked (it marks every height but its own 15 points as custom).
    double height = info.height >= 0 ? info.height : ws.standard_row_height();
    if (height == ws.standard_row_height()) height = LXW_DEF_ROW_HEIGHT;
    check(worksheet_set_row_opt(sh, lxw_row_t(r), height, info.style ? format_for(info.style) : nullptr, &o),
          "row " + std::to_string(r + 1));
  }

  void write_link(const Worksheet& ws, lxw_worksheet* sh, const Hyperlink& l) {
    std::string url = l.address;
    LinkType t = l.link_type();
    if (t == LinkType::CellReference) url = "internal:" + (url[0] == '#' ? url.substr(1) : url);
    else if (t == LinkType::FilePath && url.rfind("file://", 0) != 0) url = "external:" + url;
    const Cell* cell = ws.find_cell(l.area.first_row, l.area.first_column);
    std::string text = l.text_to_display;
    if (std::string escaped; xlsx::escape_literal_escapes(text, escaped)) text = std::move(escaped);
    lxw_format* fmt = format_for(cell ? cell->style() : ws.style_id(l.area.first_row, l.area.first_column));
    check(worksheet_write_url_opt(sh, lxw_row_t(l.area.first_row), lxw_col_t(l.area.first_column), url.c_str(), fmt,
                                  text.empty() ? nullptr : text.c_str(), l.screen_tip.empty() ? nullptr : l.screen_tip.c_str()),
          "the hyperlink in " + at(ws, l.area.first_row, l.area.first_column));
    share_string(sh, lxw_row_t(l.area.first_row), lxw_col_t(l.area.first_column), nullptr, false);
    linked_.insert({ws.id(), {l.area.first_row, l.area.first_column}});
  }

  // How the writer holds the cells:
  // - Streamed: the default. The writer keeps one row at a time (its constant_memory mode) and each
  //   string cell takes its text into the shared table as it is written (`share_string`), so the file
  //   is the one the whole writer makes but for the rows' optional spans. The one thing streaming
  //   cannot write the same is the box of a comment: the writer places it by the heights of the rows
  //   it still holds, so a sheet with comments whose rows differ from the standard height is written
  //   Whole. (Merged areas go to the writer's list directly, `add_merge`, and array formulas pad
  //   their areas as the whole writer does, in `write_cell`.)
  // - Inline: a sheet prefers memory. Streamed, with each string in its cell instead of the shared
  //   table, so that not even the distinct strings are held; comment boxes are placed by the
  //   standard row height.
  // - Whole: every cell held until the end.
  enum class Layout { Whole, Streamed, Inline };
  static Layout layout_of(const Workbook& wb) {
    bool prefers_memory = false, whole = false;
    for (size_t i = 0; i < wb.sheet_count(); ++i) {
      const Worksheet& ws = wb.sheet(i);
      prefers_memory = prefers_memory || ws.prefers_memory();
      whole = whole || (!ws.comments().empty() && (!ws.row_infos().empty() || ws.standard_row_height() != 15));
    }
    return prefers_memory ? Layout::Inline : whole ? Layout::Whole : Layout::Streamed;
  }

  // The string cell the writer just made at `col` of row `row` takes its text from the engine's
  // shared table (`text`, or the cell's own when null) instead of the writer's. A streamed sheet's
  // cells come as text in the cell; a sheet held whole (a small one among many) has them in the
  // writer's table already, where they only wait for the part the engine writes over its own.
  void share_string(lxw_worksheet* sh, lxw_row_t row, lxw_col_t col, const char* text, bool rich) {
    if (layout_ != Layout::Streamed) return;
    if (streaming_) {
      lxw_cell* cell = sh->array[col];
      if (!cell || (cell->type != INLINE_STRING_CELL && cell->type != INLINE_RICH_STRING_CELL)) return;
      rich = cell->type == INLINE_RICH_STRING_CELL;
      char* own = cell->u.string;
      cell->u.string = nullptr;
      if (text && !rich) {
        std::free(own);
        own = nullptr;
      } else {
        text = own;  // a rich string's text is the XML of its runs
      }
      cell->type = STRING_CELL;
      cell->u.string_id = shared_.add(text, rich, own);  // a copy the table has already is freed
      cell->sst_string = const_cast<char*>(shared_.text(cell->u.string_id));
      return;
    }
    lxw_row* r = lxw_worksheet_find_row(sh, row);
    lxw_cell* cell = r ? lxw_worksheet_find_cell_in_row(r, col) : nullptr;
    if (!cell || cell->type != STRING_CELL) return;
    // Its index into the writer's table would be no index into the engine's.
    if (!cell->sst_string) fail(ErrorKind::IO, "save", shown_, "the XLSX writer kept no text for a string cell of a sheet");
    if (text && !rich) {
      cell->u.string_id = shared_.add(text, false);
      return;
    }
    // The writer's copy goes with the writer, before the part is written.
    char* own = strdup(cell->sst_string);
    if (!own) throw std::bad_alloc();
    cell->u.string_id = shared_.add(own, rich, own);
  }

  // The writer has no calls for the first visible cell, formulas shown, hidden headers or the page
  // break preview, and writes no zoom for the page layout view: those stay in the engine only.
  void write_view(const Worksheet& ws, lxw_worksheet* sh, bool active) {
    const SheetView& v = ws.view();
    if (!v.tab_color.is_automatic()) worksheet_set_tab_color(sh, rgb_of(v.tab_color));
    if (v.zoom != 100) worksheet_set_zoom(sh, uint16_t(v.zoom));
    if (!v.gridlines) worksheet_gridlines(sh, LXW_HIDE_ALL_GRIDLINES);
    if (!v.zeros) worksheet_hide_zero(sh);
    if (v.right_to_left) worksheet_right_to_left(sh);
    if (v.selected && !active && ws.visibility() == SheetVisibility::Visible) worksheet_select(sh);
    if (v.view == ViewType::PageLayout) worksheet_set_page_view(sh);
    if (v.frozen)
      worksheet_freeze_panes_opt(sh, lxw_row_t(v.frozen_rows), lxw_col_t(v.frozen_columns), lxw_row_t(v.pane_cell.row),
                                 lxw_col_t(v.pane_cell.column), 0);
    if (v.active_cell != CellPos{0, 0})
      worksheet_set_selection(sh, lxw_row_t(v.active_cell.row), lxw_col_t(v.active_cell.column),
                              lxw_row_t(v.active_cell.row), lxw_col_t(v.active_cell.column));
  }

  // The writer has no logical or error results of formulas, no text, logical or error result of an
  // array formula, no empty text, no error cells and no numbers of 17 significant digits: such
  // cells are written with a stand-in value and get their type and value element on the way to the
  // sheet's temporary file while the writer streams (`PatchedSheetFile`). A sheet the writer holds
  // whole gets them once the package is complete (`apply_patches`): only their places are kept until
  // then, and the patch is made again from the cell.
  bool patch_of(const Cell& cell, CellPatch& p) const {
    const CellValue& v = cell.value;
    bool formula = cell.has_formula() && cell.kind() != FormulaKind::ArrayMember;
    switch (v.type()) {
      case CellType::Empty: return false;
      case CellType::Bool:
        if (!formula) return false;
        p = {"b", v.as_bool() ? "<v>1</v>" : "<v>0</v>"};
        return true;
      case CellType::Error: p = {"e", std::string("<v>") + error_text(v.as_error()) + "</v>"}; return true;
      case CellType::String:
        if (formula) {
          if (cell.kind() != FormulaKind::ArrayAnchor) return false;
          p = {"str", "<v>" + xml_text(result_text(v.as_string())) + "</v>"};
          return true;
        }
        if (!v.as_string().empty()) return false;
        p = {"inlineStr", "<is><t></t></is>"};
        return true;
      default: return exact_text(serial_for_file(v), p);
    }
  }

  // The writer prints numbers with 16 significant digits: one that needs 17 gets its shortest exact
  // text in the file (number_to_exact_text's: the shortest form that reads back as the same double,
  // with "E" for the exponent).
  static bool exact_text(double v, CellPatch& p) {
    if (!std::isfinite(v) || v == 0) return false;
    char buf[40];
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    int digits = 0;
    bool significant = false;
    char* e = end;
    for (char* q = buf; q < end; ++q) {
      if (*q == 'e') {
        e = q;
        break;
      }
      if (*q >= '1' && *q <= '9') significant = true;
      if (significant && *q >= '0' && *q <= '9') ++digits;
    }
    if (digits <= 16) return false;
    if (e != end) *e = 'E';
    p.type = "n";
    p.value_xml.assign("<v>").append(buf, end).append("</v>");
    return true;
  }

  void note_patch(int32_t r, int32_t c, const Cell& cell) {
    CellPatch p;
    if (!patch_of(cell, p)) return;
    if (PatchedSheetFile* f = patched_files_[sheet_index_].get()) f->patcher.add({r, c}, std::move(p));
    else patched_[sheet_index_].push_back({r, c});
  }

  // Patches the complete package in one pass: each sheet part (by its position) with cells, a
  // protection, rules or page setup to set, streaming through it, and the small parts whose elements
  // the writer has no call for (the workbook's protection and calculation settings, the default font
  // and fonts without a colour, the time of the save).
  void apply_patches() {
    std::vector<std::string> parts;
    std::vector<size_t> sheets;
    std::vector<std::string> protections;
    for (size_t i = 0; i < patched_.size(); ++i) {
      std::string protection = sheet_protection_xml(wb_.sheet(i).protection());
      if (patched_[i].empty() && protection.empty() && rule_patches_[i].empty() && !page_setup_needs_edit(wb_.sheet(i)))
        continue;
      parts.push_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
      sheets.push_back(i);
      protections.push_back(std::move(protection));
    }
    const size_t small_parts = parts.size();
    parts.insert(parts.end(), {"xl/workbook.xml", "xl/styles.xml", "docProps/core.xml"});
    const size_t strings_part = shared_.count() > 0 ? parts.size() : SIZE_MAX;
    if (shared_.count() > 0) parts.push_back("xl/sharedStrings.xml");
    edit_parts_of_file(path_, parts, [&](size_t i, const PartRead& read, const PartWrite& write) {
      if (i == strings_part) {
        char piece[16 * 1024];
        while (read(piece, sizeof piece) > 0) {
        }
        shared_.write(write);
        return;
      }
      if (i >= small_parts) {
        std::string text;
        char piece[16 * 1024];
        for (size_t n; (n = read(piece, sizeof piece)) > 0;) text.append(piece, n);
        text = edit_small_part(parts[i], std::move(text));
        write(text.data(), text.size());
        return;
      }
      const size_t sheet = sheets[i];
      const Worksheet& ws = wb_.sheet(sheet);
      // Cells first; then, in the part's tail, the writer's <sheetProtection> gives way to the
      // sheet's own, and the rules and the page setup the writer cannot say are set.
      const bool edit_tail = !protections[i].empty() || !rule_patches_[sheet].empty() || page_setup_needs_edit(ws);
      SheetTail tail(write, [&](std::string& text) {
        if (!protections[i].empty() && !replace_element(text, "sheetProtection", protections[i]))
          throw std::runtime_error("the sheet protection is missing from the written sheet");
        if (!rule_patches_[sheet].empty()) apply_rule_patch(text, rule_patches_[sheet]);
        if (page_setup_needs_edit(ws)) edit_page_setup_tail(ws, text);
      });
      CellPatcher patcher(edit_tail ? PartWrite([&](const char* data, size_t n) { tail.feed(data, n); }) : write);
      for (const CellPos& pos : patched_[sheet]) {
        CellPatch p;
        patch_of(*ws.find_cell(pos.row, pos.column), p);
        patcher.add(pos, std::move(p));
      }
      std::unique_ptr<char[]> piece(new char[64 * 1024]);
      while (size_t n = read(piece.get(), 64 * 1024)) patcher.feed(piece.get(), n);
      patcher.finish();
      if (edit_tail) tail.finish();
    });
  }

  // Replaces the element `<tag .../>` of `text` (the first one) by `with`; false when there is none.
  static bool replace_element(std::string& text, const std::string& tag, const std::string& with) {
    size_t at = text.find("<" + tag);
    if (at == std::string::npos) return false;
    size_t end = text.find("/>", at);
    size_t gt = text.find('>', at);
    if (end == std::string::npos || gt < end) throw std::runtime_error("the element " + tag + " of the written part is not as expected");
    text.replace(at, end + 2 - at, with);
    return true;
  }

  std::string edit_small_part(const std::string& name, std::string text) {
    if (name == "xl/workbook.xml") {
      if (!replace_element(text, "calcPr", calc_settings_xml(wb_.calc_settings())))
        throw std::runtime_error("the calculation settings are missing from the written workbook part");
      std::string protection = workbook_protection_xml(wb_.protection());
      size_t views = text.find("<bookViews");
      if (!protection.empty() && views != std::string::npos) text.insert(views, protection);
    } else if (name == "xl/styles.xml") {
      // The writer gives fonts without a colour the theme's text colour: they keep none. Font 0,
      // which the Normal style and unstyled cells show, is the workbook's default font.
      const std::string theme_text = "<color theme=\"1\"/>";
      for (size_t at; (at = text.find(theme_text)) != std::string::npos;) text.erase(at, theme_text.size());
      size_t fonts = text.find("<fonts");
      size_t first = fonts == std::string::npos ? fonts : text.find("<font>", fonts);
      size_t end = first == std::string::npos ? first : text.find("</font>", first);
      if (end == std::string::npos) throw std::runtime_error("the fonts are missing from the written styles part");
      text.replace(first, end + 7 - first, font_xml(default_font_));
    } else if (name == "docProps/core.xml") {
      const std::string open = "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
      size_t at = text.find(open);
      size_t end = at == std::string::npos ? at : text.find("</dcterms:modified>", at);
      if (end != std::string::npos) text.replace(at + open.size(), end - at - open.size(), w3cdtf(save_time_));
    }
    return text;
  }

  // A font element as the styles part writes it.
  static std::string font_xml(const Font& f) {
    std::string out = "<font>";
    if (f.bold) out += "<b/>";
    if (f.italic) out += "<i/>";
    if (f.is_strikeout()) out += "<strike/>";
    if (f.underline != Underline::None) out += "<u/>";
    char size[32];
    std::snprintf(size, sizeof size, "%.15g", f.size);
    out += std::string("<sz val=\"") + size + "\"/>";
    if (!f.color.is_automatic()) {
      char rgb[16];
      std::snprintf(rgb, sizeof rgb, "FF%06X", unsigned(rgb_of(f.color)) & 0xFFFFFF);
      out += std::string("<color rgb=\"") + rgb + "\"/>";
    }
    out += "<name val=\"" + xml_text(f.name) + "\"/>";
    out += "<family val=\"" + std::to_string(f.family) + "\"/>";
    if (f.charset != 1 && f.charset >= 0 && f.charset < 256) out += "<charset val=\"" + std::to_string(f.charset) + "\"/>";
    if (f.scheme == FontScheme::Major) out += "<scheme val=\"major\"/>";
    if (f.scheme == FontScheme::Minor) out += "<scheme val=\"minor\"/>";
    return out + "</font>";
  }

  // The document properties; the time of the save is set as the modified time afterwards.
  void write_properties() {
    const DocumentProperties& p = wb_.properties();
    save_time_ = int64_t(std::time(nullptr));
    lxw_doc_properties d{};
    auto text = [](const std::string& v) { return v.empty() ? nullptr : const_cast<char*>(v.c_str()); };
    d.title = text(p.title);
    d.subject = text(p.subject);
    d.author = text(p.author);
    d.manager = text(p.manager);
    d.company = text(p.company);
    d.category = text(p.category);
    d.keywords = text(p.keywords);
    d.comments = text(p.comments);
    d.status = text(p.status);
    d.created = std::time_t(p.created ? *p.created : save_time_);
    check(workbook_set_properties(book_, &d), "the document properties");
    for (const CustomProperty& c : p.custom) {
      const std::string where = "the document property \"" + c.name + "\"";
      switch (c.kind) {
        case CustomProperty::Kind::Text: check(workbook_set_custom_property_string(book_, c.name.c_str(), c.text.c_str()), where); break;
        case CustomProperty::Kind::Int:
          if (c.number >= INT32_MIN && c.number <= INT32_MAX)
            check(workbook_set_custom_property_integer(book_, c.name.c_str(), int32_t(c.number)), where);
          else
            check(workbook_set_custom_property_number(book_, c.name.c_str(), double(c.number)), where);
          break;
        case CustomProperty::Kind::Double: check(workbook_set_custom_property_number(book_, c.name.c_str(), c.real), where); break;
        case CustomProperty::Kind::Bool: check(workbook_set_custom_property_boolean(book_, c.name.c_str(), c.number != 0), where); break;
        case CustomProperty::Kind::Time: {
          std::time_t t = std::time_t(c.number);
          std::tm tm{};
          gmtime_r(&t, &tm);
          lxw_datetime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, double(tm.tm_sec)};
          check(workbook_set_custom_property_datetime(book_, c.name.c_str(), &dt), where);
          break;
        }
      }
    }
  }

  void write_cell(Worksheet& ws, lxw_worksheet* sh, int32_t r, int32_t c, const Cell& cell) {
    lxw_row_t row = lxw_row_t(r);
    lxw_col_t col = lxw_col_t(c);
    const CellValue& v = cell.value;
    lxw_format* fmt = value_format(cell.style(), v);
    const CellAt where{ws, r, c, ""};
    const CellAt formula_at{ws, r, c, "the formula in "};
    note_patch(r, c, cell);
    if (cell.kind() == FormulaKind::ArrayMember) {
      // The array's formula is written with its first cell; the others hold its values. The whole
      // writer fills the area with zeros in the anchor's format when it writes the formula, and a
      // cell with nothing to write over it keeps that zero (or, below the first row, its
      // hyperlink's text): streaming, the zero is written here.
      const Area a = cell.array_area();
      if (streaming_ && v.is_empty() && !fmt && (r == a.first_row || !linked_.count({ws.id(), {r, c}}))) {
        const Cell* anchor = ws.find_cell(a.first_row, a.first_column);
        check(worksheet_write_number(sh, row, col, 0, anchor ? value_format(anchor->style(), anchor->value) : nullptr), where);
        return;
      }
      write_value(sh, r, c, v, fmt, where);
      return;
    }
    if (cell.has_formula()) {
      // As Worksheet::formula prints it, without looking the cell up again.
      const CellPos p{r, c};
      formula::Formula scratch;
      std::string text = formula::print_formula(cell.formula_at(p, scratch), Syntax::A1, wb_.sheet_names(),
                                                {ws.id(), cell.formula_host(p)}, true);
      double number = v.is_numeric() ? serial_for_file(v) : 0;
      if (cell.kind() == FormulaKind::ArrayAnchor) {
        const Area a = cell.array_area();
        check(worksheet_write_array_formula_num(sh, row, col, lxw_row_t(a.last_row), lxw_col_t(a.last_column),
                                                ("{" + text + "}").c_str(), fmt, number),
              CellAt{ws, r, c, "the array formula in "});
      } else if (v.type() == CellType::String) {
        check(worksheet_write_formula_str(sh, row, col, text.c_str(), fmt, result_text(v.as_string()).c_str()), formula_at);
      } else if (v.type() == CellType::Bool || v.type() == CellType::Error) {
        check(worksheet_write_formula_str(sh, row, col, text.c_str(), fmt, "0"), formula_at);
      } else {
        check(worksheet_write_formula_num(sh, row, col, text.c_str(), fmt, number), formula_at);
      }
      return;
    }
    if (v.is_empty() && linked_.count({ws.id(), {r, c}})) return;  // the link's text stays
    write_value(sh, r, c, v, fmt, where);
  }

  void write_value(lxw_worksheet* sh, int32_t r, int32_t c, const CellValue& v, lxw_format* fmt, const CellAt& where) {
    lxw_row_t row = lxw_row_t(r);
    lxw_col_t col = lxw_col_t(c);
    switch (v.type()) {
      case CellType::Empty:
        if (fmt) check(worksheet_write_blank(sh, row, col, fmt), where);
        break;
      case CellType::Bool: check(worksheet_write_boolean(sh, row, col, v.as_bool(), fmt), where); break;
      case CellType::Int:
      case CellType::Double:
      case CellType::DateTime: check(worksheet_write_number(sh, row, col, serial_for_file(v), fmt), where); break;
      case CellType::String:
        if (v.as_string().empty()) {
          // The writer takes "" for a blank cell.
          check(worksheet_write_number(sh, row, col, 0, fmt), where);
          break;
        }
        if (const std::vector<TextRun>* runs = where.ws.text_runs(r, c)) {
          write_runs(sh, row, col, *runs, fmt, where);
          break;
        }
        if (std::string text; xlsx::escape_literal_escapes(v.as_string(), text)) {
          // The table takes the writer's copy of the text.
          check(worksheet_write_string(sh, row, col, text.c_str(), fmt), where);
          share_string(sh, row, col, nullptr, false);
        } else {
          check(worksheet_write_string(sh, row, col, v.as_string().c_str(), fmt), where);
          share_string(sh, row, col, v.as_string().c_str(), false);
        }
        break;
      case CellType::Error: check(worksheet_write_number(sh, row, col, 0, fmt), where); break;
    }
  }

  // A cell's rich text: each run in a format of its font (the writer takes no empty run).
  void write_runs(lxw_worksheet* sh, lxw_row_t row, lxw_col_t col, const std::vector<TextRun>& runs, lxw_format* fmt,
                  const CellAt& where) {
    std::vector<lxw_rich_string_tuple> tuples;
    std::deque<std::string> escaped;  // of the runs whose text the writer gets changed
    for (const TextRun& run : runs) {
      if (run.text.empty()) continue;
      // The key holds what a format of the font writes.
      const Font& ft = run.font;
      char key[96];
      std::snprintf(key, sizeof key, "%.17g|%d%d%d%d%d%d|%d|%d|%08X|", ft.size, ft.bold, ft.italic, int(ft.underline),
                    int(ft.strike), int(ft.script), int(ft.scheme), ft.family, ft.charset, unsigned(ft.color.to_argb()));
      lxw_format*& f = run_formats_[key + ft.name];
      if (!f) {
        Style style;
        style.font = ft;
        f = format_of_style(style);
      }
      std::string text;
      const char* given = run.text.c_str();
      if (xlsx::escape_literal_escapes(run.text, text)) given = escaped.emplace_back(std::move(text)).c_str();
      tuples.push_back({f, const_cast<char*>(given)});
    }
    std::vector<lxw_rich_string_tuple*> list;
    for (lxw_rich_string_tuple& tuple : tuples) list.push_back(&tuple);
    list.push_back(nullptr);
    check(worksheet_write_rich_string(sh, row, col, list.data(), fmt), where);
    share_string(sh, row, col, nullptr, true);
  }

  void write_names() {
    for (size_t i = 0; i < wb_.name_count(); ++i) {
      const DefinedName& n = wb_.name(i);
      std::string name = n.name;
      if (n.scope_sheet_id >= 0) {
        Worksheet* s = wb_.sheet_by_id(n.scope_sheet_id);
        if (!s) continue;
        if (s->index() > kMaxNameScope)
          fail(ErrorKind::FileFormat, "save", shown_,
               "the name \"" + n.name + "\" is local to sheet " + std::to_string(s->index() + 1) +
                   "; the XLSX writer keeps local names only on the first " + std::to_string(kMaxNameScope + 1) + " sheets");
        name = formula::quote_sheet_name(s->name()) + "!" + name;
      }
      std::string refers = wb_.refers_to(i, Syntax::A1, true);
      lxw_error e = workbook_define_name(book_, name.c_str(), refers.c_str());
      if (e != LXW_NO_ERROR) fail(ErrorKind::IO, "save", shown_, "the name \"" + n.name + "\" was refused by the XLSX writer");
    }
  }

  Workbook& wb_;
  std::string path_;
  std::string shown_;
  lxw_workbook* book_ = nullptr;
  std::map<uint32_t, lxw_format*> formats_;
  uint32_t last_id_ = 0;
  lxw_format* last_format_ = nullptr;
  bool last_known_ = false;
  std::set<std::pair<int, std::pair<int32_t, int32_t>>> linked_;
  std::map<std::pair<uint32_t, std::string>, lxw_format*> date_formats_;
  std::vector<std::vector<CellPos>> patched_;  // the cells to patch once the package is complete, by sheet position
  std::vector<std::unique_ptr<PatchedSheetFile>> patched_files_;  // the streaming writer's sheets, by position
  Layout layout_ = Layout::Whole;
  bool streaming_ = false;  // the sheet being written
  static constexpr size_t kStreamedSheets = 64, kHeldWholeCells = 1024;
  size_t sheet_index_ = 0;
  size_t formats_made_ = 0;
  std::set<std::string> number_codes_;
  Font default_font_;
  std::map<std::string, lxw_format*> run_formats_;  // the formats of rich text runs, by their fonts
  int64_t save_time_ = 0;
  std::vector<FileWarning>* warnings_;
  std::vector<SheetRulePatch> rule_patches_;  // by sheet position
  SharedStrings shared_;                      // the shared strings of a streamed save
};

}  // namespace

void write_xlsx(Workbook& wb, const std::string& path, const std::string& shown, std::vector<FileWarning>* warnings) {
  Writer w(wb, path, shown, warnings);
  w.write();
}

}  // namespace engine::files
