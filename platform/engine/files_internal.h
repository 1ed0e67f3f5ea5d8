// The format readers and writers behind files.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"

namespace engine::files {

// Writes an XLSX file at exactly this path (the caller renames it into place).
void write_xlsx(Workbook& wb, const std::string& path, const std::string& shown_name);
// Reads XLSX content into a new workbook.
void read_xlsx(Workbook& out, std::string_view content, const std::string& shown_name, const LoadOptions& options);

std::string write_text(Workbook& wb, FileFormat format, const TextOptions& options, const std::string& shown_name);
// A formula field the engine cannot read stays text, with a warning when `warnings` is given.
void read_text(Workbook& out, std::string_view content, FileFormat format, const TextOptions& options,
               const std::string& shown_name, std::vector<FileWarning>* warnings = nullptr);

// "Cannot open \"name\": what"
[[noreturn]] void fail(ErrorKind kind, const char* verb, const std::string& name, const std::string& what);

// The next code point of UTF-8 text from byte i (advanced past it); false at malformed bytes.
bool next_utf8(std::string_view s, size_t& i, uint32_t& cp);

}  // namespace engine::files
