#pragma once
// Interop classes backed by the spreadsheet engine (platform/engine): registration of hand-written
// delegates by the bound type's full CLR name, the engine object classes behind the handles, and
// the conversions every engine delegate needs (receivers, engine errors, cell values, strings,
// enumerations, dates).
//
// Ownership. A WorkbookObject owns its engine::Workbook and its owned parts (the worksheet
// collection, each worksheet, a sheet's cells, the settings, ...): one object per engine entity,
// made on first use and kept as long as the workbook object (the parts of a worksheet as long as
// the worksheet is in the workbook, or a handle holds one), so two reads of a part are the same
// object (they compare equal and hash alike) and the values the default model keeps on it stay.
// A handle of a part shares the ownership of the workbook object, so a part kept alone keeps its
// workbook alive and no reference cycle forms. Views (a cell, a range, a style) are made for each
// read and keep their workbook object alive themselves; they compare by what they stand for.
//
// After Dispose the workbook's engine model is gone: every engine member of the workbook and of
// its parts and views raises System.ObjectDisposedException. The objects of a removed worksheet
// raise System.InvalidOperationException.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/workbook.h"
#include "engine_delegate.h"
#include "engine_delegates.h"
#include "model.h"
#include "model_delegates.h"
#include "recycled_blocks.h"
#include "registry.h"
#include "typed_list.h"

namespace interop {
namespace bridge {

// ---- registration -------------------------------------------------------------------------------

// The interop class of a bound type by its full CLR name ("Orvane.Tabrix.Workbook"); null if the
// API binds no such type.
const char* interop_class_name(const char* full_name);

// Registers hand-written delegates of a bound type, each under the typed name of its delegate
// (engine_delegates.h, generated from api/engine.lst: api::Worksheet::get_Name, ...), in a table
// named by the type's typed name (api::Worksheet::type). They win over the generated defaults of the
// same names; the other defaults of the class stay. A function whose type is not the delegate's, or
// a delegate of another type than the table's, does not compile.
//   const bridge::EngineClass<api::Worksheet::type> kWorksheet = {
//       ENGINE_METHOD(api::Worksheet::get_Name, worksheet_get_name), ...};
// ENGINE_METHOD is for instance delegates (the receiver's handle first): on an object of the
// default model (one the engine does not stand behind, e.g. made by a default-model parent) the
// generated default of the same name runs instead (register a function under one delegate name
// only: the trampoline keeps one). ENGINE_STATIC is for constructors and static delegates, which
// always run as written.
struct EngineMethod {
    constexpr EngineMethod(const char* type_, const char* name_, void* function_, const char** owner_,
                           const char** member_, const char** setter_)
        : type(type_), name(name_), function(function_), owner(owner_), member(member_), setter(setter_) {}

