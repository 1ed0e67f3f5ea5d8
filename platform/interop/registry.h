#pragma once
// Classes of the stand-in interop assembly: each registers its static methods by name at load time.

#include <initializer_list>
#include <string>

namespace interop {

struct Method {
    const char* name;
    void* function;
};

// Registers (or extends) a CLR class with its static methods.
void register_class(const char* class_name, std::initializer_list<Method> methods);

// 0 and the method's function pointer, or the runtime's status for a missing type or method.
int resolve(const char* class_name, const char* method_name, void** function);

struct ClassRegistration {
    ClassRegistration(const char* class_name, std::initializer_list<Method> methods) {
        register_class(class_name, methods);
    }
};

}  // namespace interop

#define INTEROP_METHOD(name, fn) ::interop::Method{name, reinterpret_cast<void*>(fn)}
