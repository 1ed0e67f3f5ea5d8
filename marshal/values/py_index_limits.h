#pragma once
// Range checks of C integers against CLR integer types, and the index and argument-count helpers of
// the list- and file-style methods.

#include <Python.h>

#include <cstdint>
#include <limits>
#include <type_traits>

// Words that name the checked value in the messages.
struct IndexSubjTrait {
    static const char* subject() { return "index"; }
};
struct CountSubjTrait {
    static const char* subject() { return "count"; }
};
struct ValueSubjTrait {
    static const char* subject() { return "value"; }
};

// .NET name of a CLR integer type, given as its C type.
template <typename Clr>
struct clr_int_type_name;
// clang-format off
template <> struct clr_int_type_name<int8_t> { static const char* name() { return "SByte"; } };
template <> struct clr_int_type_name<uint8_t> { static const char* name() { return "Byte"; } };
template <> struct clr_int_type_name<int16_t> { static const char* name() { return "Int16"; } };
template <> struct clr_int_type_name<uint16_t> { static const char* name() { return "UInt16"; } };
template <> struct clr_int_type_name<int32_t> { static const char* name() { return "Int32"; } };
template <> struct clr_int_type_name<uint32_t> { static const char* name() { return "UInt32"; } };
template <> struct clr_int_type_name<int64_t> { static const char* name() { return "Int64"; } };
template <> struct clr_int_type_name<uint64_t> { static const char* name() { return "UInt64"; } };
// clang-format on

void raise_int_too_big(PyObject* error_type, const char* subject, const char* clr_name);
void raise_int_too_small(PyObject* error_type, const char* subject, const char* clr_name);

// True, with `error_type` raised ("%s too big/small to convert to '%s'"), when the signed value lies
// outside the range of Clr.
template <typename Subj, typename C, typename Clr, typename Name = clr_int_type_name<Clr>>
bool is_clong_value_out_of_clr_range(C value, PyObject* error_type) {
    static_assert(std::is_signed<C>::value, "signed C type");
    if (static_cast<intmax_t>(value) < static_cast<intmax_t>(std::numeric_limits<Clr>::min())) {
        raise_int_too_small(error_type, Subj::subject(), Name::name());
        return true;
    }
    if (value > 0 && static_cast<uintmax_t>(value) > static_cast<uintmax_t>(std::numeric_limits<Clr>::max())) {
        raise_int_too_big(error_type, Subj::subject(), Name::name());
        return true;
    }
    return false;
}

// True, with `error_type` raised, when the unsigned value lies above the maximum of Clr.
template <typename Subj, typename C, typename Clr, typename Name = clr_int_type_name<Clr>>
bool is_uclong_value_out_of_clr_range(C value, PyObject* error_type) {
    static_assert(std::is_unsigned<C>::value, "unsigned C type");
    if (static_cast<uintmax_t>(value) > static_cast<uintmax_t>(std::numeric_limits<Clr>::max())) {
        raise_int_too_big(error_type, Subj::subject(), Name::name());
        return true;
    }
    return false;
}

// True, with `error_type` raised ("too small"), when a value meant for an unsigned Clr is negative.
template <typename Subj, typename C, typename Clr, typename Name = clr_int_type_name<Clr>>
bool is_uclong_value_negative(C value, PyObject* error_type) {
    if (std::is_signed<C>::value && value < C(0)) {
        raise_int_too_small(error_type, Subj::subject(), Name::name());
        return true;
    }
    return false;
}

// An object with the index protocol as a Py_ssize_t (OverflowError beyond its range); 1, or 0 with
// TypeError "argument should be integer or None, not '%.200s'" for any other object.
int fn_conv_py_obj_to_ssize_t(PyObject* object, Py_ssize_t* out);
// Item 0 of the positional arguments (the caller checked there is one): None leaves *out as it is.
bool fn_conv_py_optional_to_ssize_t(PyObject* args, Py_ssize_t* out);
// False when min <= count <= max; otherwise true with the TypeError of a wrong argument count.
bool fn_check_args_count_out_of_range(Py_ssize_t count, const char* name, Py_ssize_t min, Py_ssize_t max);
