// The untyped interop classes Orvane.Lynkfab.Interop.SiApiDisposable, SiApiEnumerator,
// SiApiEnumerable, SiApiCntCollection, SiApiCntList, SiApiCollectionBase, SiApiReadOnlyCollectionBase,
// SiApiArray and SiApiArrayList over the test lists of untyped_lists.h.
// Indices, positions and counts follow the rules of Python lists where the module leaves them to
// this side (a negative index of Insert, Pop and IndexBy counts from the end; SqInplaceRepeat with a
// count of 0 or less empties the list).

#include "untyped_lists.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "registry.h"
#include "standin_control.h"

namespace interop {
namespace untyped {

// ---- types and objects --------------------------------------------------------------------------

namespace {

// Looks the name up first, so a type that is already registered is reused instead of being defined
// a second time. The kind, base and interfaces count only when nothing was found.
const clr::Type* find_or_define(const std::string& name, clr::TypeKind kind, const clr::Type* base,
                                const std::vector<const clr::Type*>& interfaces) {
    if (const clr::Type* type = clr::Type::find(name))
        return type;
    return clr::Type::define(name, kind, base, interfaces);
}

}  // namespace

const clr::Type* ienumerator_type() {
    static const clr::Type* type =
        find_or_define("System.Collections.IEnumerator", clr::TypeKind::Interface, nullptr, {});
    return type;
}

const clr::Type* list_type() {
    static const clr::Type* type =
        clr::Type::define("Orvane.Lynkfab.Interop.TestList", clr::TypeKind::Class, nullptr, {clr::types::ilist()});
    return type;
}

// Lists both interfaces, so that the casts of SiApiEnumerator and of SiApiDisposable accept the
// same enumerator object.
const clr::Type* enumerator_type() {
    static const clr::Type* type = clr::Type::define("Orvane.Lynkfab.Interop.TestListEnumerator",
                                                     clr::TypeKind::Class, nullptr,
                                                     {ienumerator_type(), clr::types::idisposable()});
    return type;
}

// Gives the runtime type that stands for a shape. The first call sets up all four statics,
// whichever shape it asks for. The array shape is tied to its family through a base class, the
// others through an interface, and the read-only base is defined with ICollection alone, not
// IList.
const clr::Type* shape_type(ListShape shape) {
    static const clr::Type* collection_base = find_or_define("System.Collections.CollectionBase",
                                                             clr::TypeKind::Class, nullptr, {clr::types::ilist()});
    static const clr::Type* readonly_collection_base =
        find_or_define("System.Collections.ReadOnlyCollectionBase", clr::TypeKind::Class, nullptr,
                       {clr::types::icollection()});
    static const clr::Type* array =
        find_or_define("Orvane.Lynkfab.Interop.TestArray", clr::TypeKind::Class, clr::types::array(), {});
    static const clr::Type* array_list =
        find_or_define("System.Collections.ArrayList", clr::TypeKind::Class, nullptr, {clr::types::ilist()});
    switch (shape) {
    case ListShape::kList: return list_type();
    case ListShape::kCollectionBase: return collection_base;
    case ListShape::kReadOnlyCollectionBase: return readonly_collection_base;
    case ListShape::kArray: return array;
    case ListShape::kArrayList: return array_list;
    }
    // Reached when an integer outside the enumerators was cast to ListShape.
    clr::throw_argument("Unknown list shape " + std::to_string(static_cast<int32_t>(shape)) + ".");
}

// Derives the runtime type from the shape, so the two agree.
TestList::TestList(std::vector<clr::ObjectRef> values, ListShape kind)
    : clr::Object(shape_type(kind)), shape(kind), items(std::move(values)) {}
// Takes the type and the shape separately. The type decides which casts succeed, while the shape
// still decides which Python wrapper wrap_list picks.
TestList::TestList(const clr::Type* type, std::vector<clr::ObjectRef> values, ListShape kind)
    : clr::Object(type), shape(kind), items(std::move(values)) {}
TestList::~TestList() = default;

// The version is read through the member list, because the parameter has been moved from by then.
// This relies on list being initialised before version. The shared pointer keeps the list alive as
// long as the enumerator.
TestListEnumerator::TestListEnumerator(std::shared_ptr<TestList> of)
    : clr::Object(enumerator_type()), list(std::move(of)), version(list->version) {}
TestListEnumerator::~TestListEnumerator() = default;

// Turns the directives of a test into the switches the delegates consult. A directive given twice
// keeps its last value, and an unknown name throws instead of being skipped. For pop, "empty"
// becomes 1 and "range" becomes 2, the very codes Pop returns; another pop value ends in the error
// as well.
Behaviour parse_behaviour(const std::string& text) {
    Behaviour behaviour;
    ::standin::for_each_directive(text, [&](const std::string& name, const std::string& value,
                                            const std::string& directive) {
        if (name == "count_delta")
            behaviour.count_delta = std::stoi(value);
        else if (name == "move_next_fail")
            behaviour.move_next_fail_at = std::stoi(value);
        else if (name == "decline_bulk")
            behaviour.decline_bulk = true;
        else if (name == "pop" && (value == "empty" || value == "range"))
            behaviour.pop_answer = value == "empty" ? 1 : 2;
        else if (name == "null_enumerator")
            behaviour.null_enumerator = true;
        else
            clr::throw_argument("Unknown list behaviour '" + directive + "'.");
    });
    return behaviour;
}

// Resolves a handle to its list, or throws the invalid cast error. The test is on the C++ class,
// so every shape passes, as do objects of classes derived from TestList.
std::shared_ptr<TestList> list_of(void* handle) {
    clr::ObjectRef object = clr::target_of(handle);
    auto list = std::dynamic_pointer_cast<TestList>(object);
    if (!list)
        model::throw_invalid_cast(object->type(), list_type());
    return list;
}

// Handed out by reference, so a caller can read the entries and clear them; nothing in the logging
// helpers empties the log.
std::vector<std::string>& call_log() {
    static std::vector<std::string> log;
    return log;
}

// Off until a caller sets it through the returned reference.
bool& call_log_recording() {
    static bool recording = false;
    return recording;
}

void log_call(std::string entry) {
    if (call_log_recording())
        call_log().push_back(std::move(entry));
}

// Fetches one Python callback as an untyped pointer, which static_callback casts to a signature.
// Each level is tested for null, so a call made before the tables are handed over ends in an
// exception rather than a jump through a null pointer. Table and slot must lie within the tables,
// since no lengths are known here.
void* static_slot(size_t table, size_t slot) {
    void* const* const* tables = callbacks().static_tables;
    if (tables == nullptr || tables[table] == nullptr || tables[table][slot] == nullptr)
        clr::throw_invalid_operation("The Python callback tables were not handed over.");
    return tables[table][slot];
}

PyRef wrap_list(const std::shared_ptr<TestList>& list) {
    // The array list uses slot 9, the array slot 10, and the remaining shapes, both collection
    // bases included, share slot 8.
    const size_t slot = list->shape == ListShape::kArrayList ? 9 : list->shape == ListShape::kArray ? 10
                                                                                                    : 8;
    auto write = static_callback<PyRef (*)(void*)>(kOlist, slot);
    // The callback receives a fresh handle, which this function does not free afterwards.
    return write(clr::new_handle(list));
}

// Lists are picked out first because they need the wrapper for their shape; all other values, null
// among them, go to the general conversion. An item that is itself a TestList therefore reaches
// Python as a wrapped list.
PyRef to_python(const clr::ObjectRef& value) {
    if (auto list = std::dynamic_pointer_cast<TestList>(value))
        return wrap_list(list);
    return model::to_python(value);
}

// ---- reading Python objects ---------------------------------------------------------------------

namespace {

// A Python reference the CLR side holds for the length of a read.
struct Held {
    PyRef object;
    // Takes over the caller's reference without adding one. Null is allowed and makes the
    // destructor do nothing.
    explicit Held(PyRef held) : object(held) {}
    ~Held() {
        if (object != nullptr)
            py_decref(object);
    }
    // Two copies would release the same reference twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// The length callbacks report failure with a negative number. This has to run before the length is
// cast to size_t for reserve, where -1 would become a huge value.
void check_length(int32_t length) {
    if (length < 0)
        model::raise_python_error();
}

// Copies a Python list item by item through the kOlist callback. The length is asked for once, so
// the loop keeps to the size found at the start, and an item that fails to convert ends the whole
// read with an exception.
std::vector<clr::ObjectRef> read_list(PyRef list) {
    auto length_of = static_callback<int32_t (*)(PyRef)>(kUcol, 0);
    auto get_item = static_callback<int32_t (*)(PyRef, int32_t, VariantArg*)>(kOlist, 0);
    const int32_t length = length_of(list);
    check_length(length);
    std::vector<clr::ObjectRef> items;
    items.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        VariantArg item{0, 0, nullptr};
        if (get_item(list, i, &item) != 0)
            model::raise_python_error();
        items.push_back(model::from_variant(&item));  // the payload is borrowed from the list
    }
    return items;
}

// Works like read_list, but through the sequence callbacks, whose items may arrive with a
// reference that has to be given back.
std::vector<clr::ObjectRef> read_sequence(PyRef sequence) {
    auto length_of = static_callback<int32_t (*)(PyRef)>(kUcol, 4);
    auto get_item = static_callback<int32_t (*)(PyRef, int32_t, VariantArg*)>(kOseq, 0);
    const int32_t length = length_of(sequence);
    check_length(length);
    std::vector<clr::ObjectRef> items;
    items.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        VariantArg item{0, 0, nullptr};
        if (get_item(sequence, i, &item) != 0)
            model::raise_python_error();
        // Every code but the two handle codes carries the item's own reference, released once read.
        Held held(item.code == 1 || item.code == 2 ? nullptr : static_cast<PyRef>(item.payload));
        // The conversion must happen while held still owns the reference. The release follows at
        // the end of each turn, and also when the conversion throws.
        items.push_back(model::from_variant(&item));
    }
    return items;
}

// Reads until the iterator reports its end, as an iterable has no length to reserve for. From
// next, status 0 means an item, 1 the end, and anything else a Python error.
std::vector<clr::ObjectRef> read_iterable(PyRef iterable) {
    auto get_enumerator = static_callback<PyRef (*)(PyRef)>(kUcol, 6);
    auto next = static_callback<int32_t (*)(PyRef, PyRef*, VariantArg*)>(kIter, 0);
    PyRef iterator = get_enumerator(iterable);
    if (iterator == nullptr)
        model::raise_python_error();
    // Wrapped only after the null test, and before the loop, so that the iterator is released on
    // the normal exit and on every exception thrown below.
    Held held_iterator(iterator);
    std::vector<clr::ObjectRef> items;
    for (;;) {
        // The item's reference comes back in keep, apart from the variant. Both are reset on each
        // turn, so nothing from the previous item is left in them.
        PyRef keep = nullptr;
        VariantArg item{0, 0, nullptr};
        const int32_t status = next(iterator, &keep, &item);
        if (status == 1)
            break;
        if (status != 0)
            model::raise_python_error();
        // Holds the item until from_variant has finished with the payload.
        Held held_item(keep);
        items.push_back(model::from_variant(&item));
    }
    return items;
}

}  // namespace

// Selects the reader: 0 for a list, 1 for a sequence, 2 for an iterable. The source is read to its
// end before the TestList is made, so a failing read never leaves a partly filled list behind.
std::shared_ptr<TestList> list_from_python(PyRef source, int32_t how, ListShape shape) {
    switch (how) {
    case 0: return std::make_shared<TestList>(read_list(source), shape);
    case 1: return std::make_shared<TestList>(read_sequence(source), shape);
    case 2: return std::make_shared<TestList>(read_iterable(source), shape);
    default: clr::throw_argument("Unknown source kind " + std::to_string(how) + ".");
    }
}

// ---- the delegates ------------------------------------------------------------------------------

namespace {

// Builds one entry of the call log. Pop called with 1 and -2 gives "Pop(1,-2)", while a call
// without arguments gives just the name, as in "Clear".
void log(const char* name, std::initializer_list<int64_t> arguments = {}) {
    // log_call makes the same test; asking here as well spares building the string when nobody is
    // recording.
    if (!call_log_recording())
        return;
    std::string entry = name;
    if (arguments.size() != 0) {
        entry += '(';
        bool first = true;
        for (int64_t argument : arguments) {
            if (!first)
                entry += ',';
            entry += std::to_string(argument);
            first = false;
        }
        entry += ')';
    }
    log_call(std::move(entry));
}

// Used where a bad position has no status code of its own. SqGetItem, SqSetItem, RemoveAt and Pop
// return 2 instead.
[[noreturn]] void throw_out_of_range(const char* parameter) {
    throw clr::Exception("System.ArgumentOutOfRangeException",
                         std::string("Index was out of range. Must be non-negative and less than the size of the "
                                     "collection. (Parameter '") +
                             parameter + "')");
}

// Signed on purpose: a comparison of a negative index with the unsigned size() would convert the
// index to a huge number.
int64_t size_of(const TestList& list) { return static_cast<int64_t>(list.items.size()); }

// Takes 64 bits so that callers can pass start + k * step without an overflow in 32 bits.
bool in_range(const TestList& list, int64_t index) { return index >= 0 && index < size_of(list); }

// Has to follow every change to items. MoveNext compares this counter with the one its enumerator
// saved, and without the increment a running enumeration would go on over shifted elements.
void changed(TestList& list) { ++list.version; }

// Null equals null and nothing else. Identity is tested before equals, so an object always matches
// itself, whatever its equals answers.
bool same_value(const clr::ObjectRef& a, const clr::ObjectRef& b) {
    if (!a || !b)
        return !a && !b;
    return a.get() == b.get() || a->equals(*b);
}

// A number for ordering: Boolean, the integer kinds and Double; false for anything else.
bool number_of(const clr::ObjectRef& value, long double* out) {
    auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(value);
    if (!boxed)
        return false;
    // The type decides how the raw bytes are read, so each accepted type needs its own branch
    // below.
    const clr::Type* type = boxed->type();
    const std::vector<uint8_t>& bytes = boxed->bytes();
    // The sample passes in a C++ type only; its value is not used.
    auto read = [&](auto sample) {
        decltype(sample) number{};
        // Copies no more than both sides hold. If the box has fewer bytes, the rest of number
        // stays zero from its initialisation.
        std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), sizeof number),
                  reinterpret_cast<uint8_t*>(&number));
        *out = static_cast<long double>(number);
        return true;
    };
    if (type == clr::types::boolean())
        return read(uint8_t{});
    if (type == clr::types::int32())
        return read(int32_t{});
    if (type == clr::types::int64())
        return read(int64_t{});
    if (type == model::system::uint64_type())
        return read(uint64_t{});
    if (type == clr::types::double_type())
        return read(double{});
    // Boxed values of other types are not treated as numbers, so compare_values goes on to its
    // string test with them.
    return false;
}

