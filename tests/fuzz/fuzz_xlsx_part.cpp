// One part of a small XLSX package replaced by the input (its first byte picks the part; its
// repeats expanded), the package read into a workbook: the parsers of each part reached without a
// zip to get through.
#include <string>

#include "engine/file_formats.h"
#include "engine/xlsx/screen.h"
#include "fuzz_open.h"
#include "fuzz_package.h"
#include "fuzz_targets.h"

namespace {

// The parts an input may stand for, in the order its first byte picks them.
const char* const kParts[] = {
  "[Content_Types].xml",
  "_rels/.rels",
  "xl/workbook.xml",
  "xl/_rels/workbook.xml.rels",
  "xl/worksheets/sheet1.xml",
  "xl/sharedStrings.xml",
  "xl/styles.xml",
};
constexpr size_t kPartCount = sizeof kParts / sizeof kParts[0];

}  // namespace

TABRIX_FUZZ_TARGET([](std::string_view in) {
  if (in.empty()) return;
  size_t budget = fuzz::kExpandedBytes;
  std::string content = test_support::replace_parts(
    fuzz::base_package(), {{kParts[uint8_t(in[0]) % kPartCount], fuzz::expand(in.substr(1), budget)}});
  fuzz::open_xlsx(content);
})
