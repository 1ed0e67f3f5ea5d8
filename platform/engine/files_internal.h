// The format readers and writers behind files.h.
#pragma once

#include <string>
#include <string_view>

#include "engine/files.h"

namespace engine::files {

// Writes an XLSX file at exactly this path (the caller renames it into place).
void write_xlsx(Workbook& wb, const std::string& path, const std::string& shown_name);
// Reads XLSX content into a new workbook.
void read_xlsx(Workbook& out, std::string_view content, const std::string& shown_name, const LoadOptions& options);

std::string write_text(Workbook& wb, FileFormat format, const TextOptions& options, const std::string& shown_name);
void read_text(Workbook& out, std::string_view content, FileFormat format, const TextOptions& options,
               const std::string& shown_name);

// "Cannot open \"name\": what"
[[noreturn]] void fail(ErrorKind kind, const char* verb, const std::string& name, const std::string& what);

}  // namespace engine::files