// The default comparer: null first, numbers by value, strings by code unit.
int compare_values(const clr::ObjectRef& a, const clr::ObjectRef& b) {
    // Two nulls give 0, null against a value gives -1, and a value against null gives 1.
    if (!a || !b)
        return !a ? (!b ? 0 : -1) : 1;
    long double x = 0, y = 0;
    // NaN is kept out because it is neither less nor greater than any number. It would count as
    // equal to all of them, which breaks the consistent ordering stable_sort requires. With NaN on
    // either side the code falls through to the exception. Mixed kinds do compare here: Int32 2
    // comes before Double 2.5.
    if (number_of(a, &x) && number_of(b, &y) && !std::isnan(x) && !std::isnan(y))
        return x < y ? -1 : (y < x ? 1 : 0);
    auto s = std::dynamic_pointer_cast<clr::String>(a);
    auto t = std::dynamic_pointer_cast<clr::String>(b);
    if (s && t)
        return s->value().compare(t->value()) < 0 ? -1 : (t->value().compare(s->value()) < 0 ? 1 : 0);
    // Ends here for a number against a string, for NaN, and for objects that are neither numbers
    // nor strings, unless one side is null.
    clr::throw_invalid_operation("Failed to compare two elements in the array.");
}

// Python's bounds of a start or stop position: negative counts from the end, then clamped.
int64_t clamp_position(int64_t position, int64_t length) {
    // With length 5, position -2 becomes 3, and -9 becomes -4 and then 0.
    if (position < 0) {
        position += length;
        if (position < 0)
            position = 0;
    }
    // The result may equal the length, which is right for an end position or an insertion at the
    // end, but is no valid element index. With length 5, position 9 gives 5.
    return std::min(position, length);
}