    const char* type;  // the bound type of the delegate's typed name
    const char* name;
    void* function;
    const char** owner;  // where the trampoline keeps the interop class and delegate name (null: none)
    const char** member;
    const char** setter;  // and, for a property's setter, the property's name ("Font.ScriptOffset")
};

// A registration of one of the delegates of the bound type `Type` (api::<Type>::type).
template <class Type>
struct TypedEngineMethod : EngineMethod {
    explicit constexpr TypedEngineMethod(const EngineMethod& method) : EngineMethod(method) {}
    template <class Other>
    TypedEngineMethod(const TypedEngineMethod<Other>& method) : EngineMethod(method) {
        static_assert(std::is_same<Other, Type>::value,
                      "a delegate of another type is registered in this type's table");
    }
};

// Registers the table at load time (the registrations of every type go through one function).
void register_engine_class(const char* full_name, const std::vector<EngineMethod>& methods);

template <class Type>
struct EngineClass {
    EngineClass(std::initializer_list<TypedEngineMethod<Type>> methods) {
        register_engine_class(Type::full_name, std::vector<EngineMethod>(methods.begin(), methods.end()));
    }
};

// The object behind a receiver handle, null for a null or released handle (the engine delegate
// reports those). Inline, as every engine delegate starts with it.
inline clr::ObjectRef resolve_receiver(void* self) noexcept {
    if (self == nullptr)
        return nullptr;
    try {
        return clr::target_of(self);
    } catch (...) {
        return nullptr;
    }
}
// Whether the engine stands behind an object. The answer depends on the dynamic type only: kept per
// type in a small direct-mapped table shared by all threads, read here without a call. An entry is
// one word, the type's address with the answer in its low bit (a type_info is aligned to more than
// 1), so a thread reads a whole entry or none.
using EngineBackedCache = std::atomic<uintptr_t>[16];
extern EngineBackedCache g_engine_backed;
bool engine_backed_first(const clr::Object& object, std::atomic<uintptr_t>& entry);  // fills the entry
inline bool engine_backed(const clr::Object& object) {
    static_assert(alignof(std::type_info) > 1, "the answer bit needs an aligned type_info");
    const auto address = reinterpret_cast<uintptr_t>(&typeid(object));
    std::atomic<uintptr_t>& entry = g_engine_backed[(address >> 4) & 15];
    const uintptr_t known = entry.load(std::memory_order_relaxed);
    if ((known & ~uintptr_t(1)) == address)
        return (known & 1) != 0;
    return engine_backed_first(object, entry);
}

// The receiver a trampoline resolved for the delegate it runs (model.h): receiver_as() of the same
// handle during that call borrows it instead of looking the handle up again.
using model::Receiver;
using model::receiver_as;
using model::ReceiverScope;

// The generated default of a delegate (resolved once per trampoline).
void* default_delegate(const char* interop_class, const char* member);
// The generated default of a typed name, as its function (null when there is none).
template <class Type, class Function>
Function default_delegate(const Delegate<Type, Function>& delegate) {
    return reinterpret_cast<Function>(default_delegate(interop_class_name(delegate.type), delegate.name));
}
// The function a typed name resolves to, the engine's where it is registered (null when none).
template <class Type, class Function>
Function resolved_delegate(const Delegate<Type, Function>& delegate) {
    void* function = nullptr;
    resolve(interop_class_name(delegate.type), delegate.name, &function);
    return reinterpret_cast<Function>(function);
}

// Delegates whose first parameter is no receiver handle run as written.
template <auto Fn, class Signature = decltype(Fn)>
struct Trampoline {
    static inline const char* owner = nullptr;
    static inline const char* member = nullptr;
    static inline const char* setter = nullptr;
    static constexpr auto entry = Fn;
};

// A setter's refusals name its property (NamedSetter, py_bridge.h).
template <auto Fn, class R, class... A>
struct Trampoline<Fn, R (*)(void*, A...)> {
    static inline const char* owner = nullptr;
    static inline const char* member = nullptr;
    static inline const char* setter = nullptr;
    static R call(void* self, A... args) {
        if (owner == nullptr)
            return Fn(self, args...);
        clr::ObjectRef object = resolve_receiver(self);
        ReceiverScope scope(self, object);
        if (object && !engine_backed(*object)) {
            static void* const fallback = default_delegate(owner, member);
            if (fallback != nullptr)
                return reinterpret_cast<R (*)(void*, A...)>(fallback)(self, args...);
        }
        NamedSetter naming(setter);
        return Fn(self, args...);
    }
    static constexpr R (*entry)(void*, A...) = &call;
};

// Whether `handle` is a cell handle whose object was not made: its owner and word; false for any other.
bool peek_cell(void* handle, clr::Object*& owner, uint64_t& word);

// The trampoline of delegates of Cell that need only the cell's sheet and position (they take them
// with at(), cell_and_calculation.cpp): a cell handle whose object was not made runs them resolved to
// its deferred cell, without making the object; any other runs behind the trampoline.
template <auto Fn, class Signature = decltype(Fn)>
struct CellTrampoline;
template <auto Fn, class R, class... A>
struct CellTrampoline<Fn, R (*)(void*, A...)> {
    static R call(void* self, A... args) {
        clr::Object* owner;
        uint64_t word;
        if (!peek_cell(self, owner, word))
            return Trampoline<Fn>::call(self, args...);
        ReceiverScope scope(self, owner, word);
        NamedSetter naming(Trampoline<Fn>::setter);
        return Fn(self, args...);
    }
};

// What is registered: `Fn` behind a catch of everything. The module calls a delegate through a C
// function pointer, so an exception leaving it would end the process; one the body throws outside
// call() (converting an argument before it, say) is reported as call() reports it instead, and the
// result kind's zero returned (defined after call(), below).
template <auto Fn, class Signature = std::remove_cv_t<decltype(Fn)>>
struct Guarded;

// The registration of `Fn` under `delegate`; `Trampolined` runs it behind the trampoline.
template <auto Fn, bool Trampolined, class Type, class Function>
TypedEngineMethod<Type> engine_method(const Delegate<Type, Function>& delegate) {
    static_assert(std::is_same<decltype(Fn), Function>::value,
                  "the function's type is not the C function type of the delegate it is registered under");
    if constexpr (Trampolined)
        return TypedEngineMethod<Type>(EngineMethod{delegate.type, delegate.name,
                                                    reinterpret_cast<void*>(&Guarded<Trampoline<Fn>::entry>::call),
                                                    &Trampoline<Fn>::owner, &Trampoline<Fn>::member,
                                                    &Trampoline<Fn>::setter});
    else
        return TypedEngineMethod<Type>(EngineMethod{delegate.type, delegate.name,
                                                    reinterpret_cast<void*>(&Guarded<Fn>::call), nullptr, nullptr, nullptr});
}

// The registration of `Entry`, a function of the delegate's type that runs in front of `Fn`'s
// trampoline: it answers the calls it can and hands the others to Trampoline<Fn>::call.
template <auto Fn, auto Entry, class Type, class Function>
TypedEngineMethod<Type> engine_entry(const Delegate<Type, Function>& delegate) {
    static_assert(std::is_same<decltype(Fn), Function>::value && std::is_same<decltype(Entry), Function>::value,
                  "the function's type is not the C function type of the delegate it is registered under");
    return TypedEngineMethod<Type>(EngineMethod{delegate.type, delegate.name, reinterpret_cast<void*>(&Guarded<Entry>::call),
                                                &Trampoline<Fn>::owner, &Trampoline<Fn>::member, &Trampoline<Fn>::setter});
}

#define ENGINE_METHOD(delegate, fn) ::interop::bridge::engine_method<&(fn), true>(delegate)
#define ENGINE_STATIC(delegate, fn) ::interop::bridge::engine_method<&(fn), false>(delegate)
// `entry` in front of the trampoline of `fn`.
#define ENGINE_ENTRY(delegate, fn, entry) ::interop::bridge::engine_entry<&(fn), &(entry)>(delegate)
// A delegate of Cell behind the cell trampoline.
#define ENGINE_CELL(delegate, fn) \
    ::interop::bridge::engine_entry<&(fn), &::interop::bridge::CellTrampoline<&(fn)>::call>(delegate)
// An instance delegate that runs as written for every receiver (one that works on default-model
// objects too, e.g. over the TypedList of any list object).
#define ENGINE_ANY(delegate, fn) ENGINE_STATIC(delegate, fn)

// A delegate of a feature the engine has no model of: it raises System.NotSupportedException with
// `Message` (naming the member and why) rather than answer from a model that reaches no file.
template <const char* Message, class Function>
struct Refused;
template <const char* Message, class R, class... A>
struct Refused<Message, R (*)(void*, A...)> {
    static R run(void*, A...);
};
#define ENGINE_REFUSED(delegate, message) \
    ENGINE_METHOD(delegate, (::interop::bridge::Refused<message, std::decay_t<decltype(delegate)>::function_type>::run))

// Marks an object this side stands behind that belongs to no workbook (a CellWatch made from
// Python): ENGINE_METHOD delegates run on it instead of the default.
class Standalone {
public:
    virtual ~Standalone() = default;
};

// "type: problem" lines for every registration that names an unknown type or delegate; empty when
// all is well. Checked by the tests once the assembly is loaded.
std::vector<std::string> registration_problems();

// ---- errors -------------------------------------------------------------------------------------

// The CLR exception an engine error stands for (clr_type() names its type).
clr::Exception clr_error(const ::engine::EngineError& error);

[[noreturn]] void throw_disposed(const std::string& object_name);
[[noreturn]] void throw_argument_null(const char* parameter);
[[noreturn]] void throw_argument(const std::string& message);
[[noreturn]] void throw_out_of_range(const char* parameter, const std::string& message);
// "Index was out of range. ..." for an index outside 0 .. count-1 of a collection.
[[noreturn]] void throw_index_out_of_range(const char* parameter);
[[noreturn]] void throw_invalid_operation(const std::string& message);
[[noreturn]] void throw_not_supported(const std::string& message);

// Runs the body of a delegate: an engine error is reported as its CLR exception, any other failure
// as model::guard reports it, and `on_exception` returned.
template <typename R, typename Body>
R call(R on_exception, Body body) {
    try {
        return body();
    } catch (const ::engine::EngineError& error) {
        report(clr_error(error));
    } catch (...) {
        model::report_current_exception();
    }
    return on_exception;
}

template <typename Body>
void call_void(Body body) {
    call(0, [&] {
        body();
        return 0;
    });
}

template <auto Fn, class R, class... A>
struct Guarded<Fn, R (*)(A...)> {
    static R call(A... args) noexcept {
        if constexpr (std::is_void<R>::value)
            call_void([&] { Fn(args...); });
        else
            return ::interop::bridge::call<R>(R(), [&] { return Fn(args...); });
    }
};

template <const char* Message, class R, class... A>
R Refused<Message, R (*)(void*, A...)>::run(void*, A...) {
    if constexpr (std::is_void<R>::value)
        call_void([] { throw_not_supported(Message); });
    else
        return call<R>(R(), []() -> R { throw_not_supported(Message); });
}

// ---- bound types --------------------------------------------------------------------------------

// The run-time type and type index of a bound type (std::logic_error for a type the API does not bind).
const clr::Type* bound_type(const char* full_name);
model::TypeIndex type_index(const char* full_name);
// bound_type(T::kClrName), looked up once. Every receiver check asks, so the answer is read without
// the guard of a local static: a null word until the first lookup stores it (threads that look it
// up at once store the same type, which lives as long as the process).
template <class T>
inline std::atomic<const clr::Type*> bound_type_cache{nullptr};
template <class T>
const clr::Type* bound_type_of() {
    if (const clr::Type* type = bound_type_cache<T>.load(std::memory_order_acquire))
        return type;
    const clr::Type* type = bound_type(T::kClrName);
    bound_type_cache<T>.store(type, std::memory_order_release);
    return type;
}

// ---- passwords ----------------------------------------------------------------------------------

// A password kept as the digest the file formats define (never in the clear), with the 16-bit
// verifier spreadsheet files use for sheet and workbook protection.
using PasswordHash = ::engine::PasswordDigest;

// The password kept for an object the engine does not stand behind (an object of the default
// model), so that no object keeps a password in the clear.
PasswordHash& side_password(const clr::ObjectRef& object);

// ---- engine objects -----------------------------------------------------------------------------

class WorkbookObject;

// Key of an owned part: the engine entity (null for the workbook itself), the part's CLR type and
// a number telling several parts of one type apart.
using PartKey = std::tuple<const void*, const clr::Type*, int64_t>;

// Base of the objects the engine stands behind. Members the engine leaves alone keep the default
// model's behaviour on them.
class EngineObject : public model::ModelObject {
public:
    ~EngineObject() override;

