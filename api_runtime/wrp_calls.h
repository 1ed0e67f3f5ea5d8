#pragma once
// Member wrappers as templates over their signature. A value kind is a type that says how a Python
// argument is converted (its stack record and "O&" converter) and how it crosses to the delegate; a
// result kind says what the delegate returns (or fills, as a record passed last) and how it becomes
// a Python object. A generated wrapper is one line instantiating these over its kinds.
//
// Kinds that differ only in the bound type they convert (class handles, VariantArg records, class
// and interface results) take their converter from the call site's table `ext` (one entry per
// parameter, then the result), so all classes share one instantiation per native signature.

#include "wrp_python.h"

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "py_bool_convert.h"
#include "py_bytes_arg_builder.h"
#include "py_char_convert.h"
#include "py_collector_hold.h"
#include "py_date_convert.h"
#include "py_float_convert.h"
#include "py_long_convert.h"
#include "py_output_parameters.h"
#include "py_siblings.h"
#include "py_string_convert.h"
#include "py_uuid_convert.h"
#include "py_variant_convert.h"
#include "wrp_core.h"
#include "wrp_pieces.h"

namespace wrp {

using Conv = int (*)(PyObject*, void*);
// A converter or conversion of the call site's table, stored without its type.
using AnyFn = void (*)();
using Ext = const AnyFn*;

// The entry points of a signature are emitted once per source and shared by its wrappers, which
// stay one jump each.
#define WRP_ENTRY __attribute__((noinline))

// ---- value kinds of parameters ------------------------------------------------------------------
// Each: Rec (the stack record, value-initialised before each try), is_int (an integer parameter,
// which the strict pass of an overload group gives only ints), conv(strict, ext) and
// target(rec, strict) (the "O&" pair), Arg and arg(rec) (what the delegate receives).

// What an overload group can tell of an argument before it tries a signature (wrp_runtime.cpp,
// plausible()): the kinds whose converters refuse some values at once, with a TypeError and without
// running Python code. A try whose arguments are refused so is skipped without building that error.
enum Pre : uint8_t {
    kPreAny,     // no test
    kPreBool,    // exactly bool
    kPreInt,     // strict pass: an int that is not a bool; lenient: not None, bool, str, bytes, list, tuple, dict
    kPreFloat,   // a float, or an int that is not a bool
    kPreStr,     // None or a str
    kPreChar,    // a str
    kPreObject,  // None, or not one of bool, int, float, str, bytes, list, tuple, dict
    kPreValue,   // not one of None, bool, int, float, str, bytes, list, tuple, dict
    kPreList,    // exactly a list
};

// The strict pass: an int that is not a bool, else TypeError.
bool strict_int_check(PyObject* value);
// The strict pass of Int32 parameters: besides, within the signed 32-bit range, so that a larger int
// moves on to a wider signature of the group (Int64, Double, Object) instead of keeping only its low
// 32 bits; the lenient pass keeps the converter's own range.
bool strict_int32_check(PyObject* value);
template <Conv F, bool (*Check)(PyObject*) = strict_int_check>
int strict_int(PyObject* value, void* target) {
    return Check(value) ? F(value, target) : 0;
}
// The strict Int32 converter: strict_int32_check, then the value, in one reading of an exact int.
int strict_int32(PyObject* value, void* target);

template <class T, Conv F, bool Int = false, Pre Check = kPreAny, Conv Strict = &strict_int<F>>
struct Scalar {
    using Rec = T;
    using Arg = T;
    static constexpr bool is_int = Int;
    static constexpr Pre pre = Check;
    static Conv conv(bool strict, AnyFn) { return (Int && strict) ? Strict : F; }
    static void* target(Rec& r, bool) { return &r; }
    static T arg(Rec& r) { return r; }
};

// A record passed by address.
template <class R, class A, Conv F, Pre Check = kPreAny>
struct ByAddress {
    using Rec = R;
    using Arg = A*;
    static constexpr bool is_int = false;
    static constexpr Pre pre = Check;
    static Conv conv(bool, AnyFn) { return F; }
    static void* target(Rec& r, bool) { return &r; }
    static A* arg(Rec& r) { return &r; }
};

int conv_string(PyObject* value, void* out);
int conv_color(PyObject* value, void* out);
int conv_printer_settings(PyObject* value, void* out);
int conv_print_page_event_args(PyObject* value, void* out);
int conv_image_format(PyObject* value, void* out);

struct StringRec : PyStringArg {
    StringRec() : PyStringArg{-1, 0, nullptr} {}
};
struct GuidRec {
    uint8_t bytes[16] = {};
};
struct ColorRec : ShlColorObject {
    ColorRec() : ShlColorObject() {}
};

using Bool = Scalar<bool, fn_conv_py_bool_to_clr_bool, false, kPreBool>;
using I16 = Scalar<int16_t, fn_conv_py_long_to_clr_int16, true, kPreInt>;
using I32 = Scalar<int32_t, fn_conv_py_long_to_clr_int32, true, kPreInt, &strict_int32>;
using I64 = Scalar<int64_t, fn_conv_py_long_to_clr_int64, true, kPreInt>;
using F32 = Scalar<float, fn_conv_py_float_to_clr_float<float>, false, kPreFloat>;
using F64 = Scalar<double, fn_conv_py_float_to_clr_float<double>, false, kPreFloat>;
using Char = Scalar<uint16_t, fn_conv_py_string_to_clr_char, false, kPreChar>;
using DateTime = Scalar<int64_t, fn_conv_py_datetime_to_clr_datetime, false, kPreValue>;
using Str = ByAddress<StringRec, PyStringArg, conv_string, kPreStr>;
using Guid = ByAddress<GuidRec, GuidRec, fn_conv_py_uuid_to_clr_guid, kPreValue>;
using Obj = ByAddress<VariantArg, VariantArg, fn_conv_py_variant_to_clr_variant>;
using Color = ByAddress<ColorRec, ShlColorObject, conv_color>;
using PrinterSettings = Scalar<void*, conv_printer_settings>;
using PrintPageEventArgs = Scalar<void*, conv_print_page_event_args>;
using ImageFormat = Scalar<void*, conv_image_format>;

struct Bytes {
    using Rec = PyBytesArgBuilder;
    using Arg = PyBytesArg*;
    static constexpr bool is_int = false;
    static constexpr Pre pre = kPreAny;
    static Conv conv(bool, AnyFn) { return fn_conv_py_bytes_to_clr_bytes; }
    static void* target(Rec& r, bool) { return &r; }
    static PyBytesArg* arg(Rec& r) { return r.get_info(); }
};

// A bound class: its argument converter from the table, int (PyObject*, void**); the bare handle
// crosses.
struct Handle {
    using Rec = void*;
    using Arg = void*;
    static constexpr bool is_int = false;
    static constexpr Pre pre = kPreObject;
    static Conv conv(bool, AnyFn ext) { return reinterpret_cast<Conv>(ext); }
    static void* target(Rec& r, bool) { return &r; }
    static void* arg(Rec& r) { return r; }
};

// Interfaces, the value type, typed arrays and the untyped kinds: a converter from the table,
// int (PyObject*, VariantArg*); the VariantArg crosses by address.
struct Variant {
    using Rec = VariantArg;
    using Arg = VariantArg*;
    static constexpr bool is_int = false;
    static constexpr Pre pre = kPreAny;
    static Conv conv(bool, AnyFn ext) { return reinterpret_cast<Conv>(ext); }
    static void* target(Rec& r, bool) { return &r; }
    static VariantArg* arg(Rec& r) { return &r; }
};

// A ref or out parameter of element kind E (I32 or Color): a Python list; the delegate receives the
// input value as E crosses, then the address of an output slot.
template <class E>
struct RefOut;
template <>
struct RefOut<I32> {
    using Out = int32_t;
    static PyObject* to_py(const Out& v) { return PyLong_FromLong(v); }
};
template <>
struct RefOut<Color> {
    using Out = ShlColorObject;
    static PyObject* to_py(const Out& v);
};

template <class E>
struct Ref {
    using Out = typename RefOut<E>::Out;
    struct Rec {
        PyParamByRef byref{nullptr, nullptr, nullptr};
        typename E::Rec in{};
        Out out{};
        Rec() = default;
        Rec(const Rec&) = delete;
        Rec& operator=(const Rec&) = delete;
    };
    static constexpr bool is_int = E::is_int;
    static constexpr Pre pre = kPreList;
    static Conv conv(bool, AnyFn) { return fn_conv_py_parbyref_to_clr_parbyref; }
    static void* target(Rec& r, bool strict) {
        r.byref.m_converter = E::conv(strict, nullptr);
        r.byref.m_target = E::target(r.in, strict);
        return &r.byref;
    }
    static auto args(Rec& r) { return std::make_tuple(E::arg(r.in), &r.out); }
    static PyObject* out_to_py(Rec& r) { return RefOut<E>::to_py(r.out); }
};

template <class P>
struct IsRef : std::false_type {};
template <class E>
struct IsRef<Ref<E>> : std::true_type {};

// ---- result kinds --------------------------------------------------------------------------------
// Each: CRet (what the delegate returns), Rec (a record passed last, if has_rec), and
// to_py(value, rec, ext) or, for a record, to_py(rec, ext): a new reference or NULL.

struct NoRec {};

template <class T, PyObject* (*F)(T)>
struct RScalar {
    using CRet = T;
    using Rec = NoRec;
    static constexpr bool has_rec = false;
    static PyObject* to_py(T v, Rec&, AnyFn) { return F(v); }
};

template <class R, class A, PyObject* (*F)(const R&)>
struct RRecord {
    using CRet = void;
    using Rec = R;
    static constexpr bool has_rec = true;
    static A* rec_arg(Rec& r) { return reinterpret_cast<A*>(&r); }
    static PyObject* to_py(Rec& r, AnyFn) { return F(r); }
};

inline PyObject* py_bool(bool v) { return PyBool_FromLong(v ? 1 : 0); }
inline PyObject* py_int32(int32_t v) { return PyLong_FromLong(v); }
inline PyObject* py_int16(int16_t v) { return PyLong_FromLong(v); }
inline PyObject* py_uint8(uint8_t v) { return PyLong_FromUnsignedLong(v); }
inline PyObject* py_int64(int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject* py_double(double v) { return PyFloat_FromDouble(v); }
inline PyObject* py_float(float v) { return PyFloat_FromDouble(v); }
inline PyObject* py_char(uint16_t v) { return fn_conv_clr_char_to_py_string(v); }
// A Python object the CLR side built; a null without an error stands for None.
inline PyObject* py_object(PyObject* v) {
    if (v == nullptr && !PyErr_Occurred())
        Py_RETURN_NONE;
    return v;
}

struct RVoid {
    using CRet = void;
    using Rec = NoRec;
    static constexpr bool has_rec = false;
    static PyObject* to_py(Rec&, AnyFn) { Py_RETURN_NONE; }
};
using RBool = RScalar<bool, py_bool>;
using RI16 = RScalar<int16_t, py_int16>;
using RI32 = RScalar<int32_t, py_int32>;
using RU8 = RScalar<uint8_t, py_uint8>;
using RI64 = RScalar<int64_t, py_int64>;
using RF32 = RScalar<float, py_float>;
using RF64 = RScalar<double, py_double>;
using RChar = RScalar<uint16_t, py_char>;
using RObj = RScalar<PyObject*, py_object>;  // String and Byte[] results

// Object results: the same, with the collector held off while the delegate runs, since it may
// build large nested lists through the fast-list callbacks (a range's rows).
struct RVar : RObj {
    struct Hold {
        int token = fn_collector_hold_begin();
        ~Hold() { fn_collector_hold_end(token); }
    };
};

// Class, value-type, typed-array and ImageFormat results: a handle, converted by the table's entry
// PyObject* (void*), which owns it from then on.
struct RHandle {
    using CRet = void*;
    using Rec = NoRec;
    static constexpr bool has_rec = false;
    static PyObject* to_py(void* h, Rec&, AnyFn ext) { return reinterpret_cast<PyObject* (*)(void*)>(ext)(h); }
};

// Interface results: a PyObjectOutArg, converted by the table's entry.
struct RIfc {
    using CRet = void;
    using Rec = PyObjectOutArg;
    static constexpr bool has_rec = true;
    static PyObjectOutArg* rec_arg(Rec& r) { return &r; }
    static PyObject* to_py(Rec& r, AnyFn ext) {
        return reinterpret_cast<PyObject* (*)(const PyObjectOutArg&)>(ext)(r);
    }
};

// Enumerator, array-list and stream results: a PyCollectionArg, converted by the table's entry.
struct RColl {
    using CRet = void;
    using Rec = PyCollectionArg;
    static constexpr bool has_rec = true;
    static PyCollectionArg* rec_arg(Rec& r) { return &r; }
    static PyObject* to_py(Rec& r, AnyFn ext) {
        return reinterpret_cast<PyObject* (*)(const PyCollectionArg&)>(ext)(r);
    }
};

struct DateTimeRec {
    int64_t words[2];
};
inline PyObject* py_datetime(const DateTimeRec& r) { return fn_conv_clr_datetime_to_py_datetime(r.words); }
inline PyObject* py_guid(const GuidRec& r) { return fn_conv_clr_guid_to_py_uuid(r.bytes); }
PyObject* py_color(const ShlColorObject& r);
PyObject* py_size(const ShlSizeObject& r);

using RDateTime = RRecord<DateTimeRec, int64_t, py_datetime>;
using RGuid = RRecord<GuidRec, uint8_t, py_guid>;
using RColor = RRecord<ShlColorObject, ShlColorObject, py_color>;
using RSize = RRecord<ShlSizeObject, ShlSizeObject, py_size>;

// Conversions the generated tables name for untyped and pictora results.
PyObject* py_image_format(void* handle);
PyObject* py_iter_result(const PyCollectionArg& r);
PyObject* py_arrlist_result(const PyCollectionArg& r);
PyObject* py_stream_result(const PyCollectionArg& r);

// ---- calls -------------------------------------------------------------------------------------------

extern const char* const kFormats[];

inline void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }
inline AnyFn ext_at(Ext ext, size_t i) { return ext != nullptr ? ext[i] : nullptr; }

// Calls the delegate with its arguments as they stand and converts its result (a CLR error: NULL,
// the result and any record ignored). One instantiation per native signature.
// What a result kind holds while its delegate runs: its Hold, where it has one.
struct NoHold {};
template <class R, class = void>
struct HoldOf {
    using type = NoHold;
};
template <class R>
struct HoldOf<R, std::void_t<typename R::Hold>> {
    using type = typename R::Hold;
};

template <class R, class... A>
inline PyObject* call_direct(void* fn, AnyFn ext, A... a) {
    [[maybe_unused]] typename HoldOf<R>::type hold;
    typename R::Rec rec{};
    using CRet = typename R::CRet;
    if constexpr (R::has_rec) {
        reinterpret_cast<void (*)(A..., decltype(R::rec_arg(rec)))>(fn)(a..., R::rec_arg(rec));
        if (PyErr_Occurred())
            return nullptr;
        return R::to_py(rec, ext);
    } else if constexpr (std::is_void<CRet>::value) {
        reinterpret_cast<void (*)(A...)>(fn)(a...);
        if (PyErr_Occurred())
            return nullptr;
        return R::to_py(rec, ext);
    } else {
        CRet value = reinterpret_cast<CRet (*)(A...)>(fn)(a...);
        if (PyErr_Occurred())
            return nullptr;
        return R::to_py(value, rec, ext);
    }
}

// The same with the arguments in a tuple (signatures with ref parameters).
template <class R, class Tuple>
inline PyObject* call_tuple(void* fn, AnyFn ext, Tuple&& args) {
    return std::apply([&](auto... a) { return call_direct<R>(fn, ext, a...); }, std::forward<Tuple>(args));
}

// The arguments of a call, in either calling convention: the positional items and the keywords
// (a dict, null when none). The tuple and dict the keyword parser takes are made only when it runs.
class Args {
public:
    // A call with a tuple and a dict (either may be null).
    Args(PyObject* tuple, PyObject* kwargs);
    // A vector call: the positional items, then the values of the keywords named in kwnames.
    Args(PyObject* const* items, Py_ssize_t size, PyObject* kwnames)
        : m_items(items), m_size(size), m_tuple(nullptr), m_kwargs(nullptr) {
        if (kwnames != nullptr)
            gather_keywords(kwnames);
    }
    ~Args() {
        if (m_own_tuple || m_own_kwargs)
            release();
    }
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    // False when the keywords of a vector call could not be gathered (the error is set).
    bool ready() const { return m_ready; }
    Py_ssize_t size() const { return m_size; }
    PyObject* at(Py_ssize_t i) const { return m_items[i]; }
    bool has_keywords() const { return m_kwargs != nullptr && PyDict_Size(m_kwargs) > 0; }
    PyObject* kwargs() const { return m_kwargs; }
    // The positional arguments as a tuple (borrowed); null with the error set when it cannot be made.
    PyObject* tuple() const;

private:
    void gather_keywords(PyObject* kwnames);
    void release();