// A handed-out element, or -1 with the builder's error pending.
int32_t hand_out(const clr::ObjectRef& value, PyRef* element) {
    // The element is written only on success, so after -1 the caller's variable is unchanged.
    PyRef built = to_python(value);
    if (built == nullptr)
        return -1;
    *element = built;
    return 0;
}

// The list behind the other operand of a bulk delegate; null when it is none this side knows.
std::shared_ptr<TestList> other_list(const VariantArg* other) {
    // Anything other than a TestList gives null, which the bulk delegates answer with 0 and
    // without touching the list.
    return std::dynamic_pointer_cast<TestList>(target_of(other));
}

// ---- btp_ delegates of one interface --------------------------------------------------------

// The btp_ delegates log themselves as "btp_<Name>:<target interface>".
template <const clr::Type* (*Target)()>
struct Casts {
    // Adds the target's name, since the same four delegates are instantiated for several
    // interfaces and their entries would otherwise look alike. TypeOf for the enumerator logs
    // "btp_TypeOf:System.Collections.IEnumerator".
    static void log_cast(const char* name) { log_call(std::string(name) + ":" + Target()->full_name()); }
    // Null is assignable to nothing here, although the casts below let it through. An exception
    // caught by guarded gives 0 as well.
    static int32_t IsAssignable(const VariantArg* value) {
        return guarded<int32_t>(0, [&] {
            log_cast("btp_IsAssignable");
            clr::ObjectRef object = target_of(value);
            return object && object->type()->is_assignable_to(Target()) ? 1 : 0;
        });
    }
    // Stores a new handle to the type object of the target in out and answers 1; 0 is left for a
    // failure.
    static int32_t TypeOf(void** out) {
        return guarded<int32_t>(0, [&] {
            log_cast("btp_TypeOf");
            *out = clr::new_handle(clr::type_object(Target()));
            return 1;
        });
    }
    // Shared by both casts, which differ only when the object does not fit: CastAs answers 0 and
    // leaves out unwritten, CastTo throws and so ends in -1. A null object passes either cast,
    // giving 1 with a null handle. On success out receives a new handle to the same object, not a
    // copy of it.
    static int32_t cast(const VariantArg* value, void** out, bool as) {
        return guarded<int32_t>(-1, [&]() -> int32_t {
            log_cast(as ? "btp_CastAs" : "btp_CastTo");
            clr::ObjectRef object = target_of(value);
            if (object && !object->type()->is_assignable_to(Target())) {
                if (as)
                    return 0;
                model::throw_invalid_cast(object->type(), Target());
            }
            *out = object ? clr::new_handle(object) : nullptr;
            return 1;
        });
    }
    static int32_t CastTo(const VariantArg* value, void** out) { return cast(value, out, false); }
    static int32_t CastAs(const VariantArg* value, void** out) { return cast(value, out, true); }
};

