// A test stand-in of the interop assembly that records the calls of chosen delegates. It is found by
// the runtime in place of the staged assembly (the tests point the assembly folder at it), loads the
// staged assembly named by TABRIX_RECORDER_TARGET and hands out its delegates; the chosen ones are
// wrapped: each call is logged with its arguments, then forwarded. Two delegates are its own: the
// ref-parameter method CellNameToIndex of TabrixHelper (out values 10 + row and 20 + column, a CLR
// exception for the cell name "raise") and the InterruptMonitor getter of Workbook (a new object of
// the derived InterruptMonitor). TABRIX_RECORDER_RAISE=<method> makes that recorded delegate report
// a CLR exception instead of forwarding.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "hosting_api.h"

namespace {

struct StringArg {
    int32_t length;
    int32_t kind;
    const void* data;
};
struct VariantArg {
    int32_t code;
    int32_t padding;
    void* payload;
};

using ResolveFn = int (*)(const char*, const char*, void**);
using RaiseFn = void (*)(const char*, const char*);
using NewObjectFn = void* (*)(const char*);

void* g_target = nullptr;
ResolveFn g_resolve = nullptr;
std::string g_log;

void* target() {
    if (g_target == nullptr) {
        const char* path = std::getenv("TABRIX_RECORDER_TARGET");
        g_target = path != nullptr ? ::dlopen(path, RTLD_NOW | RTLD_GLOBAL) : nullptr;
        if (g_target != nullptr)
            g_resolve = reinterpret_cast<ResolveFn>(::dlsym(g_target, "standin_assembly_resolve"));
    }
    return g_target;
}

void raise_clr(const char* type_name, const char* message) {
    reinterpret_cast<RaiseFn>(::dlsym(target(), "tabrix_test_raise_clr_exception"))(type_name, message);
}

std::string text_of(const StringArg* s) {
    if (s == nullptr || s->length < 0)
        return "None";
    std::string out = "'";
    for (int32_t i = 0; i < s->length; ++i) {
        uint32_t c = s->kind == 1   ? static_cast<const uint8_t*>(s->data)[i]
                     : s->kind == 2 ? static_cast<const uint16_t*>(s->data)[i]
                                    : static_cast<const uint32_t*>(s->data)[i];
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out + "'";
}

std::string describe(int32_t v) { return std::to_string(v); }
std::string describe(bool v) { return v ? "True" : "False"; }
std::string describe(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return std::string(text) + "d";
}
std::string describe(const StringArg* v) { return text_of(v); }
std::string describe(const VariantArg* v) { return "v" + std::to_string(v->code) + (v->payload ? "" : "null"); }
std::string describe(void* v) { return v != nullptr ? "h" : "null"; }

struct Entry {
    const char* cls;
    const char* method;
    void* thunk;
    void* real;
};
extern Entry g_entries[];

template <int I, class R, class... A>
R thunk(A... a) {
    Entry& e = g_entries[I];
    std::string line = e.method;
    line += "(";
    const std::string parts[] = {describe(a)..., ""};
    for (size_t k = 0; k + 1 < sizeof(parts) / sizeof(parts[0]); ++k)
        line += (k ? ", " : "") + parts[k];
    g_log += line + ")\n";
    const char* raise = std::getenv("TABRIX_RECORDER_RAISE");
    if (raise != nullptr && std::strcmp(raise, e.method) == 0) {
        // The call is made (a constructor's new handle comes back), then fails.
        if constexpr (std::is_void<R>::value) {
            reinterpret_cast<R (*)(A...)>(e.real)(a...);
            raise_clr("System.InvalidOperationException", "recorded failure");
        } else {
            R result = reinterpret_cast<R (*)(A...)>(e.real)(a...);
            raise_clr("System.InvalidOperationException", "recorded failure");
            return result;
        }
    }
    return reinterpret_cast<R (*)(A...)>(e.real)(a...);
}

// getsa_All of AccessCacheOptions: TABRIX_RECORDER_ALL=<value> replaces the value the class gives.
int32_t access_cache_all() {
    int32_t value = thunk<26, int32_t>();
    const char* replaced = std::getenv("TABRIX_RECORDER_ALL");
    return replaced != nullptr ? static_cast<int32_t>(std::strtol(replaced, nullptr, 0)) : value;
}

void cell_name_to_index(const StringArg* name, int32_t row, int32_t* row_out, int32_t column, int32_t* column_out) {
    g_log += "call_000_CellNameToIndex(" + text_of(name) + ", " + std::to_string(row) + ", " + std::to_string(column) +
             ")\n";
    if (text_of(name) == "'raise'") {
        *row_out = -1;
        *column_out = -1;
        raise_clr("System.ArgumentException", "bad cell name");
        return;
    }
    *row_out = 10 + row;
    *column_out = 20 + column;
}

void* interrupt_monitor(void*) {
    return reinterpret_cast<NewObjectFn>(::dlsym(target(), "tabrix_test_new_bound_object"))(
        "Orvane.Tabrix.InterruptMonitor");
}

const char kWorkbook[] = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Workbook_8390C5AB";
const char kHelper[] = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_TabrixHe_68546835";
const char kAccessCache[] = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_AccessCa_5B60C0B7";
const char kTitle[] = "WrpNs_Orvane.WrpNs_Tabrix.WrpNs_Charts.WrpCs_Title_7AC57DE1";
const char kTextFrame[] = "WrpNs_Orvane.WrpNs_Tabrix.WrpNs_Charts.WrpCs_ChartTex_CEA46C6F";

using S = const StringArg*;
using V = const VariantArg*;
using H = void*;

// clang-format off
#define RECORD(i, cls, method, R, ...) {cls, method, reinterpret_cast<void*>(&thunk<i, R, __VA_ARGS__>), nullptr}
#define RECORD0(i, cls, method, R) {cls, method, reinterpret_cast<void*>(&thunk<i, R>), nullptr}
// clang-format on
Entry g_entries[] = {
    RECORD0(0, kWorkbook, "ctor_000_Workbook", H),
    RECORD(1, kWorkbook, "ctor_001_Workbook", H, int32_t),
    RECORD(2, kWorkbook, "ctor_002_Workbook", H, S),
    RECORD(3, kWorkbook, "ctor_003_Workbook", H, V),
    RECORD(4, kWorkbook, "ctor_004_Workbook", H, S, H),
    RECORD(5, kWorkbook, "ctor_005_Workbook", H, V, H),
    RECORD(6, kWorkbook, "call_000_Save", void, H, S, int32_t),
    RECORD(7, kWorkbook, "call_001_Save", void, H, S),
    RECORD(8, kWorkbook, "call_002_Save", void, H, S, H),
    RECORD(9, kWorkbook, "call_003_Save", void, H, V, int32_t),
    RECORD(10, kWorkbook, "call_004_Save", void, H, V, H),
    RECORD(11, kWorkbook, "call_000_Replace", int32_t, H, S, S),
    RECORD(12, kWorkbook, "call_001_Replace", int32_t, H, S, int32_t),
    RECORD(13, kWorkbook, "call_002_Replace", int32_t, H, S, double),
    RECORD(14, kWorkbook, "call_003_Replace", int32_t, H, S, V, bool),
    RECORD(15, kWorkbook, "call_004_Replace", int32_t, H, S, V, bool),
    RECORD(16, kWorkbook, "call_005_Replace", int32_t, H, S, V, bool),
    RECORD(17, kWorkbook, "call_006_Replace", int32_t, H, bool, V),
    RECORD(18, kWorkbook, "call_007_Replace", int32_t, H, int32_t, V),
    RECORD(19, kWorkbook, "call_008_Replace", int32_t, H, S, S, H),
    RECORD(20, kWorkbook, "call_000_CalculateFormula", void, H),
    RECORD(21, kWorkbook, "call_001_CalculateFormula", void, H, bool),
    RECORD(22, kWorkbook, "call_002_CalculateFormula", void, H, bool, V),
    RECORD(23, kWorkbook, "call_003_CalculateFormula", void, H, H),
    RECORD(24, kWorkbook, "set_FileName", void, H, S),
    RECORD(25, kWorkbook, "set_DefaultStyle", void, H, H),
    {kAccessCache, "getsa_All", reinterpret_cast<void*>(&access_cache_all), nullptr},  // 26
    RECORD(27, kTitle, "call_000_Characters", H, H),
    RECORD(28, kTextFrame, "call_000_Characters", H, H, int32_t, int32_t),
    {kHelper, "call_000_CellNameToIndex", reinterpret_cast<void*>(&cell_name_to_index), nullptr},
    {kWorkbook, "get_InterruptMonitor", reinterpret_cast<void*>(&interrupt_monitor), nullptr},
    RECORD(31, kWorkbook, "set_FileFormat", void, H, int32_t),
};
#undef RECORD
#undef RECORD0

}  // namespace

extern "C" __attribute__((visibility("default"))) int standin_assembly_resolve(const char* type_name,
                                                                               const char* method_name,
                                                                               void** function) {
    if (target() == nullptr || g_resolve == nullptr)
        return standin::kFileNotFound;
    void* real = nullptr;
    int status = g_resolve(type_name, method_name, &real);
    if (status != 0)
        return status;
    for (Entry& e : g_entries) {
        if (std::strcmp(e.cls, type_name) == 0 && std::strcmp(e.method, method_name) == 0) {
            e.real = real;
            *function = e.thunk;
            return 0;
        }
    }
    *function = real;
    return 0;
}

// The calls recorded since the last take, one per line; the log is emptied.
extern "C" __attribute__((visibility("default"))) const char* recorder_take_log() {
    static std::string taken;
    taken.swap(g_log);
    g_log.clear();
    return taken.c_str();
}