    PyObject* const* m_items;
    Py_ssize_t m_size;
    mutable PyObject* m_tuple;
    PyObject* m_kwargs;
    mutable bool m_own_tuple = false;
    bool m_own_kwargs = false;
    bool m_ready = true;
};

// The calling convention of the generated instance methods with arguments: a vector call, the
// positional items and a tuple naming the keywords whose values follow them. The flag's value is
// the one every interpreter gives it (the limited API leaves it out); on 3.6, where the flag alone
// means this form, fill_types() clears METH_KEYWORDS beside it. WRP_ARGS is the call's Args.
#define WRP_METH_FASTCALL 0x0080
#define WRP_METH_ARGS (WRP_METH_FASTCALL | METH_KEYWORDS)
#define WRP_ARG_PARAMS PyObject *const *a, Py_ssize_t n, PyObject *k
#define WRP_ARGS wrp::Args(a, n, k)

// Parses with "O&" per parameter, keywords or a count that differs from the parameters' (the
// signature converts positional-only calls itself): the converters and their targets in order. 1, or
// 0 with the parser's or converter's error.
int parse_args(const Args& args, const char* const* kwlist, size_t count, const Conv* convs, void* const* targets);
// Sets the parser's SystemError for a converter of argument `index` (from 0) that failed without an
// error.
void converter_failed(size_t index);
// No positional and no keyword argument (a signature without parameters then needs no parse).
bool no_arguments(const Args& args);

// Stores the out-values of ref parameters in their lists once every value converted: `outs` are new
// references (a null one fails the call, nothing stored). Returns `result`, or NULL.
PyObject* finish_refs(PyObject* result, PyObject** outs, PyObject** lists, size_t count);

// Raised by a setter reached by a deletion; the converter is never reached.
int deny_delete(PyObject* self, const char* name);

// A signature: receiver or not, result kind, parameter kinds.
template <bool Instance, class R, class... P>
struct Sig {
    static constexpr size_t N = sizeof...(P);
    static constexpr size_t NRefs = (0 + ... + (IsRef<P>::value ? 1 : 0));
    using Recs = std::tuple<typename P::Rec...>;
    using Seq = std::index_sequence_for<P...>;
    static constexpr Pre kPre[N + 1] = {P::pre..., kPreAny};