// Target has to be the name of a function returning the type, not the type itself, because it
// serves as a template argument.
#define UNTYPED_CAST_METHODS(Target)                                  \
    INTEROP_METHOD("btp_IsAssignable", &Casts<Target>::IsAssignable), \
        INTEROP_METHOD("btp_TypeOf", &Casts<Target>::TypeOf),         \
        INTEROP_METHOD("btp_CastTo", &Casts<Target>::CastTo),         \
        INTEROP_METHOD("btp_CastAs", &Casts<Target>::CastAs)

// The btp_ delegates of a class-like kind: btp_IsAssignable takes the bare handle, and
// btp_ReInterpretObj views an object as the kind's class (InvalidCastException when it is not one).
template <const clr::Type* (*Target)()>
struct ClassCasts : Casts<Target> {
    using Casts<Target>::log_cast;
    // Hides the inherited version, as these classes pass a bare handle instead of a variant. A
    // null handle is sorted out before target_of is called and gives 0.
    static int32_t IsAssignable(void* handle) {
        return guarded<int32_t>(0, [&] {
            log_cast("btp_IsAssignable");
            clr::ObjectRef object = handle != nullptr ? clr::target_of(handle) : nullptr;
            return object && object->type()->is_assignable_to(Target()) ? 1 : 0;
        });
    }
    // Differs from CastTo in its input and its failure code: it takes a bare handle, and an
    // exception ends in 0 instead of -1. A null handle is a success, with null stored in out and 1
    // returned.
    static int32_t ReInterpretObj(void* handle, void** out) {
        return guarded<int32_t>(0, [&] {
            log_cast("btp_ReInterpretObj");
            clr::ObjectRef object = handle != nullptr ? clr::target_of(handle) : nullptr;
            if (object && !object->type()->is_assignable_to(Target()))
                model::throw_invalid_cast(object->type(), Target());
            *out = object ? clr::new_handle(object) : nullptr;
            return 1;
        });
    }
};

// TypeOf, CastTo and CastAs are the ones inherited from Casts; the other two are specific to
// ClassCasts. Registering a class-like kind with UNTYPED_CAST_METHODS instead would install an
// IsAssignable that expects a variant.
#define CLASSLIKE_CAST_METHODS(Target)                                             \
    INTEROP_METHOD("btp_IsAssignable", &ClassCasts<Target>::IsAssignable),         \
        INTEROP_METHOD("btp_TypeOf", &ClassCasts<Target>::TypeOf),                 \
        INTEROP_METHOD("btp_CastTo", &ClassCasts<Target>::CastTo),                 \
        INTEROP_METHOD("btp_ReInterpretObj", &ClassCasts<Target>::ReInterpretObj), \
        INTEROP_METHOD("btp_CastAs", &ClassCasts<Target>::CastAs)

// The cast templates accept only functions without parameters, so each shape they serve needs a
// wrapper like these around shape_type.
const clr::Type* collection_base_type() { return shape_type(ListShape::kCollectionBase); }
const clr::Type* readonly_collection_base_type() { return shape_type(ListShape::kReadOnlyCollectionBase); }
const clr::Type* array_list_type() { return shape_type(ListShape::kArrayList); }

// ---- creation from Python objects -----------------------------------------------------------

void* from_python(PyRef source, int32_t how, ListShape shape = ListShape::kList) {
    // Null tells the caller that reading failed; otherwise the result is a new handle to the
    // finished list.
    return guarded<void*>(nullptr, [&] { return clr::new_handle(list_from_python(source, how, shape)); });
}
// The shape is a template argument so that each instance keeps the plain signature with one PyRef,
// which is all the registered delegate receives.
template <ListShape Shape>
void* CreateShapeFromPyList(PyRef list) { return from_python(list, 0, Shape); }
template <ListShape Shape>
void* CreateShapeFromPySequence(PyRef sequence) { return from_python(sequence, 1, Shape); }
// These three use the default shape, so their lists carry list_type().
void* CreateInstanceFromPyList(PyRef list) { return from_python(list, 0); }
void* CreateInstanceFromPySequence(PyRef sequence) { return from_python(sequence, 1); }
void* CreateInstanceFromPyIterable(PyRef iterable) { return from_python(iterable, 2); }

// ---- enumerable and enumerator ------------------------------------------------------------

std::vector<EnumeratorSource>& enumerator_sources() {
    // A local static is built on first use, so a source can be added during the static
    // initialisation of another translation unit, whatever the order.
    static std::vector<EnumeratorSource> sources;
    return sources;
}

}  // namespace

// Sources are asked in the order they were added, and the first one to return an enumerator wins.
void add_enumerator_source(EnumeratorSource source) { enumerator_sources().push_back(source); }

