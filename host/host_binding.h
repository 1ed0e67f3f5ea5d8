#pragma once
// The binding part of every host singleton: delegates of one CLR class bound by name, in a fixed
// order, stopping at the first one the interop assembly lacks. Hosts never throw or raise: a failed
// binding leaves the not-valid flag and the message, which the type's validity check reports.

#include <cstddef>
#include <string>

#include "exchange_host.h"
#include "host_environment.h"
#include "utils.h"

struct HostBinding {
    const char* m_assembly_name = nullptr;
    bool m_not_valid = false;
    std::string m_error_msg;

    bool is_not_valid() const { return m_not_valid; }
    const std::string& error_msg() const { return m_error_msg; }

    // Binds one delegate into `slot`; false with the message and the flag set when it is missing.
    bool set_method_ptr(const HostEnvironment& environment, const char* clr_class, const char* method, void** slot) {
        int status = environment.try_create_delegate(m_assembly_name, clr_class, method, slot);
        if (status == 0)
            return true;
        m_error_msg = missing_method_error_message(m_assembly_name, clr_class, method, status);
        m_not_valid = true;
        return false;
    }

    // Binds `count` delegates in order into `slots`; the slots after a missing one stay null.
    void bind_all(const char* clr_class, const char* const* methods, void** slots, size_t count) {
        m_not_valid = false;
        m_error_msg.clear();
        m_assembly_name = ExchangeHost::get_instance()->get_assembly_name();
        const HostEnvironment& environment = HostEnvironment::instance();
        for (size_t i = 0; i < count; ++i) {
            slots[i] = nullptr;
        }
        for (size_t i = 0; i < count; ++i) {
            if (!set_method_ptr(environment, clr_class, methods[i], &slots[i]))
                break;
        }
    }
};