    template <size_t... I>
    static int parse(const Args& args, const char* const* kwlist, Ext ext, Recs& recs, bool strict,
                     std::index_sequence<I...>) {
        if constexpr (N == 0) {
            if (no_arguments(args))
                return 1;
        } else if (args.size() == static_cast<Py_ssize_t>(N) && !args.has_keywords()) {
            // Positional arguments only, one for each parameter: the converters in order, as the
            // parser would call them, without its keyword handling.
            return (convert_arg<P>(args.at(I), std::get<I>(recs), strict, ext_at(ext, I), I) && ...);
        }
        const Conv convs[N + 1] = {P::conv(strict, ext_at(ext, I))..., nullptr};
        void* const targets[N + 1] = {P::target(std::get<I>(recs), strict)..., nullptr};
        return parse_args(args, kwlist, N, convs, targets);
    }

    template <size_t... I>
    static PyObject* run(PyObject* self, void* fn, Ext ext, Recs& recs, std::index_sequence<I...>) {
        AnyFn rext = ext_at(ext, N);
        if constexpr (NRefs == 0) {
            if constexpr (Instance)
                return call_direct<R>(fn, rext, handle_of(self), P::arg(std::get<I>(recs))...);
            else
                return call_direct<R>(fn, rext, P::arg(std::get<I>(recs))...);
        } else {
            auto head = [&] {
                if constexpr (Instance)
                    return std::make_tuple(handle_of(self));
                else
                    return std::tuple<>();
            }();
            PyObject* result = call_tuple<R>(fn, rext, std::tuple_cat(head, args_of<P>(std::get<I>(recs))...));
            if (result == nullptr)
                return nullptr;
            PyObject* outs[NRefs];
            PyObject* lists[NRefs];
            size_t k = 0;
            (collect_ref<P>(std::get<I>(recs), outs, lists, k), ...);
            return finish_refs(result, outs, lists, NRefs);
        }
    }