namespace {

int32_t GetEnumerator(void* self, ObjectOutArg* out) {
    return guarded<int32_t>(-1, [&] {
        // Logged ahead of the handle lookup, as in the other delegates, so a call that then fails
        // still appears in the log.
        log("GetEnumerator");
        clr::ObjectRef receiver = clr::target_of(self);
        // A TestList skips the registered sources and always gets its own enumerator. Other
        // receivers are offered to each source in turn.
        if (!std::dynamic_pointer_cast<TestList>(receiver))
            for (EnumeratorSource source : enumerator_sources())
                if (clr::ObjectRef enumerator = source(receiver)) {
                    out->handle = clr::new_handle(enumerator);
                    // Takes the key from the enumerator itself, since a source may return an
                    // object of its own type.
                    out->type_key = enumerator->type()->key();
                    return 0;
                }
        // A receiver that no source accepted and that is not a TestList either ends here with the
        // invalid cast error.
        std::shared_ptr<TestList> list = list_of(self);
        // With null_enumerator set the call still succeeds and fills in the type key; only the
        // handle is null.
        out->handle = list->behaviour.null_enumerator ? nullptr
                                                      : clr::new_handle(std::make_shared<TestListEnumerator>(list));
        out->type_key = enumerator_type()->key();
        return 0;
    });
}

// Returns 0 with the next element, 1 at the end and -1 on an error.
int32_t MoveNext(void* self, PyRef* element) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        log("MoveNext");
        clr::ObjectRef object = clr::target_of(self);
        // Objects that produce their own items are served first. The raw pointer stays valid
        // because object holds a reference until the call is over.
        if (auto* enumeration = dynamic_cast<Enumeration*>(object.get())) {
            clr::ObjectRef item;
            if (!enumeration->next(item))
                return 1;
            return hand_out(item, element);
        }
        auto enumerator = std::dynamic_pointer_cast<TestListEnumerator>(object);
        if (!enumerator)
            model::throw_invalid_cast(clr::target_of(self)->type(), enumerator_type());
        TestList& list = *enumerator->list;
        // Counts every call that gets this far, failing ones included. As the test below is for
        // equality, a move_next_fail_at of 3 makes the call counted as 3 fail and lets the next
        // one continue from the same position.
        ++enumerator->calls;
        if (list.behaviour.move_next_fail_at == enumerator->calls)
            clr::throw_invalid_operation("MoveNext failed on call " + std::to_string(enumerator->calls) + ".");
        // Tested before the end of the list, so a change is reported even when the enumerator has
        // already handed out the last element.
        if (enumerator->version != list.version)
            clr::throw_invalid_operation("Collection was modified; enumeration operation may not execute.");
        if (enumerator->position >= list.items.size())
            return 1;
        // The position moves on before the element is built, so an element whose conversion fails
        // is not offered again.
        return hand_out(list.items[enumerator->position++], element);
    });
}

// ---- collection ---------------------------------------------------------------------------

int32_t SqLength(void* self) {
    return guarded<int32_t>(-1, [&] {
        log("SqLength");
        std::shared_ptr<TestList> list = list_of(self);
        // count_delta makes the reported length differ from the real one: 3 items with a delta of
        // 2 report 5. The range checks go on using the real 3, so positions 3 and 4 are refused.
        return static_cast<int32_t>(size_of(*list) + list->behaviour.count_delta);
    });
}

// Converts the wanted value once and stops at the first match. 0 stands for an absent value and
// for a failure alike.
int32_t SqContains(void* self, const VariantArg* value) {
    return guarded<int32_t>(0, [&] {
        log("SqContains");
        std::shared_ptr<TestList> list = list_of(self);
        clr::ObjectRef wanted = model::from_variant(value);
        for (const clr::ObjectRef& item : list->items)
            if (same_value(item, wanted))
                return 1;
        return 0;
    });
}

int32_t CountOf(void* self, const VariantArg* value) {
    return guarded<int32_t>(0, [&] {
        log("CountOf");
        std::shared_ptr<TestList> list = list_of(self);
        clr::ObjectRef wanted = model::from_variant(value);
        // Compares with the same rule as SqContains and Remove: in a list of 1, null, 1 the value
        // 1 counts 2 and null counts 1.
        return static_cast<int32_t>(std::count_if(list->items.begin(), list->items.end(),
                                                  [&](const clr::ObjectRef& item) { return same_value(item, wanted); }));
    });
}

// ---- list ------------------------------------------------------------------------------------

int32_t SqGetItem(void* self, int32_t index, PyRef* element) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        log("SqGetItem", {index});
        std::shared_ptr<TestList> list = list_of(self);
        // Code 2 reports a bad position without an exception. Negative indices are not counted
        // from the end here; -1 is simply out of range.
        if (!in_range(*list, index))
            return 2;
        return hand_out(list->items[static_cast<size_t>(index)], element);
    });
}

// Returns the element itself and so has no room for a status code. Despite its name it does check
// the index: a bad one throws, and the caller gets null.
PyRef SqGetItemNoCheck(void* self, int32_t index) {
    return guarded<PyRef>(nullptr, [&] {
        log("SqGetItemNoCheck", {index});
        std::shared_ptr<TestList> list = list_of(self);
        if (!in_range(*list, index))
            throw_out_of_range("index");
        return to_python(list->items[static_cast<size_t>(index)]);
    });
}

int32_t SqSetItem(void* self, int32_t index, const VariantArg* value) {
    return guarded<int32_t>(-1, [&] {
        log("SqSetItem", {index});
        std::shared_ptr<TestList> list = list_of(self);
        // Converted ahead of the range check, so a value that cannot be converted is reported as
        // an error even when the index is bad too.
        clr::ObjectRef item = model::from_variant(value);
        if (!in_range(*list, index))
            return 2;
        list->items[static_cast<size_t>(index)] = item;
        changed(*list);
        return 0;
    });
}

// The body behind both spellings of the delegate. The name is passed in only so that the log shows
// which one was called.
void set_item_no_check(const char* name, void* self, int32_t index, const VariantArg* value) {
    guarded_void([&] {
        log(name, {index});
        std::shared_ptr<TestList> list = list_of(self);
        clr::ObjectRef item = model::from_variant(value);
        if (!in_range(*list, index))
            throw_out_of_range("index");
        list->items[static_cast<size_t>(index)] = item;
        changed(*list);
    });
}

void SqSetItemNoCheck(void* self, int32_t index, const VariantArg* value) {
    set_item_no_check("SqSetItemNoCheck", self, index, value);
}

// The array and array-list classes spell it so.
void SqSetItemNoChek(void* self, int32_t index, const VariantArg* value) {
    set_item_no_check("SqSetItemNoChek", self, index, value);
}

