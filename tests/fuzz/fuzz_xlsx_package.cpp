// A whole XLSX package read into a workbook. An input that starts as a zip does is read as it is;
// any other is a list of parts, separated by "\n==", each a byte that picks its name and its text
// (repeats expanded), which replace or join the parts of a small package: the package is zipped
// here, so that the input's bytes go to the parsers behind the zip.
#include <string>

#include "fuzz_open.h"
#include "fuzz_package.h"
#include "fuzz_targets.h"

namespace {

// The names a part's first byte picks: the parts of the small package, then parts it may be given.
const char* const kNames[] = {
  "[Content_Types].xml",
  "_rels/.rels",
  "xl/workbook.xml",
  "xl/_rels/workbook.xml.rels",
  "xl/worksheets/sheet1.xml",
  "xl/sharedStrings.xml",
  "xl/styles.xml",
  "xl/theme/theme1.xml",
  "docProps/core.xml",
  "docProps/app.xml",
  "xl/worksheets/sheet2.xml",
  "xl/worksheets/_rels/sheet1.xml.rels",
  "xl/comments1.xml",
  "xl/drawings/vmlDrawing1.vml",
  "/xl/worksheets/sheet1.xml",
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

std::string assembled(std::string_view in) {
  static const std::map<std::string, std::string> base = fuzz::parts_of(fuzz::base_package());
  std::map<std::string, std::string> parts = base;
  size_t budget = fuzz::kExpandedBytes;
  constexpr std::string_view kSeparator = "\n==";
  while (!in.empty()) {
    size_t end = in.find(kSeparator);
    std::string_view record = in.substr(0, end);
    in = end == std::string_view::npos ? std::string_view() : in.substr(end + kSeparator.size());
    if (record.empty()) continue;
    parts[kNames[uint8_t(record[0]) % kNameCount]] = fuzz::expand(record.substr(1), budget);
  }
  return fuzz::zip_of(parts);
}

}  // namespace

TABRIX_FUZZ_TARGET([](std::string_view in) {
  if (in.substr(0, 2) == "PK")
    fuzz::open_xlsx(in);
  else
    fuzz::open_xlsx(assembled(in));
})
