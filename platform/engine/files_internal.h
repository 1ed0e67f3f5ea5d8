// The format readers and writers behind files.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/files.h"
#include "engine/unicode.h"

namespace engine::files {

// Writes an XLSX file at exactly this path (the caller renames it into place): xlsx::write_package.
// What a file cannot hold is refused with an EngineError naming the file and the item.
void write_xlsx(Workbook& wb, const std::string& path, const std::string& shown_name, const SaveOptions& options = {});
// What a workbook and its sheets hold about themselves, from the attributes of <sheetProtection>,
// <workbookProtection>, <calcPr> and the elements below (the writer's side: xlsx/write_context.h). Digests are kept
// and written as the file had them.
using XmlAttributes = std::vector<std::pair<std::string, std::string>>;
void read_sheet_protection(const XmlAttributes& attrs, SheetProtection& out);
void read_workbook_protection(const XmlAttributes& attrs, WorkbookProtection& out);
// <fileSharing>: the workbook's write protection.
void read_file_sharing(const XmlAttributes& attrs, FileSharing& out);
// A value read otherwise than written (out of range, or no number) is noted in `corrected`, when
// given, by its attribute and the value as written.
void read_calc_settings(const XmlAttributes& attrs, CalcSettings& out, std::vector<std::string>* corrected = nullptr);
// The attributes of the workbook part's <workbookPr>, <workbookView> (the first), <fileRecoveryPr>
// and <fileVersion> (empty for an element the part lacks), read into the window and file options;
// a window's number out of range, or no whole number, is noted in `corrected` as above.
struct BookParts {
  XmlAttributes properties, view, recovery, version;
  std::optional<XmlAttributes> smart_tags, web_publishing;  // none where the part lacks the element
  std::string conformance;                                  // the workbook's conformance class as written
};
void read_book_settings(const BookParts& parts, BookView& view, BookOptions& options,
                        std::vector<std::string>* corrected = nullptr);
// A password digest's attributes, their names after `prefix` ("" for a sheet's, "workbook").
void read_digest(const XmlAttributes& attrs, const std::string& prefix, PasswordDigest& out);
// A W3CDTF time ("2024-05-01T10:20:30Z", with an offset or fractions) as seconds since 1970 UTC,
// and back (UTC, whole seconds).
bool parse_w3cdtf(std::string_view text, int64_t& seconds);
std::string w3cdtf(int64_t seconds);

// Whether content starts as a zip archive does.
bool is_zip_package(std::string_view content);
// The format of a zip package by its entries' names and the start of its content types: a workbook
// package (XLSX, XLSM, XLTX, XLTM), XLSB, ODS, or Unknown.
FileFormat package_format(const std::vector<std::string>& names, std::string_view content_types);

struct OpenedPackage;  // xlsx/screen.h

// Whether a file of the format is a workbook package the XLSX reader reads (XLSX, XLSM, XLTX, XLTM).
inline bool is_workbook_package(FileFormat f) {
  return f == FileFormat::Xlsx || f == FileFormat::Xlsm || f == FileFormat::Xltx || f == FileFormat::Xltm;
}

// Reads XLSX content into a new workbook, through `opened` when the package was opened already to find
// its format (xlsx/screen.h).
void read_xlsx(Workbook& out, std::string_view content, const std::string& shown_name, const LoadOptions& options,
               const OpenedPackage* opened = nullptr);

std::string write_text(Workbook& wb, FileFormat format, const TextOptions& options, const std::string& shown_name);
// `in`, in the encoding iconv names `encoding`, as UTF-8 onto `out`; false when iconv does not know
// the encoding (`bad` is then npos) or a byte sequence is not valid in it (`bad` its offset).
bool text_to_utf8(std::string_view in, const std::string& encoding, std::string& out, size_t& bad);
// Text in an encoding iconv knows, as UTF-8 piece by piece: the pieces read as the whole text reads.
class TextDecoder {
 public:
  explicit TextDecoder(const std::string& encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  bool ok() const;
  // Appends the UTF-8 of `piece` (the text's last when `last`) to `out`; false at bytes the encoding
  // does not allow, or a sequence cut short at the end.
  bool feed(std::string_view piece, bool last, std::string& out);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
// A formula field the engine cannot read stays text, with a warning when `warnings` is given.
void read_text(Workbook& out, std::string_view content, FileFormat format, const TextOptions& options,
               const std::string& shown_name, std::vector<FileWarning>* warnings = nullptr);

// "Cannot open \"name\": what"
[[noreturn]] void fail(ErrorKind kind, const char* verb, const std::string& name, const std::string& what);

using unicode::next_utf8;
using unicode::put_utf8;

}  // namespace engine::files