    WorkbookObject& root() const { return *m_root; }
    // The engine workbook (System.ObjectDisposedException after Dispose).
    ::engine::Workbook& book() const;  // inline, below WorkbookObject
    // Raises what a member of this object raises when the entity behind it is gone; nothing when
    // it is usable. Receivers check it first.
    virtual void check_usable() const;
    // The reference handles keep: a part shares the ownership of its workbook object (a transient
    // part through the reference its handles share, WorkbookObject::part).
    clr::ObjectRef self_ref() const;
    clr::ObjectRef box() override;
    // A transient part goes with its engine entity: once the entity is gone and no handle holds the
    // part, the workbook object lets it go (an element of a sheet's rules that was deleted, ...). The
    // entity is gone when the transient parts of it (one per CLR type) are all that hold it:
    // entity_holders() counts the references to it. Its key is the one it was made under
    // (WorkbookObject::part), the entity first.
    virtual bool transient() const { return false; }
    virtual long entity_holders() const { return -1; }
    virtual PartKey transient_key() const { return PartKey(); }
    // Whether the entity is known to be in place without counting its holders (a sheet still in
    // its workbook): its parts stay.
    virtual bool entity_in_place() const { return false; }

protected:
    // owned_part: kept by the workbook object (WorkbookObject::part); otherwise a view that keeps
    // the workbook object alive itself.
    EngineObject(const clr::Type* type, WorkbookObject& root, bool owned_part);
    // A view that keeps the workbook object alive through `keep` (a reference that owns it, or
    // owns an object that does).
    EngineObject(const clr::Type* type, std::shared_ptr<WorkbookObject>&& keep);

private:
    friend class WorkbookObject;
    EngineObject(const clr::Type* type);  // the workbook object itself
    WorkbookObject* m_root;
    std::shared_ptr<WorkbookObject> m_keep;
};

class WorksheetObject;
class WorksheetCollectionObject;
class CellsObject;
class CellObject;

// Orvane.Tabrix.Workbook.
class WorkbookObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Workbook";

