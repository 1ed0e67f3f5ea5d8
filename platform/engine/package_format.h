// What a zip package is, told from its first bytes and its directory (files.cpp): the detection
// that comes before any reader opens it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"

namespace engine::files {

// Whether content starts as a zip archive does.
bool is_zip_package(std::string_view content);
// The format of a zip package by its entries' names and the start of its content types: a workbook
// package (XLSX, XLSM, XLTX, XLTM), XLSB, ODS, or Unknown.
FileFormat package_format(const std::vector<std::string>& names, std::string_view content_types);

// Whether a file of the format is a workbook package the XLSX reader reads (XLSX, XLSM, XLTX, XLTM).
inline bool is_workbook_package(FileFormat f) {
  return f == FileFormat::Xlsx || f == FileFormat::Xlsm || f == FileFormat::Xltx || f == FileFormat::Xltm;
}

}  // namespace engine::files
