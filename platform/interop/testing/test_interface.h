#pragma once
// Test interface of the interop assembly, reached from Python tests through ctypes (PyDLL, so that
// the interpreter lock stays held and a Python error left pending is raised). Off the module's path:
// the module never calls these.

#include <cstdint>

#include "py_bridge.h"

#define TABRIX_TEST_API extern "C" __attribute__((visibility("default")))

// The hand-over so far: each exchange setter, then InitServices, in call order, joined by ','.
TABRIX_TEST_API const char* tabrix_test_handover_log();
// The pointer handed to the named exchange setter, or null.
TABRIX_TEST_API void* tabrix_test_handed_over(const char* method);
TABRIX_TEST_API int64_t tabrix_test_live_handles();

// A CLR-side call that raises a CLR exception (a null type name or message stands for a missing one),
// reported through the exception callback.
TABRIX_TEST_API void tabrix_test_raise_clr_exception(const char* type_name, const char* message);

// Calls `function(first, second)` as the CLR side calls a callback into Python; a null result, or a
// null function, collects the pending Python error through the catch-and-clear callback.
// 0: the function gave an object (released); 1: a text was collected (tabrix_test_collected_text);
// -1: the callback gave -1 and left its out parameters untouched; -2: it gave -1 but touched them.
TABRIX_TEST_API int32_t tabrix_test_call_and_collect(void* function, void* first, void* second);
// The text collected last, as a new str.
TABRIX_TEST_API interop::PyRef tabrix_test_collected_text();

// Runs a string builder over UTF-16 units: 0 the Python string builder, 1 the one for unraisable
// contexts, 2 the UTF-16 builder (its string read back and deleted here, then built as a str).
// A null result comes back as None.
TABRIX_TEST_API interop::PyRef tabrix_test_build_string(int32_t builder, const char16_t* data, int32_t length);
// Reads a str through the read callback the CLR side uses for str variants: its length and kind, and
// a copy of its characters built back as a str (None for length -1); null with the error pending
// when the callback refuses the object.
TABRIX_TEST_API interop::PyRef tabrix_test_read_string(interop::PyRef text, int32_t* length, int32_t* kind);

// A new handle of a test object: "System.Object", "System.String" (value: the UTF-8 text),
// "System.Int32", "System.Int64", "System.Double", "System.Boolean" (value: its text), or
// "Orvane.Lynkfab.Interop.TestDisposable" (an IDisposable).
TABRIX_TEST_API void* tabrix_test_new_object(const char* type_name, const char* value);
// 1 when the object behind the handle was disposed, 0 when not; -1 for an unknown handle.
TABRIX_TEST_API int32_t tabrix_test_is_disposed(void* handle);
// The full name of the type of the System.Type object behind the handle, as a new str.
TABRIX_TEST_API interop::PyRef tabrix_test_type_object_name(void* handle);
// The full name of the run-time type of the object behind the handle through the exchange service's
// GetTypeName (its UTF-16 string read back and deleted here), as a new str.
TABRIX_TEST_API interop::PyRef tabrix_test_type_name(void* handle);

// Behaviour flags of a test record.
enum TabrixTestRecordFlags : uint32_t {
    kTestRecordThrowToString = 1,  // ToString() raises System.FormatException
    kTestRecordNullToString = 2,   // ToString() returns null
    kTestRecordThrowHash = 4,      // GetHashCode() raises System.InvalidOperationException
    kTestRecordThrowEquals = 8,    // Equals() raises System.InvalidOperationException
};
// A new handle of a test record of the run-time type `type_name` (a class, or a value type when
// `is_value_type` is not 0, defined on first use): ToString() gives `text`, GetHashCode() `hash`,
// and Equals() is true for another record with the same `key`. Boxing a value-type record copies it.
TABRIX_TEST_API void* tabrix_test_new_record(const char* type_name, int32_t is_value_type, const char* text,
                                             int32_t hash, int64_t key, uint32_t flags);
// The type key of the run-time type of the object behind the handle (0 with the error reported).
TABRIX_TEST_API int64_t tabrix_test_type_key(void* handle);
// Number of calls of the exchange service's GetTypeName so far.
TABRIX_TEST_API int64_t tabrix_test_type_name_calls();
// A new handle of an object of the default object model of any bound class (abstract ones and those
// without a public constructor too) or of the value type, by full CLR name; every property at its
// default. Null with System.ArgumentException reported for another name.
TABRIX_TEST_API void* tabrix_test_new_bound_object(const char* full_name);

// Sets a new Orvane.Lynkfab.Interop.TestWarningCallback, an IWarningCallback that records every
// warning it gets, as the warning_callback of `options` (an object of `options_class`, e.g.
// "Orvane.Tabrix.LoadOptions"); 0 when set. What a callback recorded: one "<WarningType value>
// <description>" line per warning ("" for any other object).
TABRIX_TEST_API int32_t tabrix_test_set_warning_callback(void* options, const char* options_class);
TABRIX_TEST_API const char* tabrix_test_recorded_warnings(void* callback);
