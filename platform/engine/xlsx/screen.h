// The screen of an XLSX package: every entry inflated under limits and every XML part checked before
// a reader takes it (xlsx/screen.cpp), with what it hands on to the readers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/unicode.h"
#include "engine/xlsx/xml_names.h"

struct zip;  // libzip's package

namespace engine::files {

// What inflating a package may cost before it is refused: each part, the whole package, and how
// many times its compressed size a part may inflate to once it is past ratio_floor_bytes.
struct PackageLimits {
  uint64_t part_bytes = uint64_t(1) << 30;
  uint64_t package_bytes = uint64_t(2) << 30;
  uint64_t ratio = 200;
  uint64_t ratio_floor_bytes = uint64_t(16) << 20;
};
// The text of a part as the readers take it: UTF-8, the Transitional names, line ends normalised,
// spans clamped. `rewritten` when it differs from the entry's bytes.
struct PartText {
  std::string text;
  bool rewritten = false;
};
// The parts the screen hands on as text, by name: every part it rewrote, and the other XML parts it
// inflated while the text it holds stays within a budget (the rest are inflated where they are read).
struct PartTexts {
  std::map<std::string, PartText> parts;
  std::set<std::string> not_held;  // the XML parts that are not in `parts`
  // Of those, the ones past what is held that the screen left to be checked where they are read, as
  // they inflate (PartCheck), or by screen_parts before any other reader takes them.
  std::set<std::string> deferred;
  // Parts in `parts` held as they inflated, not checked yet: the parts read as trees, which their
  // reader checks in the pass that builds the tree (PartCheck with an XmlSink), or screen_parts
  // before any other reader takes them. A part no reader reads is never checked.
  std::set<std::string> unchecked;
  // Where each XML part is in the package and what it inflates to, as the screen found them.
  struct Entry {
    uint64_t index = 0, size = 0;
  };
  std::map<std::string, Entry> entries;
  const Entry* entry(const std::string& name) const {
    auto found = entries.find(name);
    return found == entries.end() ? nullptr : &found->second;
  }
  // The screen's open of the package, which the readers of the parts it does not hold read through.
  std::shared_ptr<struct zip> package;
  const PartText* find(const std::string& name) const {
    auto held = parts.find(name);
    return held == parts.end() ? nullptr : &held->second;
  }
};
// A zip package opened once, for its format and then for its parts: libzip's open with each entry's
// local header checked against the central directory (by libzip, or before the open where every
// header plainly repeats its record; `zip` null, `error` saying why, when that fails), and the format its directory and the start of its content types give (package_format;
// Xlsx for a zip whose directory cannot be read: a damaged workbook, which the reader refuses). A zip
// whose headers disagree may still show another format by its directory.
struct OpenedPackage {
  std::shared_ptr<struct zip> zip;
  std::string error;
  FileFormat format = FileFormat::Unknown;
};
OpenedPackage open_package(std::string_view content);
// Whether the screen checks a part before any reader takes it: the parts read by the tokenizer (the
// sheets and the shared strings), whose reader checks nothing of XML itself. Every other XML part in
// UTF-8 or a wide encoding is checked by the pass of its reader, and only when it is read.
bool screened_first(std::string_view part);
// Inflates every entry of a package under the limits and checks the XML parts screened_first takes
// (PartCheck): throws EngineError (FileFormat, naming the file and the part) for a
// damaged zip, a part over a limit, a DTD, or a part that is not well-formed XML (character
// references beyond U+10FFFF, to U+0000 or to a lone surrogate among them). The other XML parts in
// UTF-8 or a wide encoding are held `unchecked`, for the pass of their reader to check. Column
// spans beyond the sheet are clamped and array formulas over most of a sheet taken out (their cells
// keep their values), and the line ends of parts that hold a CR in their content normalised as XML
// reads them: the parts' texts are returned, and `notes` says what was clamped. An XML part past the
// 16 MB the screen holds, in UTF-8 or a wide encoding, is only looked at (its headers and first piece):
// it is `deferred`, to be checked where it is read (PartCheck) or by screen_parts.
// With `opened`, the package is read through that open of it (open_package), else opened here.
PartTexts screen_xlsx(std::string_view content, const std::string& shown_name, std::vector<std::string>& notes,
                      const PackageLimits& limits = {}, const OpenedPackage* opened = nullptr);
// The screen of the deferred parts among `names`, each as screen_xlsx screens a part: those it
// rewrites are added to `texts`, and none is deferred after it.
void screen_parts(std::string_view content, const std::string& shown_name, PartTexts& texts,
                  std::vector<std::string>& notes, const std::vector<std::string>& names);
// What the check of a part reads, as a reader that builds from the same pass takes it: elements by
// their local names, their attributes by local names without the namespace declarations (a Strict
// relationship type given its Transitional name), text in UTF-8 with XML's line ends and references read.
class XmlSink {
 public:
  using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;
  virtual ~XmlSink() = default;
  virtual void start(std::string_view name, const Attributes& attributes) = 0;
  virtual void end() = 0;
  virtual void text(std::string_view text) = 0;
};
// The screen of a part held unchecked (PartTexts::unchecked), `sink` handed the part in the same pass:
// its text becomes the one screen_parts would give.
void screen_held(const std::string& shown_name, PartTexts& texts, const std::string& name, std::vector<std::string>& notes,
                 XmlSink& sink);
// The screen's check of one XML part, fed the part as it inflates: the same refusals, naming the file
// and the part. `head` is the part's first piece (its encoding is read there: an encoding the readers
// do not know is refused). A part in UTF-8 without a sink is checked by the scan over its bytes
// (xml_scan.h), and read by libxml2 from its start (through `package`) only when the scan refuses it.
class PartCheck {
 public:
  // `package`, `entry` and `size`: where the part is, for what the check reads again of a part refused.
  // `sink`, when given, is handed the part as the check reads it.
  PartCheck(const std::string& shown_name, const char* part, std::string_view head, struct zip* package, uint64_t entry,
            uint64_t size, XmlSink* sink = nullptr);
  ~PartCheck();
  PartCheck(const PartCheck&) = delete;
  PartCheck& operator=(const PartCheck&) = delete;
  // The next piece as it inflated (the end: `last`, with what is left, often nothing), checked; the
  // piece in UTF-8 (a wide part's decoded), valid until the next call.
  std::string_view feed(std::string_view piece, bool last);
  // Whether a reader can take the part as it inflates: UTF-8, or wide (decoded by feed).
  bool in_pieces() const;
  std::optional<unicode::Wide> wide() const;  // the wide encoding fed decodes
  const std::string& encoding() const;        // as the part declares it; "" for UTF-8
  // What was seen so far: whether the screen would rewrite the part, and why.
  bool rewritten() const;
  bool strict() const;
  bool line_ends() const;
  bool clamp() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  friend struct XmlVerdict libxml2_verdict(std::string_view part, size_t piece);  // xml_scan.h
};
// The clamps of a sheet part read as it inflates, as the screen makes them in a part it rewrites: a
// column span's bound past the sheet, an array formula over too many cells (taken out); the notes
// say what was done, as the screen's do.
bool span_beyond_sheet(std::string_view value);
bool array_too_large(std::string_view ref);
std::string span_clamped_note(const std::string& part, std::string_view attribute, std::string_view value);
std::string array_taken_out_note(const std::string& part, std::string_view ref);
std::string clamped_span();

// The first `limit` bytes of `entry` of a package open already into `bytes` (left as they are when
// there is no such entry).
void read_entry(::zip* za, const char* entry, std::string& bytes, uint64_t limit);
// The entry names of a package open already, in order; false at an entry without a name.
bool entry_names(::zip* za, std::vector<std::string>& names);

}  // namespace engine::files
