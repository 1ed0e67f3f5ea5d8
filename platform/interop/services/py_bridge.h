#pragma once
// What the CLR side knows of Python: the records it exchanges with the module (declared here on
// their own, by layout), the callbacks and callback tables the module hands over at start-up, and
// the reporting of CLR exceptions. Python objects are opaque pointers; the CLR side never links
// libpython and reaches Python only through these callbacks, on the calling thread.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "clr_object_model.h"

namespace interop {

struct PyObjectOpaque;
using PyRef = PyObjectOpaque*;

// Argument of a struct, interface, stream, collection, array or object parameter.
struct VariantArg {
    int32_t code;  // typed: 0 CLR object, 1 CLR struct, 2 Python object, 3 Python sequence
    int32_t padding;
    void* payload;  // a handle or a Python object, borrowed for the call
};

// A str as the module describes it: length in code points (-1 for None), bytes per code point, data.
struct StringArg {
    int32_t length;
    int32_t kind;
    const void* data;
};

static_assert(sizeof(VariantArg) == 16 && offsetof(VariantArg, payload) == 8, "VariantArg layout");
static_assert(sizeof(StringArg) == 16 && offsetof(StringArg, kind) == 4 && offsetof(StringArg, data) == 8,
              "StringArg layout");

enum VariantCode : int32_t { kClrObject = 0,
                             kClrStruct = 1,
                             kPyObject = 2,
                             kPySequence = 3 };

// Counts of the callback tables the module hands over.
constexpr size_t kObjApiSlots = 3;
constexpr size_t kStaticTables = 9;
constexpr size_t kGenericTables = 178;
// Static table indices and slots used here.
constexpr size_t kReadTable = 0;
constexpr size_t kReadStringSlot = 0;

struct Callbacks {
    void (*exception)(PyRef type_name, PyRef message) = nullptr;
    int (*catch_and_clear)(PyRef* keep_alive, StringArg* text) = nullptr;
    void* (*u16_builder)(const char16_t* data, int32_t length) = nullptr;  // the module's heap UTF-16 string
    PyRef (*str_builder)(const char16_t* data, int32_t length) = nullptr;
    PyRef (*unraisable_str_builder)(const char16_t* data, int32_t length) = nullptr;
    PyRef (*bytes_builder)(const char* data, int32_t length) = nullptr;
    void* const* obj_api = nullptr;               // new None, increment, decrement
    void* const* const* static_tables = nullptr;  // the nine static tables
    void* const* const* generic_tables = nullptr;
    bool services_started = false;
};

Callbacks& callbacks();

// Hand-over record, for tests: each setter and InitServices in call order.
std::vector<std::string>& handover_log();
// Calls of the exchange service's GetTypeName so far, for tests.
int64_t& type_name_calls();

// The object-reference table.
PyRef py_none();
void py_incref(PyRef object);
void py_decref(PyRef object);

// A new str through the Python string builder; null with a Python error pending.
PyRef new_str(const std::u16string& text);
PyRef new_str(const char16_t* units, size_t count);

// Copies the characters a StringArg describes.
std::u16string text_of(const StringArg& text);

// Reports the exception through the exception callback (its names built with the unraisable
// builder, so a failure there cannot stand in for the exception). While a property's setter runs
// (NamedSetter), a message that names no member of the setter's type starts with the property's
// name ("Font.ScriptOffset: ...").
void report(const clr::Exception& exception);
// Names `member` ("Font.ScriptOffset"; null: none) in the refusals this thread reports while it lives.
class NamedSetter {
public:
    explicit NamedSetter(const char* member);
    ~NamedSetter();
    NamedSetter(const NamedSetter&) = delete;
    NamedSetter& operator=(const NamedSetter&) = delete;

private:
    const char* m_previous;
};
// How many exceptions this thread has reported so far: a delegate that calls another delegate
// compares it before and after to learn whether the inner one failed.
uint64_t reported_count();

// Runs `body`; a CLR exception (or a C++ failure, reported as one) is reported and `on_exception`
// returned, so no exception crosses the call.
template <typename R, typename Body>
R guarded(R on_exception, Body body) {
    try {
        return body();
    } catch (const clr::Exception& exception) {
        report(exception);
    } catch (const std::bad_alloc&) {
        report(clr::Exception("System.OutOfMemoryException", "Insufficient memory to continue the execution of the program."));
    } catch (const std::exception& error) {
        report(clr::Exception("System.Exception", error.what()));
    } catch (...) {
        report(clr::Exception("System.Exception", "Unknown error."));
    }
    return on_exception;
}

template <typename Body>
void guarded_void(Body body) {
    guarded(0, [&] {
        body();
        return 0;
    });
}

// The CLR object behind a typed VariantArg of code 0 or 1; null for a null payload or a Python object.
clr::ObjectRef target_of(const VariantArg* value);

}  // namespace interop