    // A workbook object over an engine workbook (a new one, "Sheet1", when null).
    static std::shared_ptr<WorkbookObject> create(std::unique_ptr<::engine::Workbook> book = nullptr);
    explicit WorkbookObject(std::unique_ptr<::engine::Workbook> book);
    ~WorkbookObject() override;

    bool is_released() const { return !m_book; }
    // System.ObjectDisposedException after Dispose. Inline, as nearly every engine delegate asks.
    ::engine::Workbook& engine() const {
        if (!m_book)
            throw_released();
        return *m_book;
    }
    void check_usable() const final {
        if (!m_book)
            throw_released();
    }

    // The owned part under `key`, made by `make` on first use. The references of a part share the
    // ownership of this object; those of a transient part share one reference of their own, whose
    // end lets the part go when its entity is gone (release_part).
    template <class T, class Make>
    std::shared_ptr<T> part(const PartKey& key, Make make) {
        if (EngineObject* kept = kept_part(key))
            return std::shared_ptr<T>(shared_root(), static_cast<T*>(kept));
        std::lock_guard<std::recursive_mutex> lock(m_parts_mutex);
        EngineObject* object = locked_part(key, make);
        if (!object->transient())
            return std::shared_ptr<T>(shared_root(), static_cast<T*>(object));
        return std::static_pointer_cast<T>(handed_part(key, object));
    }
    // The object of a part that is not transient, without a reference: it lives as long as this
    // object, so any reference of this object (or of another such part) keeps it alive.
    template <class T, class Make>
    T& lasting_part(const PartKey& key, Make make) {
        if (EngineObject* kept = kept_part(key))
            return static_cast<T&>(*kept);
        std::lock_guard<std::recursive_mutex> lock(m_parts_mutex);
        EngineObject* object = locked_part(key, make);
        if (object->transient())
            throw std::logic_error("a transient part does not last");
        return static_cast<T&>(*object);
    }
    // Lets go the transient parts whose entity is gone and that no handle holds (the lists of rules
    // call it once they removed elements).
    void drop_gone_parts();

