// What a load keeps of a workbook: the parts a load filter (LoadDataFilterOptions) names.
#pragma once

#include <cstdint>

namespace engine {

class Workbook;

// LoadDataFilterOptions bits of the parts the engine keeps. CellValue stands for the values of every
// kind, CellData for them, the formulas and the blank cells, SheetData for everything of a sheet but
// its settings, Settings for the settings of the book and the sheets.
struct LoadPart {
  enum : int32_t {
    CellBlank = 1,
    CellString = 2,
    CellNumeric = 4,
    CellError = 8,
    CellBool = 16,
    CellValue = 32,
    Formula = 64,
    CellData = 128,
    MergedArea = 2048,
    ConditionalFormatting = 4096,
    DataValidation = 8192,
    Hyperlinks = 65536,
    SheetSettings = 131072,
    SheetData = 262144,
    Settings = 1048576,
    DocumentProperties = 8388608,
    DefinedNames = 16777216,
    Style = 67108864,
  };
};
constexpr int32_t kLoadAllParts = 1073741823;  // LoadDataFilterOptions.All

// Drops from a workbook just loaded the parts a load filter (LoadPart bits) leaves out (the parts of
// a file the engine keeps no model of are never loaded).
void keep_parts(Workbook& book, int32_t parts);

}  // namespace engine
