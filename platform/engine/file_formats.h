// The readers and writers of each file format behind files.h, and the error a load or a save fails
// with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"

namespace engine::files {

// Writes an XLSX file at exactly this path (the caller renames it into place): xlsx::write_package.
// What a file cannot hold is refused with an EngineError naming the file and the item.
void write_xlsx(Workbook& wb, const std::string& path, const std::string& shown_name, const SaveOptions& options = {});

struct OpenedPackage;  // xlsx/screen.h

// Reads XLSX content into a new workbook, through `opened` when the package was opened already to find
// its format (xlsx/screen.h).
void read_xlsx(Workbook& out, std::string_view content, const std::string& shown_name, const LoadOptions& options,
               const OpenedPackage* opened = nullptr);

std::string write_text(Workbook& wb, FileFormat format, const TextOptions& options, const std::string& shown_name);
// A formula field the engine cannot read stays text, with a warning when `warnings` is given.
void read_text(Workbook& out, std::string_view content, FileFormat format, const TextOptions& options,
               const std::string& shown_name, std::vector<FileWarning>* warnings = nullptr);

// "Cannot open \"name\": what"
[[noreturn]] void fail(ErrorKind kind, const char* verb, const std::string& name, const std::string& what);

}  // namespace engine::files
