// Packages made for a reader in tests and fuzz targets: stored, read back and never kept.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/xlsx/zip_entries.h"

namespace test_support {

// Replaces the named entries of an archive opened for writing, stored (libzip owns the copies it is
// given and frees them when the archive closes or is discarded, which the caller does).
inline void replace_entries(zip_t* za, const std::vector<std::pair<std::string, std::string>>& parts) {
    for (const auto& [name, text] : parts) {
        zip_int64_t idx = zip_name_locate(za, name.c_str(), 0);
        if (idx < 0)
            throw std::runtime_error(name + " is not in the package");
        void* copy = text.empty() ? nullptr : std::malloc(text.size());
        if (!text.empty() && !copy)
            throw std::bad_alloc();
        if (copy)
            std::memcpy(copy, text.data(), text.size());
        zip_source_t* s = zip_source_buffer(za, copy, text.size(), copy != nullptr);
        if (!s) {
            std::free(copy);
            throw std::bad_alloc();
        }
        if (zip_file_replace(za, zip_uint64_t(idx), s, 0) < 0) {
            zip_source_free(s);
            throw std::runtime_error(name + " cannot be replaced: " + zip_strerror(za));
        }
        // The package is only read back, never kept: deflating it again would cost more than the rest
        // of the open.
        if (zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0) < 0)
            throw std::runtime_error(name + " cannot be stored: " + zip_strerror(za));
    }
}

// Closes an archive opened for writing, its changes written; discards it on failure.
inline void close_written(zip_t* za, const char* what) {
    if (zip_close(za) == 0)
        return;
    std::string error = zip_strerror(za);
    zip_discard(za);
    throw std::runtime_error(std::string(what) + ": " + error);
}

// A package of the parts given, stored (it is read back, never kept), its headers as the engine's
// writer writes them: a stored entry needs its headers and its CRC only, where libzip would convert a
// time through the time zone for each entry. Within the 32-bit forms' bounds, which callers keep.
inline std::string stored_package(const std::vector<std::pair<std::string, std::string_view>>& parts) {
    if (parts.size() > 0xFFFF)
        throw std::length_error("a package of more than 65,535 parts");
    std::string out, directory;
    for (const auto& [name, text] : parts) {
        engine::files::xlsx::EntryFields e;
        e.crc = uint32_t(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size()));
        e.packed = e.size = text.size();
        engine::files::xlsx::put_entry(out, 0, directory, name, e, 20, 0);  // made by: MS-DOS, 2.0
        out.append(text);
    }
    engine::files::xlsx::put_directory(out, 0, directory, parts.size());
    return out;
}

// The package with the entries named replaced by the bytes given, written by libzip and stored.
inline std::string replace_parts(std::string_view content, const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t err;
    zip_error_init(&err);
    // libzip owns the bytes it rewrites (it frees the buffer it replaces).
    void* bytes = std::malloc(content.size() ? content.size() : 1);
    if (!bytes)
        throw std::bad_alloc();
    std::memcpy(bytes, content.data(), content.size());
    zip_source_t* src = zip_source_buffer_create(bytes, content.size(), 1, &err);
    if (!src) {
        std::free(bytes);
        throw std::runtime_error("the package cannot be opened for rewriting");
    }
    zip_t* za = zip_open_from_source(src, 0, &err);
    if (!za) {
        zip_source_free(src);
        throw std::runtime_error(std::string("the package cannot be rewritten: ") + zip_error_strerror(&err));
    }
    zip_source_keep(src);
    try {
        try {
            replace_entries(za, parts);
        } catch (...) {
            zip_discard(za);
            throw;
        }
        close_written(za, "the package cannot be rewritten");
    } catch (...) {
        zip_source_free(src);
        throw;
    }
    std::string out;
    if (zip_source_open(src) == 0) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_source_read(src, buf, sizeof buf)) > 0)
            out.append(buf, size_t(n));
        zip_source_close(src);
    }
    zip_source_free(src);
    return out;
}

}  // namespace test_support
