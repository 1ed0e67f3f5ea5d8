#include "py_bridge.h"

#include <cstdio>
#include <string_view>

#include "standin_control.h"

namespace interop {

Callbacks& callbacks() {
    static Callbacks instance;
    return instance;
}

std::vector<std::string>& handover_log() {
    static std::vector<std::string> log;
    return log;
}

int64_t& type_name_calls() {
    static int64_t calls = 0;
    return calls;
}

namespace {

template <typename Fn>
Fn obj_api_slot(size_t slot) {
    void* const* table = callbacks().obj_api;
    if (table == nullptr || table[slot] == nullptr)
        clr::throw_invalid_operation("The Python object table was not handed over.");
    return reinterpret_cast<Fn>(table[slot]);
}

}  // namespace

PyRef py_none() { return obj_api_slot<PyRef (*)()>(0)(); }
void py_incref(PyRef object) { obj_api_slot<void (*)(PyRef)>(1)(object); }
void py_decref(PyRef object) { obj_api_slot<void (*)(PyRef)>(2)(object); }

PyRef new_str(const std::u16string& text) { return new_str(text.data(), text.size()); }

PyRef new_str(const char16_t* units, size_t count) {
    if (callbacks().str_builder == nullptr)
        clr::throw_invalid_operation("The Python string builder was not handed over.");
    if (count > 0x7FFFFFFF)
        throw clr::Exception("System.OverflowException", "The string is too long.");
    return callbacks().str_builder(units, static_cast<int32_t>(count));
}

std::u16string text_of(const StringArg& text) {
    std::u16string out;
    if (text.length <= 0)
        return out;
    out.reserve(static_cast<size_t>(text.length));
    for (int32_t i = 0; i < text.length; ++i) {
        uint32_t code;
        switch (text.kind) {
        case 1: code = static_cast<const uint8_t*>(text.data)[i]; break;
        case 2: code = static_cast<const uint16_t*>(text.data)[i]; break;
        case 4: code = static_cast<const uint32_t*>(text.data)[i]; break;
        default: clr::throw_argument("Unknown string kind " + std::to_string(text.kind) + ".");
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

namespace {
thread_local uint64_t t_reported = 0;
thread_local const char* t_setter = nullptr;

// The message of a refusal while a setter runs: as given when it names a member of the setter's type
// ("Font." for "Font.ScriptOffset"), else after the setter's name.
std::string setter_message(std::string_view member, const std::string& message) {
    const std::string_view type = member.substr(0, member.find('.') + 1);
    if (message.find(type) != std::string::npos)
        return message;
    return std::string(member) + ": " + message;
}
}  // namespace

NamedSetter::NamedSetter(const char* member) : m_previous(t_setter) { t_setter = member; }
NamedSetter::~NamedSetter() { t_setter = m_previous; }

uint64_t reported_count() { return t_reported; }

// The refusals of a value or of a change (not a cast or a disposed object), which name the setter.
static bool refuses_the_value(const clr::Exception& e) {
    const std::string& type = e.type_name();
    return type.compare(0, 15, "System.Argument") == 0 || type == "System.NotSupportedException" ||
           type == "System.InvalidOperationException" || type == "Orvane.Tabrix.TabrixException";
}

void report(const clr::Exception& exception) {
    if (t_setter != nullptr && exception.has_message() && refuses_the_value(exception)) {
        const char* setter = t_setter;
        t_setter = nullptr;  // one prefix, whatever reports it again
        const std::string message = setter_message(setter, exception.message());
        report(exception.has_type_name() ? clr::Exception(exception.type_name(), message)
                                         : clr::Exception::with(nullptr, message.c_str()));
        t_setter = setter;
        return;
    }
    ++t_reported;
    const Callbacks& handed = callbacks();
    if (handed.exception == nullptr || handed.unraisable_str_builder == nullptr) {
        // Nothing on the Python side can take it yet.
        standin::log("unreported CLR exception %s", exception.what());
        return;
    }
    auto build = [&](bool present, const std::string& text) -> PyRef {
        if (!present)
            return nullptr;
        std::u16string units = clr::utf16(text);
        return handed.unraisable_str_builder(units.data(), static_cast<int32_t>(units.size()));
    };
    PyRef type_name = build(exception.has_type_name(), exception.type_name());
    PyRef message = build(exception.has_message(), exception.message());
    handed.exception(type_name, message);
}

clr::ObjectRef target_of(const VariantArg* value) {
    if (value == nullptr)
        clr::throw_null_reference();
    if ((value->code != kClrObject && value->code != kClrStruct) || value->payload == nullptr)
        return nullptr;
    return clr::target_of(value->payload);
}

}  // namespace interop