    // The object of an engine worksheet of this workbook (the same one on every call while the
    // sheet is in the workbook or a handle holds the object).
    std::shared_ptr<WorksheetObject> worksheet(const std::shared_ptr<::engine::Worksheet>& sheet);
    std::shared_ptr<WorksheetObject> worksheet_at(size_t index);
    std::shared_ptr<WorksheetCollectionObject> worksheets();

    std::shared_ptr<WorkbookObject> shared_root();

    // The file-open password of the settings.
    PasswordHash open_password;

protected:
    void on_dispose() override;

private:
    friend class EngineObject;
    struct PartHold;
    [[noreturn]] static void throw_released();
    std::shared_ptr<EngineObject> handed_part(const PartKey& key, EngineObject* object);
    void added_transient(const PartKey& key);
    void release_part(const PartKey& key);
    bool entity_gone(const PartKey& key) const;

    // Parts that are not transient stay in m_parts as long as this object, and a node of the map keeps
    // its place, so the last ones found are read without the lock: a slot points at the node of a
    // part that is not transient (set under the lock; the node's key and object never change).
    using PartNode = std::pair<const PartKey, std::unique_ptr<EngineObject>>;
    static constexpr size_t kKeptSlots = 16;
    static size_t kept_slot(const PartKey& key) {
        auto word = reinterpret_cast<uintptr_t>(std::get<0>(key)) ^ (reinterpret_cast<uintptr_t>(std::get<1>(key)) >> 3) ^
                    static_cast<uintptr_t>(std::get<2>(key));
        return (word ^ (word >> 4) ^ (word >> 9)) % kKeptSlots;
    }
    // The part under `key`, found or made (m_parts_mutex held); a part that is not transient is put
    // in its kept slot.
    template <class Make>
    EngineObject* locked_part(const PartKey& key, Make& make) {
        auto found = m_parts.find(key);
        if (found == m_parts.end()) {
            std::unique_ptr<EngineObject> made(make());
            if (made->transient() && made->transient_key() != key)
                throw std::logic_error("a transient part made under a key other than its own");
            found = m_parts.emplace(key, std::move(made)).first;
            if (found->second->transient())
                added_transient(key);
        }
        EngineObject* object = found->second.get();
        if (!object->transient())
            m_kept_slots[kept_slot(key)].store(&*found, std::memory_order_release);
        return object;
    }
    EngineObject* kept_part(const PartKey& key) const {
        const PartNode* kept = m_kept_slots[kept_slot(key)].load(std::memory_order_acquire);
        return kept != nullptr && kept->first == key ? kept->second.get() : nullptr;
    }

