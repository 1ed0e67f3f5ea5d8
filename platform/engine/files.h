// Opening and saving workbooks: XLSX (written and read by the engine's own writer and readers), CSV and
// tab-separated text, to and from paths or byte streams.
//
// Every failure is an EngineError naming the file (or "the stream") and the problem: kinds
// FileNotFound, DirectoryNotFound, IO and FileFormat. A save writes to a temporary file beside
// the target and renames it over the target only when everything was written, so a failed save
// leaves the target as it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/load_filter.h"
#include "engine/workbook.h"

namespace engine {

// The values are those of the bound FileFormatType enumeration.
enum class FileFormat : uint8_t {
  Csv = 0,
  Xlsx = 1,
  Xlsm = 2,
  Xltx = 3,
  Xltm = 4,
  Xlam = 5,
  Tsv = 6,
  TabDelimited = 7,
  Html = 8,
  Ods = 10,
  Xls = 11,
  SpreadsheetML = 12,
  Xlsb = 14,
  Unknown = 15,
  Pdf = 16,
  Fods = 56,
};
// "XLSX", "CSV", ... for messages.
const char* file_format_name(FileFormat f);
// Whether the engine opens and saves the format (XLSX and its macro/template kinds for reading,
// CSV, TSV and tab-delimited text).
bool can_open(FileFormat f);
bool can_save(FileFormat f);
// Refuses a format the engine does not save (FileFormat, naming the target, a path or "the stream",
// and the format by `name`).
void check_can_save(FileFormat f, const std::string& target, const char* name);

enum class TextEncoding : uint8_t {
  Auto,     // reading: a byte order mark tells, else UTF-8 when the bytes are valid UTF-8, else
            // Windows-1252 (Latin-1 for the five bytes it leaves out)
  Utf8,     // without a byte order mark
  Utf8Bom,  // with one
  Utf16LE,  // with a byte order mark
  Utf16BE,
  Latin1,
  Named,  // TextOptions::encoding_name, any encoding iconv converts ("WINDOWS-1252", "SHIFT_JIS")
};
enum class QuoteMode : uint8_t { Normal,
                                 Always,
                                 Minimum,
                                 Never };

struct TextOptions {
  std::string separator;                       // "" means "," for CSV and a tab for the text formats
  TextEncoding encoding = TextEncoding::Auto;  // Auto saves UTF-8 without a byte order mark
  std::string encoding_name;                   // of TextEncoding::Named
  char quote = '"';
  // Saving: Normal and Minimum quote a field holding the separator, the quote, a line break or
  // leading/trailing spaces; Always quotes every non-empty field; Never quotes nothing.
  QuoteMode quote_mode = QuoteMode::Normal;
  // Reading: fields that read as numbers, dates, times or TRUE/FALSE become those values; a field
  // starting with '=' becomes a formula when `formulas` is set.
  bool convert_values = true;
  bool formulas = false;
  // Reading: dates and times convert to date values (convert_values covers numbers, TRUE/FALSE and
  // errors); a number of more than 15 significant digits stays text with keep_precision.
  bool convert_dates = true;
  bool keep_precision = false;
  // Reading: the number formats converted values get: 0 none, 1 the built-in ones of their kind
  // (dates, times, percentages), 2 one that shows each as its field writes it; the values of
  // TxtLoadStyleStrategy.
  int style_strategy = 1;
  // Reading: separators next to each other are one; a leading ' is part of the text, or with
  // quote_prefix_as_value off the text after it, shown with a quote prefix.
  bool consecutive_separators_as_one = false;
  bool quote_prefix_as_value = true;
  // Reading with encoding Auto: each line told by itself (UTF-8 where it is valid, else Windows-1252).
  bool multi_encoded = false;
  // Reading: lines past the last row of a sheet go on to a new sheet instead of being refused.
  bool extend_to_next_sheet = false;
  // Reading: numbers are written with this decimal and group separator (code points); dates with
  // the day first ("31.12.2024", "31/12/2024") when `day_first` is set. The workbook read keeps
  // the separators as its own; saving writes numbers with the workbook's.
  char32_t decimal_separator = U'.';
  char32_t group_separator = U',';
  bool day_first = false;
  char date_separator = '/';  // between the parts of a day-first date the workbook read shows
  // Saving: the cells as they show (their number formats applied) or their plain values.
  bool displayed_text = true;
  // Saving: the sheet written (-1: the active sheet), or every sheet one after another.
  int sheet = -1;
  bool all_sheets = false;
  // Saving: only this area of the sheet (else its used area from the first row and column, or from
  // its first used row and column with trim_leading).
  bool has_area = false;
  Area area;
  bool trim_leading = false;
  // Saving: a row drops its trailing empty fields (trim_trailing); an empty row is an empty line
  // unless blank_row_separators; text shown with a quote prefix is written with its ' (quote_prefix).
  bool trim_trailing = false;
  bool blank_row_separators = false;
  bool quote_prefix = false;
};

// Sets the conventions text of a region (its CountryCode value) writes numbers and dates in: the
// decimal and group separators, day-first dates and the separator of their parts. The options of a
// region not listed stay as they are ("1,234.5" and month-first dates by default).
void use_region_conventions(TextOptions& text, int32_t country_code);

// Whether iconv converts between UTF-8 and the encoding of this name.
bool is_known_encoding(const std::string& name);

// What a load could not keep as the file holds it; the values are those of the bound WarningType.
enum class WarningKind : uint8_t { DuplicateDefinedName = 1,
                                   InvalidTextOfDefinedName = 3,
                                   Limitation = 7,
                                   InvalidData = 8,
                                   Formula = 9 };
struct FileWarning {
  WarningKind kind;
  std::string description;
};

struct LoadOptions {
  FileFormat format = FileFormat::Unknown;  // Unknown: told from the content
  TextOptions text;
  int32_t memory_setting = 0;  // given to every sheet loaded (Worksheet::set_memory_setting)
  // Filled with what could not be kept (a formula the engine cannot read is kept as its value).
  std::vector<FileWarning>* warnings = nullptr;
  // What the load gives the workbook read, before it is returned: the parts kept (LoadPart bits,
  // keep_parts), each sheet's auto-filter applied to its rows, and a paper size given to every
  // sheet (-1: each keeps the file's).
  int32_t parts = kLoadAllParts;
  bool apply_auto_filters = false;
  int32_t paper_size = -1;
  // A password was given: the engine decrypts nothing, and refusing an encrypted package says the
  // password is not used.
  bool password_given = false;
  // Text loads (CSV, TSV, tab-delimited), which carry no styles: the default style takes the style
  // settings (when `settings`; the font name only when `has_font_name`), then the standard font
  // ("" and 0: none) where they leave the font as it was; and so do the styles the load gave cells
  // where they show the old default's font and alignments.
  struct TextStyle {
    bool settings = false;
    bool has_font_name = true;
    std::string font_name = "Calibri";
    double font_size = 11;
    TextAlignment horizontal = TextAlignment::General;
    TextAlignment vertical = TextAlignment::Bottom;
    std::string standard_font;
    double standard_font_size = 0;
  } text_style;
};

struct SaveOptions {
  FileFormat format = FileFormat::Unknown;  // Unknown: by the path's extension, else XLSX
  TextOptions text;
  // Filled with what the file could not keep (a rule the XLSX writer refuses).
  std::vector<FileWarning>* warnings = nullptr;
  // The workbook has an open password: the XLSX writer does not encrypt, so an XLSX save is refused
  // rather than written in the clear.
  bool encrypted = false;
  // XLSX: the deflate level of the package's parts (1 fastest .. 9 smallest; the fastest keeps the
  // save's cost in the writing of the parts, at files a fifth larger than zlib's default level
  // makes), and the defined names written in the order of their names.
  int compression_level = 1;
  bool sort_names = false;
  // XLSX: the names each external link keeps written in the order of their names (as sort_names).
  bool sort_external_names = false;
  // XLSX: every cell written with its name, else only the cells that do not follow the one before
  // them in their row.
  bool cell_names = true;
  // Saving to a path: the folders of the path that do not exist are made first.
  bool create_folders = false;
  // The areas of each validation and conditional format merged first (merge_rule_areas), in the
  // workbook too.
  bool merge_rule_areas = false;
  // The folder of the temporary files a save makes (the package of a stream save, the XLSX parts
  // past what is held in memory); "" the system's.
  std::string cache_folder;
  // The cells of every sheet are cleared once the file is written (a sink's finish returned); the
  // sheets and the rest of the workbook stay. A save that fails clears nothing.
  bool clear_data = false;
};

// Receives the bytes of a saved workbook; throws (any exception) when it cannot take them.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const char* data, size_t size) = 0;
  // Called once every byte was written; what it throws reaches the caller of the save as it is.
  virtual void finish() {}
};

