#include "registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "hosting_api.h"

namespace interop {
namespace {

using MethodTable = std::map<std::string, void*>;

std::map<std::string, MethodTable>& classes() {
    static std::map<std::string, MethodTable> table;
    return table;
}

std::vector<std::pair<const DefaultClass*, size_t>>& default_blocks() {
    static std::vector<std::pair<const DefaultClass*, size_t>> blocks;
    return blocks;
}

bool name_less(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

const DefaultClass* find_default_class(const char* class_name) {
    for (const auto& block : default_blocks()) {
        const DefaultClass* end = block.first + block.second;
        const DefaultClass* found = std::lower_bound(
            block.first, end, class_name, [](const DefaultClass& c, const char* name) { return name_less(c.name, name); });
        if (found != end && std::strcmp(found->name, class_name) == 0)
            return found;
    }
    return nullptr;
}

void* find_default_method(const DefaultClass& cls, const char* method_name) {
    const Method* end = cls.methods + cls.count;
    const Method* found = std::lower_bound(cls.methods, end, method_name,
                                           [](const Method& m, const char* name) { return name_less(m.name, name); });
    return found != end && std::strcmp(found->name, method_name) == 0 ? found->function : nullptr;
}

}  // namespace

void register_class(const char* class_name, std::initializer_list<Method> methods) {
    MethodTable& table = classes()[class_name];
    for (const Method& method : methods)
        table[method.name] = method.function;
}

void register_defaults(const DefaultClass* block, size_t count) { default_blocks().emplace_back(block, count); }

int resolve_default(const char* class_name, const char* method_name, void** function) {
    const DefaultClass* cls = find_default_class(class_name);
    if (cls == nullptr)
        return standin::kTypeLoad;
    void* found = find_default_method(*cls, method_name);
    if (found == nullptr)
        return standin::kMissingMethod;
    *function = found;
    return standin::kOk;
}

int resolve(const char* class_name, const char* method_name, void** function) {
    auto cls = classes().find(class_name);
    if (cls != classes().end()) {
        auto method = cls->second.find(method_name);
        if (method != cls->second.end()) {
            *function = method->second;
            return standin::kOk;
        }
    }
    int status = resolve_default(class_name, method_name, function);
    if (status == standin::kTypeLoad && cls != classes().end())
        return standin::kMissingMethod;
    return status;
}

}  // namespace interop

extern "C" __attribute__((visibility("default"))) int standin_assembly_resolve(const char* type_name,
                                                                               const char* method_name,
                                                                               void** function) {
    return interop::resolve(type_name, method_name, function);
}
