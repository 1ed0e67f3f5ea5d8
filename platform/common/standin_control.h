#pragma once
// Test controls of the stand-ins, read from the environment variable ORVANE_STANDIN_CONTROL: a list
// of directives separated by ';'. Off unless a test sets the variable.
//
//   log=<path>                  append one line per hosting call to <path>
//   fail_load                   coreclr_wrap_load reports failure
//   fail_init=<status>          coreclr_initialize returns <status>
//   refuse=<class>@<status>     every delegate of <class> is refused with <status>
//   refuse=<class>:<method>@<status>   only that method is refused
//   sibling_version=<package>:<version>[:<threshold>]   the sibling package's VERSION (and threshold)
//   sibling_no_attr=<package>:<attribute>   the sibling package lacks the version attribute
//   sibling_bad_attr=<package>:<attribute>[@<kind>]   the attribute is not a version object: kind
//                               'str' (default, the version text) or 'layout' (an object of a type
//                               named _ModuleVersionType with a smaller layout)
//   sibling_no_capsule=<capsule name>   the sibling package does not offer the capsule
//   sibling_fail_import=<package>   importing the sibling package raises ImportError
//   read_cap=<bytes>            streams and files opened as workbooks are read to <bytes> at most instead of 2 GiB
//
// Statuses are decimal (negative allowed) or 0x-prefixed hexadecimal.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace standin {

struct Refusal {
    std::string class_name;
    std::string method;  // empty: every method of the class
    int status = 0;
};

// A version attribute of a sibling package changed by a test: a version text, missing or not a version.
struct SiblingAttr {
    std::string package;
    std::string attribute;
    std::string value;  // sibling_version: the version text; sibling_bad_attr: the kind
};

struct Control {
    std::string log_path;
    bool fail_load = false;
    bool fail_init = false;
    int init_status = 0;
    std::vector<Refusal> refusals;
    std::vector<SiblingAttr> sibling_versions;  // attribute "VERSION" or "_BACKWARD_COMPATIBILITY_THRESHOLD"
    std::vector<SiblingAttr> sibling_missing_attrs;
    std::vector<SiblingAttr> sibling_bad_attrs;
    std::vector<std::string> sibling_missing_capsules;
    std::vector<std::string> sibling_failed_imports;
    uint64_t read_cap = 0;  // 0: the engine's own limit
};

inline int parse_status(const std::string& text) {
    return static_cast<int>(static_cast<unsigned int>(std::strtoll(text.c_str(), nullptr, 0)));
}

// Calls f(name, value, directive) for each non-empty directive of `text` ("name" or "name=value",
// separated by ';'); the value is empty for a bare name.
template <typename F>
void for_each_directive(const std::string& text, F f) {
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find(';', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string directive = text.substr(begin, end - begin);
        begin = end + 1;
        if (directive.empty())
            continue;
        const size_t equals = directive.find('=');
        f(directive.substr(0, equals), equals == std::string::npos ? std::string() : directive.substr(equals + 1),
          directive);
    }
}

inline Control parse_control(const char* text) {
    Control control;
    if (text == nullptr)
        return control;
    for_each_directive(text, [&](const std::string& key, const std::string& value, const std::string&) {
        if (key == "log") {
            control.log_path = value;
        } else if (key == "fail_load") {
            control.fail_load = true;
        } else if (key == "fail_init") {
            control.fail_init = true;
            control.init_status = value.empty() ? static_cast<int>(0x80004005u) : parse_status(value);
        } else if (key == "refuse") {
            Refusal refusal;
            size_t at = value.rfind('@');
            std::string target = value.substr(0, at);
            refusal.status = at == std::string::npos ? static_cast<int>(0x80131513u) : parse_status(value.substr(at + 1));
            size_t colon = target.find(':');
            refusal.class_name = target.substr(0, colon);
            if (colon != std::string::npos)
                refusal.method = target.substr(colon + 1);
            control.refusals.push_back(refusal);
        } else if (key == "sibling_version") {
            size_t colon1 = value.find(':');
            size_t colon2 = colon1 == std::string::npos ? colon1 : value.find(':', colon1 + 1);
            std::string package = value.substr(0, colon1);
            if (colon1 != std::string::npos)
                control.sibling_versions.push_back(
                    {package, "VERSION", value.substr(colon1 + 1, colon2 == std::string::npos ? colon2 : colon2 - colon1 - 1)});
            if (colon2 != std::string::npos)
                control.sibling_versions.push_back({package, "_BACKWARD_COMPATIBILITY_THRESHOLD", value.substr(colon2 + 1)});
        } else if (key == "sibling_no_attr" || key == "sibling_bad_attr") {
            size_t at = value.rfind('@');
            std::string target = value.substr(0, at);
            size_t colon = target.find(':');
            SiblingAttr attr{target.substr(0, colon), colon == std::string::npos ? std::string() : target.substr(colon + 1),
                             at == std::string::npos ? std::string("str") : value.substr(at + 1)};
            (key == "sibling_no_attr" ? control.sibling_missing_attrs : control.sibling_bad_attrs).push_back(attr);
        } else if (key == "sibling_no_capsule") {
            control.sibling_missing_capsules.push_back(value);
        } else if (key == "sibling_fail_import") {
            control.sibling_failed_imports.push_back(value);
        } else if (key == "read_cap") {
            control.read_cap = std::strtoull(value.c_str(), nullptr, 0);
        }
    });
    return control;
}

// Never destroyed: the hosting calls made at process exit still read it.
inline const Control& control() {
    static const Control* instance = new Control(parse_control(std::getenv("ORVANE_STANDIN_CONTROL")));
    return *instance;
}

// Status of a refused delegate, or 0 when the delegate is not refused.
inline int refusal_status(const char* class_name, const char* method) {
    for (const Refusal& refusal : control().refusals)
        if (refusal.class_name == class_name && (refusal.method.empty() || refusal.method == method))
            return refusal.status;
    return 0;
}

inline void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void log(const char* format, ...) {
    const std::string& path = control().log_path;
    if (path.empty())
        return;
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

}  // namespace standin
