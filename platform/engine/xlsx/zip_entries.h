// The headers of a zip's entries as the engine writes them (package_write.cpp): an entry's local
// header with its directory record, and the directory with its end record, in the 32-bit forms.
#pragma once

#include <cstdint>
#include <string>

namespace engine::files::xlsx {

// What an entry's local header and its directory record share, from "version needed" on.
struct EntryFields {
  uint32_t flags = 0, method = 0, time = 0, date = 0x21;  // 1980-01-01, the format's first day
  uint32_t crc = 0;
  uint64_t packed = 0, size = 0;
};

// An entry's local header onto `out`, which starts `base` bytes into the package; its directory
// record, made by `made_by`, onto `directory`.
void put_entry(std::string& out, uint64_t base, std::string& directory, const std::string& name, const EntryFields& e,
               uint32_t made_by, uint32_t external);
// The directory after the entries (`out` starting `base` bytes into the package), and its end record.
void put_directory(std::string& out, uint64_t base, const std::string& directory, size_t entries);

}  // namespace engine::files::xlsx