    // One positional argument through its kind's converter; a converter that fails without an error
    // gets the parser's SystemError.
    template <class Q>
    static bool convert_arg(PyObject* value, typename Q::Rec& r, bool strict, AnyFn ext, size_t index) {
        if (Q::conv(strict, ext)(value, Q::target(r, strict)) != 0)
            return true;
        converter_failed(index);
        return false;
    }

    template <class Q>
    static auto args_of(typename Q::Rec& r) {
        if constexpr (IsRef<Q>::value)
            return Q::args(r);
        else
            return std::make_tuple(Q::arg(r));
    }

    template <class Q>
    static void collect_ref(typename Q::Rec& r, PyObject** outs, PyObject** lists, size_t& k) {
        if constexpr (IsRef<Q>::value) {
            outs[k] = Q::out_to_py(r);
            lists[k] = r.byref.m_list;
            ++k;
        }
    }

    // A try of an overload group: 1 when the arguments parsed (*out the result, NULL on a CLR error);
    // 0 with the parse error pending.
    WRP_ENTRY static int try_call(PyObject* self, const Args& args, void* fn, const char* const* kwlist, Ext ext,
                                  bool strict, PyObject** out) {
        Recs recs;
        if (!parse(args, kwlist, ext, recs, strict, Seq{}))
            return 0;
        *out = run(self, fn, ext, recs, Seq{});
        return 1;
    }

