// A whole XLSX package read into a workbook.
#include "fuzz_targets.h"
#include "engine/files.h"

TABRIX_FUZZ_TARGET([](std::string_view in) {
  engine::LoadOptions options;
  options.format = engine::FileFormat::Xlsx;
  std::vector<engine::FileWarning> warnings;
  options.warnings = &warnings;
  auto wb = engine::open_workbook_from_memory(in, options, "fuzz.xlsx");
  wb->calculate();
})
