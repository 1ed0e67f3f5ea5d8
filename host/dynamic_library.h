#pragma once
// Owner of one handle of the dynamic loader.

#include <stdexcept>
#include <string>

#include "pal.h"

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    bool free();
    void set_can_free(bool can_free) { m_can_free = can_free; }
    bool is_first_load() const { return m_first_load; }
    bool has_handle() const { return m_handle != nullptr; }

    // Looks up an exported name; throws when no library is held or the name is missing.
    template <typename Fn>
    Fn get_function(const char* name) const {
        if (m_handle == nullptr)
            throw std::logic_error("Library was not opened!");
        void* symbol = pal::get_symbol(m_handle, name);
        if (symbol == nullptr)
            throw std::runtime_error(std::string("No such symbol: ") + name);
        return reinterpret_cast<Fn>(symbol);
    }

    static bool try_load(const pal::string_t& path, const pal::string_t& name, DynamicLibrary& out);
    static DynamicLibrary load(const pal::string_t& path, const pal::string_t& name);

private:
    bool m_can_free = true;
    pal::dll_t m_handle = nullptr;
    bool m_first_load = false;
};
