#pragma once
// Classes of the stand-in interop assembly: each registers its static methods by name at load time.

#include <cstddef>
#include <initializer_list>
#include <string>

namespace interop {

struct Method {
    const char* name;
    void* function;
};

// Registers (or extends) a CLR class with its static methods.
void register_class(const char* class_name, std::initializer_list<Method> methods);

// The default methods of generated classes: a block of classes sorted by name (strcmp), each with
// its methods sorted by name. Defaults are weak: a method registered with register_class wins over
// the default of the same class and name, whatever the order in which both were registered.
struct DefaultClass {
    const char* name;
    const Method* methods;
    size_t count;
};
void register_defaults(const DefaultClass* classes, size_t count);

// 0 and the method's function pointer, or the runtime's status for a missing type or method:
// the hand-written registration first, then the defaults.
int resolve(const char* class_name, const char* method_name, void** function);
// The same among the defaults alone (for hand-written code that wraps a default).
int resolve_default(const char* class_name, const char* method_name, void** function);

struct DefaultsRegistration {
    DefaultsRegistration(const DefaultClass* classes, size_t count) { register_defaults(classes, count); }
};

struct ClassRegistration {
    ClassRegistration(const char* class_name, std::initializer_list<Method> methods) {
        register_class(class_name, methods);
    }
};

}  // namespace interop

// clang-format off
#define INTEROP_METHOD(name, fn) ::interop::Method{name, reinterpret_cast<void*>(fn)}
// clang-format on