    std::unique_ptr<::engine::Workbook> m_book;
    std::recursive_mutex m_parts_mutex;
    std::map<PartKey, std::unique_ptr<EngineObject>> m_parts;
    std::atomic<const PartNode*> m_kept_slots[kKeptSlots] = {};
    // The transient parts, with the reference their handles share while one is alive and what it
    // shares (valid while the reference is).
    struct Handed {
        std::weak_ptr<EngineObject> ref;
        PartHold* hold = nullptr;
    };
    std::map<PartKey, Handed> m_transient;
    size_t m_swept_at = 0;  // the number of transient parts at the last sweep
};

inline ::engine::Workbook& EngineObject::book() const { return m_root->engine(); }

// An object bound to one engine worksheet; a removed sheet raises System.InvalidOperationException.
// An owned part of a sheet is transient, keyed by the sheet (the sheet, its type, 0): it goes once
// the sheet is out of its workbook and no handle holds a part of it, and with the parts the sheet.
class SheetBoundObject : public EngineObject {
public:
    ::engine::Worksheet& sheet() const;  // checked: workbook not disposed, sheet not removed
    const std::shared_ptr<::engine::Worksheet>& sheet_ref() const { return m_sheet; }
    bool transient() const override { return m_owned; }
    long entity_holders() const override { return m_sheet.use_count(); }
    PartKey transient_key() const override { return PartKey(m_sheet.get(), type(), 0); }
    bool entity_in_place() const override {
        return std::get<0>(transient_key()) == m_sheet.get() && m_sheet->is_attached();
    }
    // Every delegate on a cell runs it: the usable case is answered here, the errors out of line.
    void check_usable() const override {
        if (root().is_released() || !m_sheet || !m_sheet->is_attached())
            throw_unusable();
    }

protected:
    SheetBoundObject(const clr::Type* type, WorkbookObject& root, bool owned_part,
                     std::shared_ptr<::engine::Worksheet> sheet);
    SheetBoundObject(const clr::Type* type, std::shared_ptr<WorkbookObject>&& keep,
                     const std::shared_ptr<::engine::Worksheet>& sheet);

private:
    [[noreturn]] void throw_unusable() const;
    std::shared_ptr<::engine::Worksheet> m_sheet;
    bool m_owned = false;
};

// Orvane.Tabrix.Worksheet (an owned part, one per engine sheet).
class WorksheetObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Worksheet";
    WorksheetObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet);
    ~WorksheetObject() override;
    // The sheet's cells (the same object on every call).
    std::shared_ptr<CellsObject> cells();
};

// Orvane.Tabrix.Duvov, a sheet's cells (an owned part, one per engine sheet).
class CellsObject final : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Duvov";
    CellsObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet);
    ~CellsObject() override;
    // A new cell object of a position (System.ArgumentOutOfRangeException outside the sheet).
    std::shared_ptr<CellObject> cell(int32_t row, int32_t column);
};

// A new handle of the cell at a position of the sheet of `cells` (a live handle of a CellsObject;
// System.ArgumentOutOfRangeException outside the sheet). The handle holds a reference of the part
// and the position; the cell object, the same as cell() makes, is made when something needs it.
void* deferred_cell_handle(void* cells, int32_t row, int32_t column);

// A cell handle whose object was not made: its cells and position (the handle's owner and word).
struct DeferredCell {
    CellsObject* cells;
    int32_t row, column;
};
inline DeferredCell deferred_cell_of(clr::Object* owner, uint64_t word) {
    return DeferredCell{static_cast<CellsObject*>(owner), static_cast<int32_t>(word >> 32),
                        static_cast<int32_t>(static_cast<uint32_t>(word))};
}
// Whether the cell trampoline resolved `self` to a deferred cell (CellTrampoline).
inline bool resolved_cell(void* self, DeferredCell& out) {
    clr::Object* owner;
    uint64_t word;
    if (!model::resolved_deferred(self, owner, word))
        return false;
    out = deferred_cell_of(owner, word);
    return true;
}

// Orvane.Tabrix.Cell: a position of a sheet (a view; equal for the same sheet and position).
class CellObject final : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Cell";
    CellObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, int32_t row, int32_t column);
    CellObject(std::shared_ptr<WorkbookObject>&& keep, const std::shared_ptr<::engine::Worksheet>& sheet, int32_t row,
               int32_t column);
    ~CellObject() override;
    // A new cell object in a recycled block (recycled_blocks.h): every fetch of a cell makes one.
    template <class... Args>
    static std::shared_ptr<CellObject> make(Args&&... args) {
        return std::allocate_shared<CellObject>(RecycledAllocator<CellObject>(), std::forward<Args>(args)...);
    }
    int32_t row() const { return m_row; }
    int32_t column() const { return m_column; }
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    int32_t m_row;
    int32_t m_column;
};

