// The sheet part of a small XLSX package replaced by the input (its repeats expanded), the package
// read into a workbook: the sheet reader with its namespaces, declared encodings and the Strict form
// (the dictionary holds their tokens) reached without a zip to get through.
#include <string>

#include "engine/file_formats.h"
#include "engine/xlsx/screen.h"
#include "fuzz_open.h"
#include "fuzz_package.h"
#include "fuzz_targets.h"

TABRIX_FUZZ_TARGET([](std::string_view in) {
  size_t budget = fuzz::kExpandedBytes;
  std::string content =
    test_support::replace_parts(fuzz::base_package(), {{"xl/worksheets/sheet1.xml", fuzz::expand(in, budget)}});
  fuzz::open_xlsx(content);
})