    // A method with one signature.
    WRP_ENTRY static PyObject* call(PyObject* self, const Args& args, void* fn, const char* const* kwlist, Ext ext) {
        if (!args.ready())
            return nullptr;
        Recs recs;
        if (!parse(args, kwlist, ext, recs, false, Seq{}))
            return nullptr;
        return run(self, fn, ext, recs, Seq{});
    }

    // A method without parameters (METH_NOARGS).
    WRP_ENTRY static PyObject* call0(PyObject* self, void* fn, Ext ext) {
        Recs recs;
        return run(self, fn, ext, recs, Seq{});
    }

    // A static method: the type's validity check first.
    WRP_ENTRY static PyObject* scall(const PyHostState& state, PyObject* args, PyObject* kwargs, void* fn,
                                     const char* const* kwlist, Ext ext) {
        if (!check_state(state))
            return nullptr;
        return call(nullptr, Args(args, kwargs), fn, kwlist, ext);
    }
    WRP_ENTRY static PyObject* scall0(const PyHostState& state, void* fn, Ext ext) {
        if (!check_state(state))
            return nullptr;
        return call0(nullptr, fn, ext);
    }
};

// A constructor signature: no receiver; returns the new handle.
template <class... P>
struct CtorSig {
    static constexpr size_t N = sizeof...(P);
    using Recs = std::tuple<typename P::Rec...>;
    using Seq = std::index_sequence_for<P...>;
    static constexpr Pre kPre[N + 1] = {P::pre..., kPreAny};