// Orvane.Tabrix.Range: an area of a sheet (a view; equal for the same sheet and area).
class RangeObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Range";
    RangeObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, const ::engine::Area& area);
    ~RangeObject() override;
    const ::engine::Area& area() const { return m_area; }
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    ::engine::Area m_area;
};

// Where a style object came from, when changing it is meant to reach back there.
struct StyleOrigin {
    enum class Kind : uint8_t { None,
                                Cell,
                                Row,
                                Column,
                                Area,
                                Default,
                                Named };
    Kind kind = Kind::None;
    std::shared_ptr<::engine::Worksheet> sheet;  // Cell, Row, Column, Area
    ::engine::Area area;                         // Cell: its area; Row, Column: the index in first_row / first_column
    std::string name;                            // Named
};

// Orvane.Tabrix.Style: an engine::Style value, optionally bound to its origin (a view), or the
// style another engine entity holds (a conditional format's rule), which its members change live.
class StyleObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Style";
    StyleObject(WorkbookObject& root, const ::engine::Style& style, StyleOrigin origin = {});
    // `held` shares the ownership of its holder, so the style stays while the object does.
    StyleObject(WorkbookObject& root, std::shared_ptr<::engine::Style> held);
    ~StyleObject() override;
    ::engine::Style& style() { return m_held ? *m_held : m_style; }
    const ::engine::Style& style() const { return m_held ? *m_held : m_style; }
    const StyleOrigin& origin() const { return m_origin; }
    void check_usable() const override;
    // Styles compare by value: two reads of the same style are equal, and so are styles whose
    // formats, names and parents are (wherever they were read from).
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    ::engine::Style m_style;
    std::shared_ptr<::engine::Style> m_held;
    StyleOrigin m_origin;
};

// Orvane.Tabrix.WorksheetCollection (an owned part of the workbook), a typed list of its sheets.
// Setting or inserting a Worksheet element is refused (System.NotSupportedException: sheets are
// made with add, insert and add_copy); removing one removes the sheet; reorder moves sheets.
class WorksheetCollectionObject : public EngineObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.WorksheetCollection";
    explicit WorksheetCollectionObject(WorkbookObject& root);
    ~WorksheetCollectionObject() override;

    const clr::Type* element_type() const override;
    size_t size() const override;
    clr::ObjectRef at(size_t index) const override;
    void set(size_t index, clr::ObjectRef item) override;
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    void clear() override;
    void reorder(const std::vector<size_t>& order) override;
};

// ---- receivers ----------------------------------------------------------------------------------

// The object behind an instance delegate's receiver, as T (declaring type T::kClrName), borrowed
// when the trampoline resolved it (model::receiver_as): System.NullReferenceException for a null
// handle, System.InvalidOperationException for a released one, System.InvalidCastException for an
// object of another type, System.NotSupportedException for an object that is not a T (one of the
// default model), then what check_usable() raises. receiver_as<T>(self, declaring) checks against
// another declaring type.
template <class T>
Receiver<T> receiver_as(void* self) {
    return model::receiver_as<T>(self, bound_type_of<T>());
}

// The engine object a class-typed argument holds, as T; null for a null handle when allowed
// (System.ArgumentNullException naming the parameter otherwise).
template <class T>
std::shared_ptr<T> argument_as(void* handle, const char* parameter, bool allow_null = false) {
    if (handle == nullptr) {
        if (allow_null)
            return nullptr;
        throw_argument_null(parameter);
    }
    return receiver_as<T>(handle);
}

// A new handle of an object (null for null).
// A 64-bit hash as the CLR's Int32 hash code: its halves folded.
inline int32_t clr_hash_fold(uint64_t h) { return static_cast<int32_t>(h ^ (h >> 32)); }

inline void* handle_of(const clr::ObjectRef& object) { return object ? clr::new_handle(object) : nullptr; }
inline void* handle_of(clr::ObjectRef&& object) { return object ? clr::new_handle(std::move(object)) : nullptr; }

// ---- values -------------------------------------------------------------------------------------

