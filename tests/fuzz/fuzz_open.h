// What the file targets share: an input opened as a workbook, with its warnings collected, then
// calculated.
#pragma once

#include <string_view>
#include <vector>

#include "engine/files.h"

namespace fuzz {

inline void open_and_calculate(std::string_view content, engine::LoadOptions options, const char* name) {
  std::vector<engine::FileWarning> warnings;
  options.warnings = &warnings;
  auto wb = engine::open_workbook_from_memory(content, options, name);
  wb->calculate();
}

// An input read as an XLSX package.
inline void open_xlsx(std::string_view content) {
  engine::LoadOptions options;
  options.format = engine::FileFormat::Xlsx;
  open_and_calculate(content, options, "fuzz.xlsx");
}

}  // namespace fuzz