    template <size_t... I>
    static void* run(void* fn, Recs& recs, std::index_sequence<I...>) {
        return reinterpret_cast<void* (*)(typename P::Arg...)>(fn)(P::arg(std::get<I>(recs))...);
    }
    // 1 when parsed (*handle what the delegate returned; an error may be pending); 0 with the parse
    // error pending.
    WRP_ENTRY static int try_call(const Args& args, void* fn, const char* const* kwlist, Ext ext, bool strict,
                                  void** handle) {
        Recs recs;
        if (!Sig<false, RVoid, P...>::parse(args, kwlist, ext, recs, strict, Seq{}))
            return 0;
        *handle = run(fn, recs, Seq{});
        return 1;
    }
};

// ---- properties ----------------------------------------------------------------------------------
// A property is data: its getset record's closure points at its Prop, and the getter and setter are
// shared per value kind.

struct Prop {
    HostFn host;
    uint16_t get_slot;
    uint16_t set_slot;
    AnyFn get_ext;  // result conversion of class, interface and array kinds
    AnyFn set_ext;  // argument converter of the same
    const char* name;
};

template <class R>
WRP_ENTRY PyObject* pget(PyObject* self, void* closure) {
    const Prop& p = *static_cast<const Prop*>(closure);
    return call_direct<R>(p.host().slots[p.get_slot], p.get_ext, handle_of(self));
}

template <class P>
WRP_ENTRY int pset(PyObject* self, PyObject* value, void* closure) {
    const Prop& p = *static_cast<const Prop*>(closure);
    if (value == nullptr)
        return deny_delete(self, p.name);
    typename P::Rec rec{};
    if (!P::conv(false, p.set_ext)(value, P::target(rec, false)))
        return -1;
    reinterpret_cast<void (*)(void*, typename P::Arg)>(p.host().slots[p.set_slot])(handle_of(self), P::arg(rec));
    return PyErr_Occurred() ? -1 : 0;
}

// The Int32 setter, the commonest of the setters, reads a small int in place (wrp_runtime.cpp,
// which sees the interpreter's full API).
template <>
int pset<I32>(PyObject* self, PyObject* value, void* closure);

// Static properties: the record's closure points at its StaticProp; the getter runs the type's
// validity check first. The setter is the static method set_<name>.
struct StaticProp {
    StateFn state;
    HostFn host;
    uint16_t get_slot;
    AnyFn get_ext;
};

template <class R>
WRP_ENTRY PyObject* spget(PyObject*, void* closure) {
    const StaticProp& p = *static_cast<const StaticProp*>(closure);
    if (!check_state(p.state()))
        return nullptr;
    return call_direct<R>(p.host().slots[p.get_slot], p.get_ext);
}

template <class P>
WRP_ENTRY PyObject* sset(const PyHostState& state, PyObject* value, void* fn, AnyFn ext = nullptr) {
    if (!check_state(state))
        return nullptr;
    typename P::Rec rec{};
    if (!P::conv(false, ext)(value, P::target(rec, false)))
        return nullptr;
    reinterpret_cast<void (*)(typename P::Arg)>(fn)(P::arg(rec));
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

// ---- overload groups and constructors ---------------------------------------------------------

using TryFn = int (*)(PyObject* self, const Args& args, void* fn, const char* const* kwlist, Ext ext, bool strict,
                      PyObject** out);
struct Try {
    TryFn call;
    HostFn host;  // the host whose slot is called (a base class's for inherited overloads)
    uint16_t slot;
    const char* const* kwlist;
    Ext ext;
    const Pre* pre;  // the signature's kPre
    uint8_t count;   // its parameters
};

// Where an overload group's first plausible try was for the argument classes of its latest few
// positional calls (wrp_runtime.cpp, run_group()), and that try's delegate, so that a call shaped
// like one of them goes to it without testing the tries before it. Read and written under the GIL
// before any converter runs.
struct GroupMemo {
    static constexpr int kWays = 4;
    uint32_t keys[kWays] = {};  // the shape of the arguments; 0 for none
    uint8_t starts[kWays] = {};
    uint8_t next = 0;  // the way the next new shape replaces
    void* fns[kWays] = {};
};

// An overload group: its tries in order, whether any has an integer parameter, and its memo.
struct Group {
    const Try* tries;
    uint8_t count;
    bool has_int;
    GroupMemo memo;
};

// The signatures in order, first in the strict pass when `has_int` (an integer parameter takes only
// an int), then in the lenient pass; the first that parses is called. When none parses: TypeError
// whose argument is the list of the lenient pass's messages. Errors other than TypeError,
// OverflowError and ValueError raised while parsing end the call at once.
PyObject* call_group(PyObject* self, const Args& args, Group& group);
// The same for the vector call of an instance method (WRP_ARG_PARAMS), its Args made here.
PyObject* call_group(PyObject* self, PyObject* const* items, Py_ssize_t size, PyObject* kwnames, Group& group);
inline PyObject* scall_group(const PyHostState& state, PyObject* args, PyObject* kwargs, Group& group) {
    if (!check_state(state))
        return nullptr;
    return call_group(nullptr, Args(args, kwargs), group);
}

using CtorTryFn = int (*)(const Args& args, void* fn, const char* const* kwlist, Ext ext, bool strict, void** handle);
struct CtorTry {
    CtorTryFn call;
    uint16_t slot;
    const char* const* kwlist;
    Ext ext;
    const Pre* pre;
    uint8_t count;
};

// tp_init over the constructors (one: its own parse errors; several: the group rule). The new handle
// replaces (and releases) one the object held; a constructor whose delegate raised keeps none.
int init_object(PyObject* self, PyObject* args, PyObject* kwargs, HostFn host, const CtorTry* tries, size_t count,
                bool has_int, bool is_struct);

// The own integer indexer (btp_SqGetItem): element results converted by `convert`.
PyObject* sq_item(PyObject* self, Py_ssize_t index, void* fn, PyObject* (*convert)(void*));
PyObject* sq_item_object(PyObject* self, Py_ssize_t index, void* fn);

}  // namespace wrp

// An entry of a call site's converter table.
#define WRP_ANY(f) reinterpret_cast<wrp::AnyFn>(&f)
// The closure of a getset record.
#define WRP_CLOSURE(p) const_cast<void*>(static_cast<const void*>(&p))