// Room for `count` more items (the array list's capacity; the items do not change).
void EnsureCapacity(void* self, int32_t count) {
    // Does not call changed, because the items stay as they are and running enumerators may
    // continue.
    guarded_void([&] {
        log("EnsureCapacity", {count});
        std::shared_ptr<TestList> list = list_of(self);
        // Must come before the cast to size_t, which would turn a negative count into an enormous
        // one.
        if (count < 0)
            throw clr::Exception("System.ArgumentOutOfRangeException",
                                 "Non-negative number required. (Parameter 'count')");
        // The count is added to the current size: 10 items and a count of 5 reserve room for at
        // least 15.
        list->items.reserve(list->items.size() + static_cast<size_t>(count));
    });
}

void Add(void* self, const VariantArg* value) {
    guarded_void([&] {
        log("Add");
        std::shared_ptr<TestList> list = list_of(self);
        // If the conversion throws, neither the items nor the version have changed.
        list->items.push_back(model::from_variant(value));
        changed(*list);
    });
}

void Insert(void* self, int32_t index, const VariantArg* value) {
    guarded_void([&] {
        log("Insert", {index});
        std::shared_ptr<TestList> list = list_of(self);
        clr::ObjectRef item = model::from_variant(value);
        // Clamping means that no index is refused. In a list of 4, index -1 becomes 3 and inserts
        // before the last item, while 10 becomes 4 and appends.
        const int64_t position = clamp_position(index, size_of(*list));
        list->items.insert(list->items.begin() + position, item);
        changed(*list);
    });
}

// Removes the first match only; 1 means an item was removed, 0 that none matched or that the call
// failed.
int32_t Remove(void* self, const VariantArg* value) {
    return guarded<int32_t>(0, [&] {
        log("Remove");
        std::shared_ptr<TestList> list = list_of(self);
        clr::ObjectRef wanted = model::from_variant(value);
        for (auto it = list->items.begin(); it != list->items.end(); ++it) {
            if (same_value(*it, wanted)) {
                // The erase invalidates the iterator, so the loop must be left right after it.
                list->items.erase(it);
                changed(*list);
                return 1;
            }
        }
        return 0;
    });
}

int32_t RemoveAt(void* self, int32_t index) {
    return guarded<int32_t>(-1, [&] {
        log("RemoveAt", {index});
        std::shared_ptr<TestList> list = list_of(self);
        // Takes the index as it is, like SqGetItem; only Pop, Insert and IndexBy count negative
        // ones from the end.
        if (!in_range(*list, index))
            return 2;
        list->items.erase(list->items.begin() + index);
        changed(*list);
        return 0;
    });
}

// Returns 0 with the element, 1 for an empty list, 2 for a position out of range and -1 on an
// error.
int32_t Pop(void* self, int32_t has_index, int32_t index, PyRef* element) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        log("Pop", {has_index, index});
        std::shared_ptr<TestList> list = list_of(self);
        // A forced answer comes before everything else and leaves the list as it is, whatever it
        // holds.
        if (list->behaviour.pop_answer != 0)
            return list->behaviour.pop_answer;
        const int64_t length = size_of(*list);
        // Tested before the index, so an empty list answers 1 even if an index was given.
        if (length == 0)
            return 1;
        // With length 3, no index gives 2, index -1 also gives 2, and index -4 gives -1, which is
        // refused. Unlike Insert, nothing is clamped.
        int64_t position = has_index != 0 ? index : length - 1;
        if (position < 0)
            position += length;
        if (!in_range(*list, position))
            return 2;
        // The element is built for Python before it is erased. If that fails, the item is still in
        // the list.
        if (hand_out(list->items[static_cast<size_t>(position)], element) != 0)
            return -1;
        list->items.erase(list->items.begin() + position);
        changed(*list);
        return 0;
    });
}

void Clear(void* self) {
    guarded_void([&] {
        log("Clear");
        std::shared_ptr<TestList> list = list_of(self);
        list->items.clear();
        // The version goes up even if the list was already empty, so a running enumerator fails on
        // its next step.
        changed(*list);
    });
}

int32_t SqInplaceConcat(void* self, const VariantArg* other) {
    return guarded<int32_t>(-1, [&] {
        log("SqInplaceConcat");
        std::shared_ptr<TestList> list = list_of(self);
        std::shared_ptr<TestList> source = other_list(other);
        // 0 says that nothing was done, because the test asked for it or because the operand is
        // not a TestList.
        if (list->behaviour.decline_bulk || !source)
            return 0;
        const std::vector<clr::ObjectRef> items = source->items;  // the list may be its own source
        list->items.insert(list->items.end(), items.begin(), items.end());
        changed(*list);
        // Also returned for an empty source, where no item is added but the version has still gone
        // up.
        return 1;
    });
}

void SqInplaceRepeat(void* self, int32_t count) {
    guarded_void([&] {
        log("SqInplaceRepeat", {count});
        std::shared_ptr<TestList> list = list_of(self);
        if (count <= 0) {
            list->items.clear();
        } else {
            const int64_t length = size_of(*list);
            // Dividing avoids the overflow that length * count could cause. For a count of 3 the
            // limit is 715827882 items.
            if (length > std::numeric_limits<int32_t>::max() / count)
                throw clr::Exception("System.OutOfMemoryException", "The list would be too long.");
            // vector::insert must not be given a range from the same vector, hence the copy.
            const std::vector<clr::ObjectRef> items = list->items;
            // Starts at 1 because the existing items are the first repetition: two items with a
            // count of 3 are appended twice, giving six.
            for (int32_t k = 1; k < count; ++k)
                list->items.insert(list->items.end(), items.begin(), items.end());
        }
        changed(*list);
    });
}

// Writes the source's items over the positions start, start + step and so on. Start 1, count 3 and
// step 2 replace items 1, 3 and 5. The list never changes its size here; 1 means done, 0 declined.
int32_t MpSetItems(void* self, const VariantArg* other, int32_t start, int32_t count, int32_t step) {
    return guarded<int32_t>(-1, [&] {
        log("MpSetItems", {start, count, step});
        std::shared_ptr<TestList> list = list_of(self);
        std::shared_ptr<TestList> source = other_list(other);
        if (list->behaviour.decline_bulk || !source)
            return 0;
        // A copy, because the source may be the same list and would otherwise be overwritten while
        // it is read.
        const std::vector<clr::ObjectRef> items = source->items;
        // The sizes must match exactly, which also rejects every negative count.
        if (static_cast<int64_t>(items.size()) != count)
            clr::throw_argument("The source holds " + std::to_string(items.size()) + " items, not " +
                                std::to_string(count) + ".");
        // All positions are checked before the first write, so a bad one leaves the list as it
        // was. The 64-bit k keeps the multiplication from overflowing.
        for (int64_t k = 0; k < count; ++k)
            if (!in_range(*list, start + k * step))
                throw_out_of_range("start");
        for (int64_t k = 0; k < count; ++k)
            list->items[static_cast<size_t>(start + k * step)] = items[static_cast<size_t>(k)];
        changed(*list);
        return 1;
    });
}

