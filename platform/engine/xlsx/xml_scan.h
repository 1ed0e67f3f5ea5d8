// The check of an XML part in UTF-8 made over the bytes its reader holds already, piece by piece:
// everything libxml2 refuses of such a part (as the screen runs it: no DTD, no namespace
// processing, the namespace declarations of plain ASCII taken out before it reads a tag), and the
// screen's own limits, with the flags the screen sets while it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/xlsx/vocabulary.h"

namespace engine::files {

// Elements nested deeper than this are refused: no XLSX part comes near it, and what reads a part
// after the screen (the reader's XML trees) may then walk it by recursion.
constexpr int kMaxXmlDepth = 256;
// A tag of more attributes than this (namespace declarations of plain ASCII aside) is refused: no
// XLSX part comes near it, and libxml2 checks each attribute of a tag against every one before it.
constexpr size_t kMaxAttributes = 256;
// The longest markup libxml2 reads without its option for huge documents (a tag, a comment, a
// processing instruction, a CDATA section), from its '<' to its '>'.
constexpr size_t kMaxXmlToken = 10000000;
// The longest namespace declaration of plain ASCII the screen takes out of a tag before libxml2
// reads it (a longer one reaches libxml2 as written, and counts among the tag's attributes).
constexpr size_t kDeclarationHeld = 4096;

// The first "&#...;" in `text` that names no character (U+0000, a surrogate, beyond U+10FFFF) or
// does not end, or "" when there is none: libxml2 leaves the data of a processing instruction as it
// is, and what reads it after the screen would decode it.
std::string bad_character_reference(std::string_view text);

class XmlScan {
 public:
  // The next piece (`last`: the part ends with it); false at the first fault, which fault() names.
  bool feed(std::string_view piece, bool last);
  const std::string& fault() const { return fault_; }
  // What the screen notes of a part it passes: a namespace or relationship type of the Strict form,
  // and a column span or an array formula it clamps.
  bool strict() const { return strict_; }
  bool clamp() const { return clamp_; }

 private:
  enum Where { Start,
               Prolog,
               Content,
               Epilog };
  struct Fault {};
  [[noreturn]] void bad(std::string what);
  [[noreturn]] void too_long();

  size_t scan(std::string_view d, bool last);
  size_t markup(std::string_view d, size_t at, bool last);
  size_t text(std::string_view d, size_t from, bool whole);
  enum Run { Text,
             Body,
             Cdata };  // text, the body of a comment or an instruction, CDATA
  size_t characters(std::string_view d, size_t from, size_t to, bool whole, Run run);
  size_t reference(std::string_view d, size_t amp, size_t end, bool whole, std::string* out);
  size_t name_end(std::string_view d, size_t at, size_t end, bool whole);
  size_t declaration(std::string_view d, size_t at);
  size_t start_tag(std::string_view d, size_t at);
  size_t end_tag(std::string_view d, size_t at, size_t gt);
  size_t closed(size_t begin, size_t gt);
  void instruction(std::string_view d, size_t at, size_t end);
  void attribute_checks(std::string_view element);
  // The end of the markup that starts at `at` when the data holds it; npos (with where to look on
  // from) when it does not yet.
  size_t markup_end(std::string_view d, size_t at, std::string_view closer);
  size_t tag_end(std::string_view d, size_t at);

  Where where_ = Start;
  std::string tail_;        // the bytes of a piece not read yet: the markup they start
  size_t resume_ = 0;       // where the end of that markup is looked for on from (from its start)
  char quote_ = 0;          // inside a value of that tag, at resume_
  int depth_ = 0;           // open elements
  std::string open_names_;  // their names as written, one after the other
  std::vector<size_t> open_ends_;
  struct Attr {
    std::string_view name, value;
    bool declaration;  // of plain ASCII: the screen takes it out before libxml2 reads the tag
  };
  std::vector<Attr> attrs_;  // of the tag being read
  std::unordered_set<std::string_view> names_;
  std::string decoded_;
  bool strict_ = false, clamp_ = false;
  std::string fault_;
};

// The verdicts of the two checks of a part in UTF-8 given whole and fed in pieces of `piece` bytes,
// which the tests hold to agree. libxml2's is the check that words the refusals of the scan (the
// screen's check of the other parts).
struct XmlVerdict {
  std::string fault;                   // what refuses the part; "" when it passes
  bool strict = false, clamp = false;  // what the screen notes of a part that passes
};
XmlVerdict scan_verdict(std::string_view part, size_t piece);
XmlVerdict libxml2_verdict(std::string_view part, size_t piece);

}  // namespace engine::files
