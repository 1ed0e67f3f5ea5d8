#include "dynamic_library.h"

#include "host_trace.h"

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(other.m_handle), m_first_load(other.m_first_load) {
    other.m_handle = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        free();
        m_handle = other.m_handle;
        m_first_load = other.m_first_load;
        other.m_handle = nullptr;
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() { free(); }

bool DynamicLibrary::free() {
    if (m_handle == nullptr)
        return false;
    if (m_can_free) {
        pal::free_library(m_handle);
        m_handle = nullptr;
    }
    return true;
}

bool DynamicLibrary::try_load(const pal::string_t& path, const pal::string_t&, DynamicLibrary& out) {
    out.free();
    out.m_handle = nullptr;
    out.m_first_load = false;
    trace::info("Try get module...");
    pal::dll_t handle = nullptr;
    if (pal::get_module(path, handle)) {
        out.m_handle = handle;
        trace::info("Using existed module...");
        return true;
    }
    trace::info("No existed module...");
    handle = pal::load_library(path);
    if (handle != nullptr) {
        out.m_handle = handle;
        out.m_first_load = true;
        return true;
    }
    trace::info("No module...");
    trace::verbose("No: '%s'", path.c_str());
    return false;
}

DynamicLibrary DynamicLibrary::load(const pal::string_t& path, const pal::string_t& name) {
    DynamicLibrary library;
    if (!try_load(path, name, library))
        throw std::runtime_error("DynamicLibrary::load");
    return library;
}