// Gives the bytes of a workbook to open: up to `size` bytes per call, 0 at the end; throws when
// reading fails.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t read(char* buffer, size_t size) = 0;
};

// The most bytes a file or stream opened is read to (the most a package may inflate to): reading
// stops there and the file is refused, so that a source without end costs a bounded memory.
constexpr uint64_t kMaxReadBytes = uint64_t(2) << 30;
// The most bytes a source whose size is not told (a stream, a pipe, a device) is read to: the whole
// process, the interpreter and the module beside the bytes read, stays under kMaxReadBytes.
constexpr uint64_t kMaxStreamBytes = kMaxReadBytes - (uint64_t(128) << 20);
// Refuses (IO, "open", naming `shown`: a path, or "the stream") content of `size` bytes over `limit`.
void check_read_size(uint64_t size, const std::string& shown, uint64_t limit = kMaxReadBytes);
// Bytes read from a source whose size is not known: one block of pages that grows in place or is
// moved by remapping its pages, never copied, by a quarter at a time; so reading holds at most 1.25
// times the bytes read (and a page), also when a source without end is read to its limit.
class ReadBuffer {
 public:
  ReadBuffer() = default;
  ReadBuffer(ReadBuffer&& other) noexcept;
  ReadBuffer& operator=(ReadBuffer&& other) noexcept;
  ~ReadBuffer();
  // Adds bytes just read, after check_read_size of the whole.
  void append(const char* data, size_t size, const std::string& shown, uint64_t limit = kMaxReadBytes);
  // Room for `size` more bytes (check_read_size of the whole first), filled through end() and
  // added by commit(); spare() is the room there is.
  void reserve(size_t size, const std::string& shown, uint64_t limit = kMaxReadBytes);
  char* end() { return data_ + size_; }
  size_t spare() const { return capacity_ - size_; }
  void commit(size_t size, const std::string& shown, uint64_t limit = kMaxReadBytes);
  std::string_view view() const { return {data_, size_}; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};
// Every byte of a source, read in chunks, under `limit`.
ReadBuffer read_source(ByteSource& source, uint64_t limit = kMaxStreamBytes);
// Every byte of a file (a regular one, or a pipe or device without end) under `limit`, and a file
// that is no regular one under kMaxStreamBytes too; errors name the path.
ReadBuffer read_file(const std::string& path, uint64_t limit = kMaxReadBytes);

// The format of content: XLSX (and other zip packages by their parts; an encrypted package is an
// XLSX one), the binary formats spreadsheets use, and text; Unknown for bytes that are none of these.
FileFormat detect_format(std::string_view content);
// Whether content is an encrypted package: a compound file holding an "EncryptedPackage" stream. The
// engine opens none (open_workbook refuses them by name).
bool is_encrypted_package(std::string_view content);
// The same for a file; throws for a file that cannot be read.
FileFormat detect_file_format(const std::string& path);
// By extension (".xlsx", ".csv", ".tsv", ".txt", ...); Unknown otherwise.
FileFormat format_from_extension(std::string_view path);

// Throws EngineError (Argument, naming the item) unless the text is a well-formed XML document
// without a DTD, nested 256 levels at most: what a part written as given must be.
void check_xml_document(std::string_view text, const std::string& item);

std::unique_ptr<Workbook> open_workbook(const std::string& path, const LoadOptions& options = {});
std::unique_ptr<Workbook> open_workbook(ByteSource& source, const LoadOptions& options = {});
// `format`, when given, gets the format the content was read as (the one detected, or the options').
std::unique_ptr<Workbook> open_workbook_from_memory(std::string_view content, const LoadOptions& options = {},
                                                    const std::string& name = "the stream", FileFormat* format = nullptr);
// Loads into an existing workbook object, replacing its content (its old sheets are detached).
void load_workbook(Workbook& target, const std::string& path, const LoadOptions& options = {});
void load_workbook(Workbook& target, ByteSource& source, const LoadOptions& options = {});

void save_workbook(Workbook& wb, const std::string& path, const SaveOptions& options = {});
// options.format Unknown saves XLSX.
void save_workbook(Workbook& wb, ByteSink& sink, const SaveOptions& options = {});

}  // namespace engine
