#pragma once
// Object model of the stand-in runtime, shared by every assembly: run-time types, objects, handles,
// boxed values, disposal and CLR exceptions. Implemented in libcoreclr.so. The wrapper loads the
// runtime with RTLD_GLOBAL before any assembly, so an assembly resolves these symbols when it loads.
//
// A handle is an opaque pointer to one reference of an object. Every handle handed out is new and is
// released exactly once (free_handle); using or releasing an unknown or released handle raises
// System.InvalidOperationException instead of touching memory.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#define CLR_API __attribute__((visibility("default")))

namespace clr {

// A CLR exception: the full name of its type and its message; either may be missing.
class CLR_API Exception : public std::exception {
public:
    Exception(std::string type_name, std::string message);
    // An exception whose type name or message (null) may be missing.
    static Exception with(const char* type_name, const char* message);
    ~Exception() override;

    bool has_type_name() const { return m_has_type_name; }
    bool has_message() const { return m_has_message; }
    const std::string& type_name() const { return m_type_name; }
    const std::string& message() const { return m_message; }
    const char* what() const noexcept override;

private:
    Exception() = default;
    bool m_has_type_name = false;
    bool m_has_message = false;
    std::string m_type_name;
    std::string m_message;
    std::string m_what;
};

[[noreturn]] CLR_API void throw_invalid_operation(const std::string& message);
[[noreturn]] CLR_API void throw_argument(const std::string& message);
[[noreturn]] CLR_API void throw_null_reference();

enum class TypeKind { Class,
                      Interface,
                      ValueType };

// A run-time type: full CLR name, kind, base type, declared interfaces and a 64-bit key that is the
// same in every process (FNV-1a of the full name). Types live until the process ends.
class CLR_API Type {
public:
    // Defines a type, or returns the one of that name when the definition is the same; a conflicting
    // definition throws std::logic_error. A class without a base derives from System.Object, a value
    // type from System.ValueType.
    static const Type* define(const std::string& full_name, TypeKind kind, const Type* base = nullptr,
                              const std::vector<const Type*>& interfaces = {});
    static const Type* find(const std::string& full_name);
    static const Type* find(int64_t key);
    static int64_t key_of(const std::string& full_name);

    const std::string& full_name() const { return m_full_name; }
    TypeKind kind() const { return m_kind; }
    bool is_value_type() const { return m_kind == TypeKind::ValueType; }
    bool is_interface() const { return m_kind == TypeKind::Interface; }
    const Type* base() const { return m_base; }
    const std::vector<const Type*>& interfaces() const { return m_interfaces; }
    int64_t key() const { return m_key; }
    // The type itself, a base type, or an interface of it or of a base (interfaces inherit theirs).
    // The type itself, the common case of a receiver check, is answered without a call.
    bool is_assignable_to(const Type* target) const { return target == this || is_assignable_elsewhere(target); }

private:
    Type(std::string full_name, TypeKind kind, const Type* base, std::vector<const Type*> interfaces);
    bool is_assignable_elsewhere(const Type* target) const;

    std::string m_full_name;
    TypeKind m_kind;
    const Type* m_base;
    std::vector<const Type*> m_interfaces;
    int64_t m_key;
};

// The types the runtime itself defines.
namespace types {
CLR_API const Type* object();        // System.Object
CLR_API const Type* value_type();    // System.ValueType
CLR_API const Type* idisposable();   // System.IDisposable
CLR_API const Type* string();        // System.String
CLR_API const Type* type();          // System.Type
CLR_API const Type* runtime_type();  // System.RuntimeType, the type of every type object
CLR_API const Type* boolean();       // System.Boolean
CLR_API const Type* int32();         // System.Int32
CLR_API const Type* int64();         // System.Int64
CLR_API const Type* double_type();   // System.Double
// Collection interfaces (IList and ICollection carry the ones they extend), System.Array (a class
// implementing IList) and System.Enum (the base of every enumeration).
CLR_API const Type* ienumerable();  // System.Collections.IEnumerable
CLR_API const Type* icollection();  // System.Collections.ICollection
CLR_API const Type* ilist();        // System.Collections.IList
CLR_API const Type* array();        // System.Array
CLR_API const Type* enum_type();    // System.Enum
}  // namespace types

// Base of every CLR object. Defaults follow System.Object: the string form is the full type name,
// equality is identity and the hash follows identity.
class CLR_API Object : public std::enable_shared_from_this<Object> {
public:
    explicit Object(const Type* type);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Type* type() const { return m_type; }
    virtual std::u16string to_string() const;
    // ToString() as the interop classes read it: false when it returns null.
    virtual bool string_form(std::u16string& out) const;
    virtual int32_t hash_code() const;
    virtual bool equals(const Object& other) const;

