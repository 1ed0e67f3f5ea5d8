// A whole XLSX package read into a workbook.
#include "fuzz_targets.h"
#include "fuzz_open.h"

TABRIX_FUZZ_TARGET([](std::string_view in) { fuzz::open_xlsx(in); })