// Erases one item per step, from the highest position down. Start 4, count 3 and step -2 erase 4,
// 2 and 0.
void MpRemoveItems(void* self, int32_t start, int32_t count, int32_t step) {
    guarded_void([&] {
        log("MpRemoveItems", {start, count, step});
        std::shared_ptr<TestList> list = list_of(self);
        // A negative step is required because each erase moves the later items down by one. Going
        // downwards, the positions still to come are unaffected.
        if (count > 0 && step >= 0)
            clr::throw_argument("The step must be negative.");
        // Checked in full beforehand, while the list still has its original size; the loop below
        // shrinks it.
        for (int64_t k = 0; k < count; ++k)
            if (!in_range(*list, start + k * step))
                throw_out_of_range("start");
        for (int64_t k = 0; k < count; ++k)
            list->items.erase(list->items.begin() + (start + k * step));
        changed(*list);
    });
}

// The array list's removal of a slice: a contiguous run (step -1) comes as its lowest index and is
// removed as one range; another step comes from the highest index down.
void ArrayListMpRemoveItems(void* self, int32_t start, int32_t count, int32_t step) {
    guarded_void([&] {
        // Logs the name it is registered under, so the log does not tell it apart from the general
        // version.
        log("MpRemoveItems", {start, count, step});
        std::shared_ptr<TestList> list = list_of(self);
        // Returns before changed, so an empty slice does not disturb running enumerators.
        if (count <= 0)
            return;
        if (step >= 0)
            clr::throw_argument("The step must be negative.");
        // Here start is the lowest index. Start 2, count 3 and step -1 remove items 2, 3 and 4,
        // whereas MpRemoveItems would remove 2, 1 and 0 for the same arguments.
        if (step == -1) {
            // Checking both ends is enough for a contiguous run. The sum is made in 64 bits so
            // that a large start and count cannot overflow.
            if (!in_range(*list, start) || !in_range(*list, int64_t{start} + count - 1))
                throw_out_of_range("start");
            list->items.erase(list->items.begin() + start, list->items.begin() + start + count);
        } else {
            // For other steps start is the highest index, and the checks and erases proceed as in
            // MpRemoveItems.
            for (int64_t k = 0; k < count; ++k)
                if (!in_range(*list, start + k * step))
                    throw_out_of_range("start");
            for (int64_t k = 0; k < count; ++k)
                list->items.erase(list->items.begin() + (start + k * step));
        }
        changed(*list);
    });
}

void Reverse(void* self) {
    guarded_void([&] {
        log("Reverse");
        std::shared_ptr<TestList> list = list_of(self);
        std::reverse(list->items.begin(), list->items.end());
        changed(*list);
    });
}

void Sort(void* self, int32_t reverse) {
    guarded_void([&] {
        log("Sort", {reverse});
        std::shared_ptr<TestList> list = list_of(self);
        // Sorts a copy, because compare_values may throw halfway. The list then keeps its old
        // order and version.
        std::vector<clr::ObjectRef> items = list->items;
        // Stable in both directions: equal elements keep their order, as in Python.
        std::stable_sort(items.begin(), items.end(), [&](const clr::ObjectRef& a, const clr::ObjectRef& b) {
            // Descending order comes from swapping the operands. Reversing an ascending result
            // instead would also turn equal elements round.
            return reverse != 0 ? compare_values(b, a) < 0 : compare_values(a, b) < 0;
        });
        list->items = std::move(items);
        changed(*list);
    });
}

// Finds the first match between start and stop, with stop excluded. The result counts from the
// start of the list, not from start; -1 means not found, and is also the value after a failure.
int32_t IndexBy(void* self, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop,
                const VariantArg* value) {
    return guarded<int32_t>(-1, [&] {
        log("IndexBy", {has_start, start, has_stop, stop});
        std::shared_ptr<TestList> list = list_of(self);
        clr::ObjectRef wanted = model::from_variant(value);
        const int64_t length = size_of(*list);
        // With length 5, a start of -2 and no stop, the search covers positions 3 and 4. If start
        // is not below stop, the loop does not run and the answer is -1.
        const int64_t first = has_start != 0 ? clamp_position(start, length) : 0;
        const int64_t last = has_stop != 0 ? clamp_position(stop, length) : length;
        for (int64_t i = first; i < last; ++i)
            if (same_value(list->items[static_cast<size_t>(i)], wanted))
                return static_cast<int32_t>(i);
        return -1;
    });
}

// The registrations from here on are namespace-scope constants, whose constructors take a class
// name and the table of its delegates. The names are plain strings, so the compiler does not
// notice a misspelt one.
const ClassRegistration disposable("Orvane.Lynkfab.Interop.SiApiDisposable",
                                   {UNTYPED_CAST_METHODS(clr::types::idisposable)});

const ClassRegistration enumerator("Orvane.Lynkfab.Interop.SiApiEnumerator",
                                   {INTEROP_METHOD("MoveNext", MoveNext), UNTYPED_CAST_METHODS(ienumerator_type)});

// What CreateInstanceFromPyIterable returns is a TestList of the default shape, which
// GetEnumerator can then enumerate.
const ClassRegistration enumerable("Orvane.Lynkfab.Interop.SiApiEnumerable",
                                   {INTEROP_METHOD("GetEnumerator", GetEnumerator),
                                    INTEROP_METHOD("CreateInstanceFromPyIterable", CreateInstanceFromPyIterable),
                                    UNTYPED_CAST_METHODS(clr::types::ienumerable)});

const ClassRegistration collection("Orvane.Lynkfab.Interop.SiApiCntCollection",
                                   {INTEROP_METHOD("SqLength", SqLength), INTEROP_METHOD("SqContains", SqContains),
                                    INTEROP_METHOD("CountOf", CountOf),
                                    INTEROP_METHOD("CreateInstanceFromPyList", CreateInstanceFromPyList),
                                    INTEROP_METHOD("CreateInstanceFromPyIterable", CreateInstanceFromPyIterable),
                                    UNTYPED_CAST_METHODS(clr::types::icollection)});

