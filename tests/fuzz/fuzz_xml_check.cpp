// A part in UTF-8 (the input past its first byte) checked by the scan the tokenizer's parts pass
// and by libxml2 as the screen runs it: the two must give the same verdict. The first byte picks
// the pieces the scan is fed in. Parts the scan leaves to libxml2 (another encoding declared, a
// wide form at the start) are passed over, and so are the forms libxml2 passes and the scan
// refuses: an overlong UTF-8 form in a CDATA section, a character reference longer than a name.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/xlsx/xml_scan.h"
#include "fuzz_targets.h"

namespace {

// Whether libxml2 would read the part's first bytes as another encoding than UTF-8.
bool read_as_another_encoding(std::string_view part) {
  const std::string_view head = part.substr(0, 4);
  return head.find('\0') != std::string_view::npos || head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF" ||
         head == "\x4C\x6F\xA7\x94";
}

}  // namespace

TABRIX_FUZZ_TARGET([](std::string_view in) {
  if (in.empty()) return;
  static constexpr size_t kPieces[] = {1, 2, 3, 5, 16, 100, 4096, 128 * 1024};
  const size_t piece = kPieces[uint8_t(in[0]) % (sizeof kPieces / sizeof kPieces[0])];
  const std::string_view part = in.substr(1);
  if (read_as_another_encoding(part)) return;
  const engine::files::XmlVerdict scan = engine::files::scan_verdict(part, piece);
  const std::string& by_scan = scan.fault;
  if (by_scan.find("an encoding other than UTF-8") != std::string::npos) return;
  const engine::files::XmlVerdict libxml2 = engine::files::libxml2_verdict(part, 64 * 1024);
  const std::string& by_libxml2 = libxml2.fault;
  // libxml2 2.9 reads an overlong form in a CDATA section without a word, and a character reference
  // of any length; the scan refuses them.
  if (by_libxml2.empty() && (by_scan.find("an overlong UTF-8 form in a CDATA section") != std::string::npos ||
                             by_scan.find("a character reference longer than") != std::string::npos))
    return;
  if (by_scan.empty() != by_libxml2.empty() || scan.strict != libxml2.strict || scan.clamp != libxml2.clamp) {
    std::fprintf(stderr, "the checks disagree (pieces of %zu):\n  scan: %s%s%s\n  libxml2: %s%s%s\n", piece,
                 by_scan.empty() ? "passes" : by_scan.c_str(), scan.strict ? ", strict" : "", scan.clamp ? ", clamp" : "",
                 by_libxml2.empty() ? "passes" : by_libxml2.c_str(), libxml2.strict ? ", strict" : "", libxml2.clamp ? ", clamp" : "");
    std::abort();
  }
})