// Text in and out. text(): the UTF-8 of a str (System.ArgumentNullException naming the parameter
// for None); optional_text(): false for None. new_text(): a new Python str (null with the Python
// error pending).
std::string text(const StringArg* value, const char* parameter);
bool optional_text(const StringArg* value, std::string& out);
// The text of a str of one byte per character that is all ASCII, as its own bytes (which are its
// UTF-8): true; false for any other text.
bool ascii_text(const StringArg& value, std::string_view& out);
PyRef new_text(std::string_view utf8);
PyRef new_text_or_none(const std::string* utf8);  // None for null

// Cell values and the Object kind. An empty cell is null; Bool, Int (Int32, else Int64), Double and
// String box as themselves, DateTime as System.DateTime (unspecified kind) of the workbook's date
// system, an error value as its text ("#DIV/0!"). Into a cell: null, strings, booleans, every
// integer and floating kind, Decimal, DateTime and DateTimeOffset (its clock time), enumeration
// values (their number); anything else raises System.ArgumentException.
clr::ObjectRef to_object(const ::engine::CellValue& value, ::engine::DateSystem system);
::engine::CellValue from_object(const clr::ObjectRef& value, ::engine::DateSystem system);
// The value a boxed T holds (T{} for a box of another size).
template <class T>
T read_boxed(const clr::BoxedValue& boxed) {
    T value{};
    if (boxed.bytes().size() == sizeof(T))
        std::memcpy(&value, boxed.bytes().data(), sizeof(T));
    return value;
}
PyRef to_python(const ::engine::CellValue& value, ::engine::DateSystem system);
// An unsigned whole number as a cell holds it: an Int within Int64; past it
// System.ArgumentException naming the value (no double holds every such number).
::engine::CellValue cell_whole_number(uint64_t number);
// A double as a cell holds it (a negative zero is 0); NaN and the infinities raise
// System.ArgumentException naming the value.
::engine::CellValue cell_number(double number);
// Refuses a text longer than a file's cell holds (32,767 UTF-16 units) for the cell at (row,
// column), naming the cell and the length; other values pass.
void check_cell_text(const ::engine::Worksheet& sheet, int32_t row, int32_t column, const ::engine::CellValue& value);
void check_cell_text(const ::engine::Worksheet& sheet, int32_t row, int32_t column, std::string_view text);
// The same for a value to import at a place, and for values imported along a row from (row,
// column), or down a column when vertical; a place outside the sheet is left to the import, which
// refuses it.
void check_imported_text(const ::engine::Worksheet& sheet, int64_t row, int64_t column, const ::engine::CellValue& value);
void check_imported_texts(const ::engine::Worksheet& sheet, int64_t row, int64_t column, bool vertical,
                          const std::vector<::engine::CellValue>& values);
::engine::CellValue from_variant(const VariantArg* value, ::engine::DateSystem system);
// A System.TimeSpan as days (which a cell holds with an elapsed-time format); none for another value.
std::optional<double> duration_days(const clr::ObjectRef& value);

// Enumerations cross as int32: the value when it is a member of the bound enumeration (flag
// enumerations: a combination of members), System.ArgumentException naming the parameter otherwise.
int32_t enum_arg(int32_t value, const char* enum_full_name, const char* parameter);
bool is_enum_value(int32_t value, const char* enum_full_name);

// DateTime words: ticks in bits 0-61, the kind (0 unspecified, 1 UTC, 2 and 3 local) in bits 62-63.
inline int64_t ticks_of(int64_t word) { return word & 0x3FFFFFFFFFFFFFFF; }
inline int kind_of(int64_t word) { return static_cast<int>(static_cast<uint64_t>(word) >> 62); }
inline int64_t word_of(int64_t ticks, int kind = 0) {
    return static_cast<int64_t>((static_cast<uint64_t>(kind) << 62) | static_cast<uint64_t>(ticks));
}
// A serial of the date system from a word (its clock time; System.ArgumentOutOfRangeException
// outside the system), and the DateTime record of a serial (unspecified kind).
double serial_of(int64_t word, ::engine::DateSystem system);
// The serial of a DateTime put in a cell: ::engine::cell_serial_from_ticks (a time of day stays one).
double cell_serial_of(int64_t word, ::engine::DateSystem system);
void fill_datetime(DateTimeRecord* out, double serial, ::engine::DateSystem system);
inline void fill_datetime_word(DateTimeRecord* out, int64_t word) {
    out->word = word;
    out->offset = model::local_offset_ticks(word);
}

}  // namespace bridge
}  // namespace interop