// Has no SqLength in its table; that delegate is registered with SiApiCntCollection, whose
// functions accept the same handles.
const ClassRegistration list_class(
    "Orvane.Lynkfab.Interop.SiApiCntList",
    {INTEROP_METHOD("SqGetItem", SqGetItem), INTEROP_METHOD("SqGetItemNoCheck", SqGetItemNoCheck),
     INTEROP_METHOD("SqSetItem", SqSetItem), INTEROP_METHOD("SqSetItemNoCheck", SqSetItemNoCheck),
     INTEROP_METHOD("Add", Add), INTEROP_METHOD("Insert", Insert), INTEROP_METHOD("Remove", Remove),
     INTEROP_METHOD("RemoveAt", RemoveAt), INTEROP_METHOD("Pop", Pop), INTEROP_METHOD("Clear", Clear),
     INTEROP_METHOD("SqInplaceConcat", SqInplaceConcat), INTEROP_METHOD("SqInplaceRepeat", SqInplaceRepeat),
     INTEROP_METHOD("MpSetItems", MpSetItems), INTEROP_METHOD("MpRemoveItems", MpRemoveItems),
     INTEROP_METHOD("Reverse", Reverse), INTEROP_METHOD("Sort", Sort), INTEROP_METHOD("IndexBy", IndexBy),
     INTEROP_METHOD("SqContains", SqContains), INTEROP_METHOD("CountOf", CountOf),
     INTEROP_METHOD("CreateInstanceFromPyList", CreateInstanceFromPyList),
     INTEROP_METHOD("CreateInstanceFromPySequence", CreateInstanceFromPySequence),
     UNTYPED_CAST_METHODS(clr::types::ilist)});

// Holds just creation and casts. The objects made here are TestLists too, so the delegates of the
// list and collection classes work on their handles.
const ClassRegistration collection_base("Orvane.Lynkfab.Interop.SiApiCollectionBase",
                                        {INTEROP_METHOD("CreateInstanceFromPyList",
                                                        CreateShapeFromPyList<ListShape::kCollectionBase>),
                                         INTEROP_METHOD("CreateInstanceFromPySequence",
                                                        CreateShapeFromPySequence<ListShape::kCollectionBase>),
                                         CLASSLIKE_CAST_METHODS(collection_base_type)});

const ClassRegistration readonly_collection_base(
    "Orvane.Lynkfab.Interop.SiApiReadOnlyCollectionBase",
    {INTEROP_METHOD("CreateInstanceFromPyList", CreateShapeFromPyList<ListShape::kReadOnlyCollectionBase>),
     INTEROP_METHOD("CreateInstanceFromPySequence", CreateShapeFromPySequence<ListShape::kReadOnlyCollectionBase>),
     CLASSLIKE_CAST_METHODS(readonly_collection_base_type)});

// Leaves out every delegate that would change the number of items, such as Add, Pop and Clear;
// replacing, reversing and sorting remain. The unchecked setter is registered under the spelling
// SqSetItemNoChek.
const ClassRegistration array_class(
    "Orvane.Lynkfab.Interop.SiApiArray",
    {INTEROP_METHOD("SqLength", SqLength), INTEROP_METHOD("SqContains", SqContains),
     INTEROP_METHOD("SqGetItem", SqGetItem), INTEROP_METHOD("SqGetItemNoCheck", SqGetItemNoCheck),
     INTEROP_METHOD("SqSetItem", SqSetItem), INTEROP_METHOD("SqSetItemNoChek", SqSetItemNoChek),
     INTEROP_METHOD("MpSetItems", MpSetItems), INTEROP_METHOD("Reverse", Reverse), INTEROP_METHOD("Sort", Sort),
     INTEROP_METHOD("IndexBy", IndexBy), INTEROP_METHOD("CountOf", CountOf),
     INTEROP_METHOD("CreateInstanceFromPyList", CreateShapeFromPyList<ListShape::kArray>),
     INTEROP_METHOD("CreateInstanceFromPySequence", CreateShapeFromPySequence<ListShape::kArray>),
     CLASSLIKE_CAST_METHODS(clr::types::array)});

// MpRemoveItems is bound to ArrayListMpRemoveItems here. Binding the general function would remove
// the wrong items for a contiguous slice, since the two read start differently when the step is
// -1.
const ClassRegistration array_list_class(
    "Orvane.Lynkfab.Interop.SiApiArrayList",
    {INTEROP_METHOD("SqLength", SqLength), INTEROP_METHOD("Add", Add), INTEROP_METHOD("Remove", Remove),
     INTEROP_METHOD("Clear", Clear), INTEROP_METHOD("SqContains", SqContains), INTEROP_METHOD("SqGetItem", SqGetItem),
     INTEROP_METHOD("SqGetItemNoCheck", SqGetItemNoCheck), INTEROP_METHOD("SqSetItem", SqSetItem),
     INTEROP_METHOD("SqSetItemNoChek", SqSetItemNoChek), INTEROP_METHOD("Insert", Insert),
     INTEROP_METHOD("RemoveAt", RemoveAt), INTEROP_METHOD("Pop", Pop),
     INTEROP_METHOD("SqInplaceConcat", SqInplaceConcat), INTEROP_METHOD("SqInplaceRepeat", SqInplaceRepeat),
     INTEROP_METHOD("MpSetItems", MpSetItems), INTEROP_METHOD("MpRemoveItems", ArrayListMpRemoveItems),
     INTEROP_METHOD("Reverse", Reverse), INTEROP_METHOD("Sort", Sort), INTEROP_METHOD("IndexBy", IndexBy),
     INTEROP_METHOD("CountOf", CountOf), INTEROP_METHOD("EnsureCapacity", EnsureCapacity),
     INTEROP_METHOD("CreateInstanceFromPyList", CreateShapeFromPyList<ListShape::kArrayList>),
     INTEROP_METHOD("CreateInstanceFromPySequence", CreateShapeFromPySequence<ListShape::kArrayList>),
     CLASSLIKE_CAST_METHODS(array_list_type)});

}  // namespace
}  // namespace untyped
}  // namespace interop
