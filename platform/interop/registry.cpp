#include "registry.h"

#include <map>

#include "hosting_api.h"

namespace interop {
namespace {

using MethodTable = std::map<std::string, void*>;

std::map<std::string, MethodTable>& classes() {
    static std::map<std::string, MethodTable> table;
    return table;
}

}  // namespace

void register_class(const char* class_name, std::initializer_list<Method> methods) {
    MethodTable& table = classes()[class_name];
    for (const Method& method : methods)
        table[method.name] = method.function;
}

int resolve(const char* class_name, const char* method_name, void** function) {
    auto cls = classes().find(class_name);
    if (cls == classes().end())
        return standin::kTypeLoad;
    auto method = cls->second.find(method_name);
    if (method == cls->second.end())
        return standin::kMissingMethod;
    *function = method->second;
    return standin::kOk;
}

}  // namespace interop

extern "C" __attribute__((visibility("default"))) int standin_assembly_resolve(const char* type_name,
                                                                               const char* method_name,
                                                                               void** function) {
    return interop::resolve(type_name, method_name, function);
}