    // IDisposable.Dispose: System.InvalidCastException when the type does not implement it; a second
    // call does nothing.
    void dispose();
    bool is_disposed() const { return m_disposed; }

    // The object to put behind a handle of the boxed form: a copy for a boxed value, the object
    // itself otherwise.
    virtual std::shared_ptr<Object> box();

protected:
    virtual void on_dispose() {}

private:
    const Type* m_type;
    bool m_disposed = false;
};

using ObjectRef = std::shared_ptr<Object>;

// A boxed value of a value type: the value's bytes.
class CLR_API BoxedValue : public Object {
public:
    BoxedValue(const Type* value_type, std::vector<uint8_t> bytes);
    ~BoxedValue() override;
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::u16string to_string() const override;
    int32_t hash_code() const override;
    bool equals(const Object& other) const override;
    ObjectRef box() override;

private:
    std::vector<uint8_t> m_bytes;
};

CLR_API ObjectRef box_boolean(bool value);
CLR_API ObjectRef box_int32(int32_t value);
CLR_API ObjectRef box_int64(int64_t value);
CLR_API ObjectRef box_double(double value);

// System.String.
class CLR_API String : public Object {
public:
    explicit String(std::u16string value);
    ~String() override;
    const std::u16string& value() const { return m_value; }
    std::u16string to_string() const override { return m_value; }
    int32_t hash_code() const override;
    bool equals(const Object& other) const override;

private:
    std::u16string m_value;
};

// A System.Type object standing for a run-time type; one per type.
class CLR_API TypeObject : public Object {
public:
    explicit TypeObject(const Type* target);
    ~TypeObject() override;
    const Type* target() const { return m_target; }
    std::u16string to_string() const override;
    int32_t hash_code() const override;

private:
    const Type* m_target;
};

CLR_API ObjectRef type_object(const Type* type);

using Handle = void*;

// A new handle of the object; null for a null object.
CLR_API Handle new_handle(ObjectRef object);
// The object behind a live handle: System.NullReferenceException for null,
// System.InvalidOperationException for a handle that is unknown or released.
CLR_API ObjectRef target_of(Handle handle);
// Releases a live handle (InvalidOperationException otherwise).
CLR_API void free_handle(Handle handle);

// The object behind a live handle without a reference of its own, for the length of a call that
// holds the handle; null for a null, unknown or released handle, or a deferred one not made yet.
CLR_API Object* peek_target(Handle handle) noexcept;

// A handle whose object is made when it is first needed: until then the handle holds a reference of
// the object of `owner` (a live handle) and a word, which code that knows `make` reads without
// making the object (peek_deferred); target_of makes it once with make(owner's object, word) and
// keeps it. Everything else about the handle is as for new_handle.
using DeferredMake = ObjectRef (*)(const ObjectRef& owner, uint64_t word);
CLR_API Handle new_deferred_handle(DeferredMake make, Handle owner, uint64_t word);
// A live handle of `make` whose object is not made yet: true, with its owner's object and its word.
// False for any other handle, live or not.
CLR_API bool peek_deferred(Handle handle, DeferredMake make, Object*& owner, uint64_t& word);
CLR_API int64_t live_handle_count();

// UTF-8 and UTF-16 (ill-formed input is replaced by U+FFFD).
CLR_API std::u16string utf16(std::string_view text);
CLR_API std::string utf8(const std::u16string& text);

}  // namespace clr
