// The document properties of a workbook over the engine's DocumentProperties: the built-in
// collection's texts and times, and the custom collection (a typed list of DocumentProperty).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/ascii.h"
#include "engine/number_format.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::CustomProperty;
using ::engine::DocumentProperties;

// The shift between a DateTime word's ticks and seconds counted from 1970: subtracted on the way
// into the engine, added on the way out.
constexpr int64_t kEpochTicks = ::engine::kUnixEpochTicks;
using ::engine::kTicksPerSecond;
using ::engine::local_offset_seconds;

// A DateTime word as seconds since 1970 UTC: a UTC word as it is, a local one less its offset, an
// unspecified one as UTC or local time as `unspecified_is_utc` says.
int64_t utc_seconds_of(int64_t word, bool unspecified_is_utc) {
    // The engine keeps whole seconds, so the division drops the fraction: a time after 1970 that
    // ends in 10.7 seconds is stored with 10.
    int64_t seconds = (ticks_of(word) - kEpochTicks) / kTicksPerSecond;
    const int kind = kind_of(word);
    // Kind 1 is a UTC word and 0 an unspecified one. With local time two hours ahead of UTC, 12:00
    // marked as UTC stays 12:00, while 12:00 unspecified becomes 10:00, unless the caller says
    // that unspecified means UTC.
    if (kind == 1 || (kind == 0 && unspecified_is_utc))
        return seconds;
    return seconds - local_offset_seconds(seconds);
}

// Writes a stored time into the caller's record, the way back from utc_seconds_of. With utc false
// the local offset is added and the word gets kind 0; with utc true the seconds go out unshifted
// as kind 1.
void fill_time(DateTimeRecord* out, const ::engine::PropertyTime& time, bool utc) {
    if (out == nullptr)
        clr::throw_null_reference();
    // A time that is not held gives an all-zero record rather than an error, so a getter on an
    // unset time still answers.
    if (!time) {
        *out = DateTimeRecord{0, 0};
        return;
    }
    const int64_t seconds = utc ? *time : *time + local_offset_seconds(*time);
    fill_datetime_word(out, word_of(seconds * kTicksPerSecond + kEpochTicks, utc ? 1 : 0));
}

// ---- built-in properties --------------------------------------------------------------------

struct BuiltInEntry;

// The built-in collection, also a typed list of its properties as DocumentProperty elements (the
// entries of kBuiltIns below, a time only while one is held), which cannot be set, added or removed.
class BuiltInPropertiesObject : public EngineObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Properties.BuiltInDocumentPropertyCollection";
    explicit BuiltInPropertiesObject(WorkbookObject& root)
        : EngineObject(bridge::bound_type_of<BuiltInPropertiesObject>(), root, true) {}

    const clr::Type* element_type() const override;
    // Counted anew on each call, so the size grows by one when a time gets its first value.
    size_t size() const override { return present().size(); }
    clr::ObjectRef at(size_t index) const override;
    // The changing operations of a list all refuse. A value is changed through its property object
    // or through the collection's own setters.
    void set(size_t, clr::ObjectRef) override { refuse(); }
    void insert(size_t, clr::ObjectRef) override { refuse(); }
    void remove_at(size_t) override { refuse(); }
    void reorder(const std::vector<size_t>&) override { refuse(); }

private:
    std::vector<const BuiltInEntry*> present() const;
    [[noreturn]] static void refuse() {
        throw_not_supported("The built-in document properties cannot be set, added, removed or moved.");
    }
};

// The getter of a collection P of the workbook's properties (one owned part per workbook) on a
// receiver of type Owner: the workbook, or its worksheet collection.
template <class P, class Owner>
void* properties_get(void* self) {
    return call<void*>(nullptr, [&] {
        WorkbookObject& wb = receiver_as<Owner>(self)->root();
        // The key holds the collection's type but not the Owner, so the workbook and its worksheet
        // collection lead to the same part of the same root.
        return handle_of(wb.part<P>(PartKey(nullptr, bound_type_of<P>(), 0), [&] { return new P(wb); }));
    });
}

// Gives a reference into the workbook's own properties, so the setter templates below write
// straight into the model and the getters read its present state.
DocumentProperties& properties_of(void* self) { return receiver_as<BuiltInPropertiesObject>(self)->book().properties(); }

template <std::string DocumentProperties::*Field>
PyRef text_get(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(properties_of(self).*Field); });
}

template <std::string DocumentProperties::*Field>
void text_set(void* self, const StringArg* value) {
    call_void([&] {
        std::string text;
        optional_text(value, text);
        properties_of(self).*Field = text;
    });
}

template <::engine::PropertyTime DocumentProperties::*Field, bool Utc>
void time_get(void* self, DateTimeRecord* out) {
    // Utc serves twice in this pair: here it picks the clock of the record, in time_set it says
    // how to read a word of no stated kind. Both forms of a time, such as CreatedTime and
    // CreatedUniversalTime, share one field.
    call_void([&] { fill_time(out, properties_of(self).*Field, Utc); });
}

template <::engine::PropertyTime DocumentProperties::*Field, bool Utc>
void time_set(void* self, int64_t word) {
    // A word that states its kind is read by that kind in both forms, so a UTC word given to
    // CreatedTime is stored unshifted.
    call_void([&] { properties_of(self).*Field = utc_seconds_of(word, Utc); });
}

template <class T, T DocumentProperties::*Field>
T value_get(void* self) {
    return call<T>(T(), [&] { return properties_of(self).*Field; });
}

// Counts are not negative, and the minutes of editing (the one double) fit what the extended
// properties part holds.
template <class T, T DocumentProperties::*Field>
void value_set(void* self, T value) {
    call_void([&] {
        // Each T compiles its own branch: the editing time for double, a count for integers, and
        // no test at all for bool.
        if constexpr (std::is_same<T, double>::value) {
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too; the infinities fall outside it.
            if (!(value >= 0 && value <= 2147483647.0))
                throw_out_of_range("value", "The total editing time is 0 or more minutes, not " + ::engine::number_as_given(value) + ".");
            // Tested after the range, so the value is finite here: 90 passes, and 90.5 is refused
            // rather than rounded.
            if (value != std::floor(value))
                throw_argument("The total editing time is kept in whole minutes, as files hold it, not " +
                               ::engine::number_as_given(value) + ".");
        } else if constexpr (!std::is_same<T, bool>::value) {
            if (value < 0)
                throw_out_of_range("value", "A document's count is 0 or more, not " + std::to_string(value) + ".");
            // The extended properties part holds no count of bytes.
            if (Field == &DocumentProperties::bytes && value != 0)
                throw_argument("BuiltInDocumentPropertyCollection.Bytes: a file holds no count of bytes; only 0 is kept, not " +
                               std::to_string(value) + ".");
        }
        // Reached only when no test above has thrown, so a refused value leaves the old one in
        // place.
        properties_of(self).*Field = value;
    });
}

// The built-in properties the engine keeps, each once, in the order of the collection's list:
// TEXT(name, field), NUMBER(name, type, field), TIME(name, name of its UTC form, field).
// clang-format off
#define TABRIX_BUILT_IN_PROPERTIES(TEXT, NUMBER, TIME)                                          \
    TEXT(Title, title) TEXT(Subject, subject) TEXT(Author, author) TEXT(Keywords, keywords)     \
    TEXT(Comments, comments) TEXT(Template, template_name) TEXT(LastSavedBy, last_saved_by)     \
    TEXT(RevisionNumber, revision) TEXT(NameOfApplication, application)                         \
    TIME(LastPrinted, LastPrintedUniversalTime, last_printed)                                   \
    TIME(CreatedTime, CreatedUniversalTime, created)                                            \
    TIME(LastSavedTime, LastSavedUniversalTime, modified)                                       \
    NUMBER(TotalEditingTime, double, total_editing_time) NUMBER(Pages, int32_t, pages)          \
    NUMBER(Words, int32_t, words) NUMBER(Characters, int32_t, characters)                       \
    TEXT(Category, category) TEXT(Manager, manager) TEXT(Company, company)                      \
    NUMBER(Bytes, int32_t, bytes) NUMBER(Lines, int32_t, lines)                                 \
    NUMBER(Paragraphs, int32_t, paragraphs) NUMBER(CharactersWithSpaces, int32_t, characters_with_spaces) \
    TEXT(HyperlinkBase, hyperlink_base) TEXT(Version, app_version)                              \
    TEXT(DocumentVersion, document_version) TEXT(Language, language)                            \
    TEXT(ContentType, content_type) TEXT(ContentStatus, status)                                 \
    NUMBER(ScaleCrop, bool, scale_crop) NUMBER(LinksUpToDate, bool, links_up_to_date)

// Each of these helpers turns one row of the list into table entries and ends in a comma, so that
// rows can stand side by side. The row's name is pasted into the method names, so it must match
// them exactly.
#define TABRIX_TEXT_PROPERTY(clr, field) \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::get_##clr, text_get<&DocumentProperties::field>), \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::set_##clr, text_set<&DocumentProperties::field>),
// The parentheses around the template are needed: the comma between its arguments would otherwise
// split the macro's argument in two.
#define TABRIX_VALUE_PROPERTY(clr, type, field) \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::get_##clr, (value_get<type, &DocumentProperties::field>)), \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::set_##clr, (value_set<type, &DocumentProperties::field>)),
// Four entries for one field: the pair under the plain name works in local time, the pair under
// the second name in UTC.
#define TABRIX_TIME_PROPERTY(clr, utc_clr, field) \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::get_##clr, (time_get<&DocumentProperties::field, false>)), \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::set_##clr, (time_set<&DocumentProperties::field, false>)), \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::get_##utc_clr, (time_get<&DocumentProperties::field, true>)), \
    ENGINE_METHOD(api::BuiltInDocumentPropertyCollection::set_##utc_clr, (time_set<&DocumentProperties::field, true>)),

// The same list is expanded again into kBuiltIns, so a property added to it gets its methods and
// its place among the elements together.
const EngineClass<api::BuiltInDocumentPropertyCollection::type> kBuiltInProperties = {
    TABRIX_BUILT_IN_PROPERTIES(TABRIX_TEXT_PROPERTY, TABRIX_VALUE_PROPERTY, TABRIX_TIME_PROPERTY)
};
// clang-format on

#undef TABRIX_VALUE_PROPERTY
#undef TABRIX_TEXT_PROPERTY
#undef TABRIX_TIME_PROPERTY

// ---- custom properties ----------------------------------------------------------------------

// A built-in property as a list element: its name (the collection's property of that name) and its
// value as a custom property of its kind holds it.
struct BuiltInEntry {
    const char* name;
    // Function pointers to static members of the entry templates below let one array hold
    // properties of different field types. The getter leaves the name empty; PropertyObject::value
    // fills it in.
    CustomProperty (*get)(const DocumentProperties&);
    // Throws through wrong_kind before it writes, so a value of the wrong kind changes nothing.
    void (*set)(DocumentProperties&, const CustomProperty&);
    // present() reads it to leave out a time that is not held; a property with null here is always
    // listed.
    const ::engine::PropertyTime* (*time)(const DocumentProperties&);  // a time's field (null for the others)
};

// `holds`: what the property holds ("text", "a number", ...).
[[noreturn]] void wrong_kind(const char* holds) {
    throw_argument(std::string("The built-in document property holds ") + holds + ", not this value. (Parameter 'value')");
}

template <std::string DocumentProperties::*Field>
struct TextEntry {
    static CustomProperty get(const DocumentProperties& d) {
        // No kind is set, because a CustomProperty starts out as a text; the string case of
        // property_of_object relies on the same.
        CustomProperty p;
        p.text = d.*Field;
        return p;
    }
    static void set(DocumentProperties& d, const CustomProperty& p) {
        // Numbers are not turned into text: 5 assigned to Title is refused, "5" is taken.
        if (p.kind != CustomProperty::Kind::Text)
            wrong_kind("text");
        d.*Field = p.text;
    }
};

// Carries a typed field to and from the two number members of CustomProperty: real for a double,
// number for an integer or a logical value, which is 0 or 1 there.
template <class T, T DocumentProperties::*Field>
struct NumberEntry {
    static constexpr CustomProperty::Kind kind() {
        if (std::is_same<T, bool>::value)
            return CustomProperty::Kind::Bool;
        return std::is_same<T, double>::value ? CustomProperty::Kind::Double : CustomProperty::Kind::Int;
    }
    static constexpr CustomProperty::Kind kKind = kind();
    static CustomProperty get(const DocumentProperties& d) {
        CustomProperty p;
        p.kind = kKind;
        if (kKind == CustomProperty::Kind::Double)
            p.real = static_cast<double>(d.*Field);
        else
            p.number = static_cast<int64_t>(d.*Field);
        return p;
    }
    static void set(DocumentProperties& d, const CustomProperty& p) {
        // A whole number is accepted for the double field, as in 90 for TotalEditingTime, but not
        // the other way round: 5.0 for Pages is a Double and is refused.
        if (p.kind != kKind && !(kKind == CustomProperty::Kind::Double && p.kind == CustomProperty::Kind::Int))
            wrong_kind("a number of its range");
        // The cast there and back finds values the field cannot hold: 3000000000 comes back from
        // int32_t as -1294967296, which differs. A number marked is_unsigned is past int64_t and
        // stored as a negative bit pattern, so it is refused without looking at the cast.
        if (kKind != CustomProperty::Kind::Double && (p.is_unsigned || p.number != static_cast<int64_t>(static_cast<T>(p.number))))
            wrong_kind("a number of its range");
        // numeric() serves the double field because the value may have come as Double or as Int.
        d.*Field = kKind == CustomProperty::Kind::Double ? static_cast<T>(p.numeric()) : static_cast<T>(p.number);
    }
};

template <::engine::PropertyTime DocumentProperties::*Field>
struct TimeEntry {
    static CustomProperty get(const DocumentProperties& d) {
        CustomProperty p;
        p.kind = CustomProperty::Kind::Time;
        // A time that is not held reads as 0, which is 1970; present() leaves such a property out
        // when it makes the list.
        p.number = (d.*Field).value_or(0);
        return p;
    }
    static void set(DocumentProperties& d, const CustomProperty& p) {
        if (p.kind != CustomProperty::Kind::Time)
            wrong_kind("a time");
        // The number is already in UTC seconds, since time_property was given it that way, so it
        // is stored without a shift.
        d.*Field = p.number;
    }
    // Returns the field's address and not its value, so present() can ask whether anything is
    // held.
    static const ::engine::PropertyTime* time(const DocumentProperties& d) { return &(d.*Field); }
};

// clang-format off
#define TABRIX_TEXT_ENTRY(clr, field) \
    {#clr, TextEntry<&DocumentProperties::field>::get, TextEntry<&DocumentProperties::field>::set, nullptr},
#define TABRIX_NUMBER_ENTRY(clr, type, field) \
    {#clr, NumberEntry<type, &DocumentProperties::field>::get, NumberEntry<type, &DocumentProperties::field>::set, nullptr},
// Only the plain name enters the list and utc_clr goes unused, so a time is one element although
// it has two pairs of methods.
#define TABRIX_TIME_ENTRY(clr, utc_clr, field) \
    {#clr, TimeEntry<&DocumentProperties::field>::get, TimeEntry<&DocumentProperties::field>::set, \
     TimeEntry<&DocumentProperties::field>::time},

// The rows of the macro fix the order here. The positions callers see come from present(), which
// can be shorter.
const BuiltInEntry kBuiltIns[] = {TABRIX_BUILT_IN_PROPERTIES(TABRIX_TEXT_ENTRY, TABRIX_NUMBER_ENTRY, TABRIX_TIME_ENTRY)};
// clang-format on

#undef TABRIX_TEXT_ENTRY
#undef TABRIX_NUMBER_ENTRY
#undef TABRIX_TIME_ENTRY
#undef TABRIX_BUILT_IN_PROPERTIES

// Names compare as the workbook's properties do, ignoring case.
bool same_name(const std::string& a, const std::string& b) { return ::engine::ascii_equal_ignoring_case(a, b); }

// One document property: a custom one, found by its name in the workbook's properties on every
// use, or a built-in one. Two objects of one property are equal.
class PropertyObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Properties.DocumentProperty";
    // A null built_in means a custom property. The place is only a hint from code that has just
    // found the property; SIZE_MAX stands for no hint, as it fails the size test in place() and
    // leads to a lookup by name.
    PropertyObject(WorkbookObject& root, std::string name, const BuiltInEntry* built_in = nullptr, size_t place = SIZE_MAX)
        : EngineObject(bridge::bound_type_of<PropertyObject>(), root_ref(root)), m_name(std::move(name)), m_built_in(built_in), m_place(place) {}
    const std::string& name() const { return m_name; }
    // The value (and kind) the property holds.
    CustomProperty value() const {
        if (m_built_in != nullptr) {
            // Made afresh from the field on each call. The name is filled in because the
            // conversion errors further down quote it.
            CustomProperty p = m_built_in->get(book().properties());
            p.name = m_name;
            return p;
        }
        // Returned by value, so the caller has a copy that later changes to the list do not touch.
        return book().properties().custom[place()];
    }
    void assign(const CustomProperty& value) const {
        // Both ways write into the workbook and not into this object, so another object of the
        // same property gives the new value at its next read.
        if (m_built_in != nullptr)
            m_built_in->set(book().properties(), value);
        else
            book().properties().custom.replace(place(), value);
    }
    bool equals(const clr::Object& other) const override {
        auto that = dynamic_cast<const PropertyObject*>(&other);
        // m_place plays no part, because it is a cached position that can differ between two
        // objects of one property. m_built_in does, so a custom property named Title does not
        // equal the built-in Title.
        return that != nullptr && &that->root() == &root() && that->m_built_in == m_built_in &&
               same_name(that->m_name, m_name);
    }
    int32_t hash_code() const override {
        // Built from the same three things that equals compares, with the letters lowered first:
        // "Client" and "CLIENT" are equal and so must hash alike.
        size_t h = std::hash<const void*>()(&root()) ^ std::hash<const void*>()(m_built_in);
        for (char c : m_name)
            h = h * 31u + static_cast<size_t>(static_cast<unsigned char>(::engine::ascii_lower(c)));
        return clr_hash_fold(h);
    }

private:
    // The place of the property of the name: where it was last found while it is still there (a
    // walk over the list finds each at once), else looked up.
    size_t place() const {
        const ::engine::CustomProperties& all = book().properties().custom;
        // The hint is believed only if the name there still matches. After the first of A and B is
        // removed, B's object may hold place 1 in a list of size 1, so the lookup runs and finds B
        // at 0.
        if (m_place < all.size() && same_name(all[m_place].name, m_name))
            return m_place;
        const long found = all.find(m_name);
        // The name is the identity: the object fails once no property bears it, and works on the
        // new one if a property is added under that name again.
        if (found < 0)
            throw_invalid_operation("The document property \"" + m_name + "\" was removed.");
        m_place = static_cast<size_t>(found);
        return m_place;
    }
    static std::shared_ptr<WorkbookObject> root_ref(WorkbookObject& root) { return root.shared_root(); }
    std::string m_name;
    const BuiltInEntry* m_built_in;
    // Mutable because place() is called from const methods and stores what it found for the next
    // use.
    mutable size_t m_place = SIZE_MAX;
};

const clr::Type* BuiltInPropertiesObject::element_type() const { return bound_type_of<PropertyObject>(); }

std::vector<const BuiltInEntry*> BuiltInPropertiesObject::present() const {
    const DocumentProperties& d = book().properties();
    std::vector<const BuiltInEntry*> out;
    // The null test must come first, as time is called right after it. CreatedTime is at position
    // 10 while LastPrinted is held and at 9 while it is not, so a position can shift when a time
    // is first set.
    for (const BuiltInEntry& e : kBuiltIns)
        if (e.time == nullptr || e.time(d)->has_value())
            out.push_back(&e);
    return out;
}

clr::ObjectRef BuiltInPropertiesObject::at(size_t index) const {
    // The checked at() throws past the end. The pointer stays good after the temporary vector is
    // gone, because it points into the static kBuiltIns.
    const BuiltInEntry* e = present().at(index);
    return std::make_shared<PropertyObject>(root(), e->name, e);
}

// A live view that keeps no list of its own and goes to the workbook's properties on each call.
// Elements are made on demand and carry a name and a place, not a value. New properties come in
// through add, since set and insert refuse.
class CustomPropertiesObject : public EngineObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Properties.CustomDocumentPropertyCollection";
    explicit CustomPropertiesObject(WorkbookObject& root)
        : EngineObject(bridge::bound_type_of<CustomPropertiesObject>(), root, true) {}

    ::engine::CustomProperties& items() const { return book().properties().custom; }
    const clr::Type* element_type() const override { return bound_type_of<PropertyObject>(); }
    size_t size() const override { return items().size(); }
    clr::ObjectRef at(size_t index) const override {
        return std::make_shared<PropertyObject>(root(), items().at(index).name, nullptr, index);
    }
    void set(size_t, clr::ObjectRef) override {
        throw_not_supported("Document properties cannot be set in the collection; use add.");
    }
    void insert(size_t, clr::ObjectRef) override {
        throw_not_supported("Document properties cannot be inserted as objects; use add.");
    }
    // Objects already handed out keep their name, so after a removal or a reordering place() finds
    // them again or reports that they are gone.
    void remove_at(size_t index) override { items().erase(index); }
    void reorder(const std::vector<size_t>& order) override { items().reorder(order); }

    // Adds a property, or gives an existing one of the name its new value.
    void* add(const StringArg* name_arg, CustomProperty value) {
        std::string name = text(name_arg, "name");
        if (name.empty())
            throw_argument("The name of a document property cannot be empty. (Parameter 'name')");
        // The name goes onto the value only here, so the functions that build values for add leave
        // it out.
        value.name = name;
        // The returned place serves as the new object's hint, and the object's name is read back
        // from the list, so it carries the spelling stored there.
        const size_t place = items().put(std::move(value));
        return handle_of(std::make_shared<PropertyObject>(root(), items()[place].name, nullptr, place));
    }
};

// IndexOf(name) of both collections: the position of the property of that name (ignoring case),
// -1 when there is none.
int32_t properties_index_of_name(void* self, const StringArg* name) {
    return call<int32_t>(-1, [&] {
        // Bound on the base type of both collections, so the receiver may be either; TypedList is
        // the interface the two classes share for the walk below.
        static const model::TypeIndex declaring = type_index("Orvane.Tabrix.Properties.DocumentPropertyCollection");
        auto object = receiver_as<clr::Object>(self, declaring);
        auto list = dynamic_cast<TypedList*>(object.get());
        std::string wanted;
        if (list == nullptr || !optional_text(name, wanted))
            return -1;
        // The custom list is searched directly. Built-in positions depend on which times are held,
        // so those are found by walking the list as a caller sees it.
        if (auto custom = dynamic_cast<CustomPropertiesObject*>(list))
            return static_cast<int32_t>(custom->items().find(wanted));
        for (size_t i = 0; i < list->size(); ++i) {
            auto property = std::dynamic_pointer_cast<PropertyObject>(list->at(i));
            if (property && same_name(property->name(), wanted))
                return static_cast<int32_t>(i);
        }
        return -1;
    });
}

const EngineClass<api::DocumentPropertyCollection::type> kPropertyCollection = {
    ENGINE_ANY(api::DocumentPropertyCollection::call_000_IndexOf, properties_index_of_name),
};

CustomProperty of_kind(CustomProperty::Kind kind) {
    CustomProperty p;
    p.kind = kind;
    return p;
}

// ---- a custom property's values: made here for add and for .value alike --------------------

CustomProperty whole_property(int64_t number, bool is_unsigned = false) {
    CustomProperty p = of_kind(CustomProperty::Kind::Int);
    p.number = number;
    // The mark is set only when the bits need it. The unsigned value 18446744073709551615 arrives
    // as -1 and is marked; 5 arrives as 5 and becomes an ordinary whole number, so equal numbers
    // are stored alike.
    p.is_unsigned = is_unsigned && number < 0;
    return p;
}

// A number is finite: NaN and the infinities are refused.
CustomProperty number_property(double value) {
    // Both add_double and property_of_object bring their doubles through here, so the two refuse
    // the same values.
    if (!std::isfinite(value))
        throw_argument("A document property holds a finite number, not " + ::engine::number_as_given(value) +
                       ". (Parameter 'value')");
    CustomProperty p = of_kind(CustomProperty::Kind::Double);
    p.real = value;
    return p;
}

// A time as seconds since 1970 UTC.
CustomProperty time_property(int64_t utc_seconds) {
    CustomProperty p = of_kind(CustomProperty::Kind::Time);
    p.number = utc_seconds;
    return p;
}

// The property a value assigned to .value makes: a text, a logical value, a whole number of any
// width with every digit, a finite number, a time (a DateTime as add takes it; a DateTimeOffset at
// its offset, within 14 hours of UTC).
CustomProperty property_of_object(const clr::ObjectRef& object) {
    namespace sys = model::system;
    // These boxed types are taken by their exact type before from_object sees them, so the 64 bits
    // of an integer and the DateTime word with its kind are read directly and not by way of a cell
    // value.
    if (auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(object)) {
        const clr::Type* type = object->type();
        if (type == sys::uint64_type())
            return whole_property(read_boxed<int64_t>(*boxed), true);
        if (type == clr::types::int64())
            return whole_property(read_boxed<int64_t>(*boxed));
        if (type == clr::types::double_type())
            return number_property(read_boxed<double>(*boxed));
        if (type == sys::single_type())
            return number_property(read_boxed<float>(*boxed));
        // With false, a time of no stated kind counts as local, just as in add_time.
        if (type == sys::datetime_type())
            return time_property(utc_seconds_of(read_boxed<int64_t>(*boxed), false));
        if (type == sys::datetime_offset_type()) {
            // {clock ticks, offset ticks}
            int64_t record[2] = {0, 0};
            if (boxed->bytes().size() == sizeof record)
                std::memcpy(record, boxed->bytes().data(), sizeof record);
            constexpr int64_t kMaxOffset = ::engine::kMaxZoneOffsetSeconds * kTicksPerSecond;
            // Compared in ticks, so an offset only a little past 14:00 is caught although the
            // message gives whole minutes.
            if (record[1] < -kMaxOffset || record[1] > kMaxOffset)
                throw_argument("A document property's time is within 14:00 of UTC, not at an offset of " +
                               std::to_string(record[1] / kTicksPerSecond / 60) + " minutes. (Parameter 'value')");
            // The record holds clock time, so the offset comes off to reach UTC: 12:00 at +02:00
            // is stored as 10:00.
            return time_property((ticks_of(record[0]) - record[1] - kEpochTicks) / kTicksPerSecond);
        }
    }
    // What has not returned above, boxed or not, is sorted by the type of the cell value it
    // converts to.
    const ::engine::CellValue v = from_object(object, ::engine::DateSystem::D1900);
    switch (v.type()) {
    case ::engine::CellType::String: {
        CustomProperty p;
        p.text = v.as_string();
        return p;
    }
    case ::engine::CellType::Bool: {
        CustomProperty p = of_kind(CustomProperty::Kind::Bool);
        p.number = v.as_bool();
        return p;
    }
    case ::engine::CellType::Int: return whole_property(v.as_int());
    case ::engine::CellType::Double: return number_property(v.as_double());
    case ::engine::CellType::DateTime: break;  // a DateTimeOffset's, above
    // An empty value lands here too, so a property cannot be emptied by assigning None.
    default:
        throw_argument("A document property holds text, a number, a logical value or a time, not " +
                       std::string(v.is_empty() ? "None" : "an error value") + ". (Parameter 'value')");
    }
    return {};
}

void* add_text(void* self, const StringArg* name, const StringArg* value) {
    return call<void*>(nullptr, [&] {
        CustomProperty p;
        optional_text(value, p.text);
        return receiver_as<CustomPropertiesObject>(self)->add(name, p);
    });
}

void* add_int(void* self, const StringArg* name, int32_t value) {
    return call<void*>(nullptr, [&] { return receiver_as<CustomPropertiesObject>(self)->add(name, whole_property(value)); });
}

void* add_time(void* self, const StringArg* name, int64_t word) {
    return call<void*>(nullptr, [&] {
        return receiver_as<CustomPropertiesObject>(self)->add(name, time_property(utc_seconds_of(word, false)));
    });
}

void* add_bool(void* self, const StringArg* name, bool value) {
    return call<void*>(nullptr, [&] {
        CustomProperty p = of_kind(CustomProperty::Kind::Bool);
        p.number = value ? 1 : 0;
        return receiver_as<CustomPropertiesObject>(self)->add(name, p);
    });
}

// A float comes here, and so does a whole number past Int32's range (the Int32 overload refused
// it), which stays a whole number while 64 bits hold it: a whole float past Int32's range is taken
// as one too, since the two arrive alike.
void* add_double(void* self, const StringArg* name, double value) {
    return call<void*>(nullptr, [&] {
        // Made first for its check: NaN and the infinities throw here, before the range tests and
        // casts below.
        CustomProperty p = number_property(value);
        const bool past_int32 = value < -2147483648.0 || value > 2147483647.0;
        // 3000000000.0 becomes a whole number, while 5.0, 3000000000.5 and 1e20 stay doubles. The
        // upper bounds are exclusive because the largest 64-bit integers have no exact double, but
        // the powers of two just above them do. From 9223372036854775808.0 up the value goes
        // through uint64_t, as a direct cast to int64_t would be undefined; that number ends as
        // the lowest int64_t, marked unsigned.
        if (past_int32 && value == std::trunc(value) && value >= -9223372036854775808.0 && value < 18446744073709551616.0)
            p = value < 9223372036854775808.0 ? whole_property(static_cast<int64_t>(value))
                                              : whole_property(static_cast<int64_t>(static_cast<uint64_t>(value)), true);
        return receiver_as<CustomPropertiesObject>(self)->add(name, p);
    });
}

const EngineClass<api::CustomDocumentPropertyCollection::type> kCustomProperties = {
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_000_Add, add_text),
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_001_Add, add_int),
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_002_Add, add_time),
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_003_Add, add_bool),
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_004_Add, add_double),
};

const EngineClass<api::Workbook::type> kWorkbookProperties = {
    ENGINE_METHOD(api::Workbook::get_BuiltInDocumentProperties, (properties_get<BuiltInPropertiesObject, WorkbookObject>)),
    ENGINE_METHOD(api::Workbook::get_CustomDocumentProperties, (properties_get<CustomPropertiesObject, WorkbookObject>)),
};

// Binds the same template as the workbook's table; only the type the receiver is read as differs.
const EngineClass<api::WorksheetCollection::type> kWorksheetsProperties = {
    ENGINE_METHOD(api::WorksheetCollection::get_BuiltInDocumentProperties,
                  (properties_get<BuiltInPropertiesObject, WorksheetCollectionObject>)),
    ENGINE_METHOD(api::WorksheetCollection::get_CustomDocumentProperties,
                  (properties_get<CustomPropertiesObject, WorksheetCollectionObject>)),
};

// ---- one property ---------------------------------------------------------------------------

CustomProperty property_of(void* self) { return receiver_as<PropertyObject>(self)->value(); }

PyRef property_get_name(void* self) {
    // name() gives the object's own copy without a look at the list, so this getter does not
    // depend on the property still being there, as the value does.
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<PropertyObject>(self)->name()); });
}

PyRef property_get_value(void* self) {
    return call<PyRef>(nullptr, [&] {
        const CustomProperty p = property_of(self);
        // Undoes the marking of whole_property: a stored -1 goes back to 18446744073709551615 and
        // is boxed as unsigned. Without this step it would be passed on as a negative number.
        if (p.kind == CustomProperty::Kind::Int && p.is_unsigned) {
            const uint64_t number = static_cast<uint64_t>(p.number);
            return model::to_python(model::box_value(model::system::uint64_type(), &number, sizeof number));
        }
        // Doubles and times leave before the cell conversion at the end, which serves the kinds
        // left: text, logical values and signed whole numbers.
        if (p.kind == CustomProperty::Kind::Double)
            return model::python_double(p.real);  // -0.0 too
        // A time is the local clock's, of any day (before the first of a date system too).
        if (p.kind == CustomProperty::Kind::Time)
            return model::python_datetime(word_of((p.number + local_offset_seconds(p.number)) * kTicksPerSecond + kEpochTicks));
        return to_python(::engine::property_cell_value(p), ::engine::DateSystem::D1900);
    });
}

void property_set_value(void* self, const VariantArg* value) {
    call_void([&] {
        auto property = receiver_as<PropertyObject>(self);
        // Read before the conversion, so a custom property that was removed fails here. The name
        // and link_source are needed below because the converted value carries neither.
        const CustomProperty p = property->value();
        // A value that cannot be converted throws before assign, which leaves the property as it
        // was.
        CustomProperty next = property_of_object(model::from_variant(value));
        next.name = p.name;
        // Keeps a linked property linked: the new value stands until update_linked_property_value
        // next refreshes it from the workbook.
        next.link_source = p.link_source;
        property->assign(next);
    });
}

int32_t property_get_type(void* self) {
    // 4 is both the answer for a text and the fallback of a failed call. Assigning a value can
    // change the type of a custom property, while a built-in one keeps its own, since its setter
    // refuses or converts other kinds.
    return call<int32_t>(4, [&] {
        switch (property_of(self).kind) {
        case CustomProperty::Kind::Bool: return 0;
        case CustomProperty::Kind::Time: return 1;
        case CustomProperty::Kind::Double: return 2;
        case CustomProperty::Kind::Int: return 3;
        case CustomProperty::Kind::Text: break;
        }
        return 4;
    });
}

// The value as another kind; System.InvalidCastException when it is not one.
double number_of(const CustomProperty& p, const char* to) {
    // A logical value counts as a number, but a text does not, not even "12", and neither does a
    // time.
    switch (p.kind) {
    case CustomProperty::Kind::Int:
    case CustomProperty::Kind::Bool:
    case CustomProperty::Kind::Double: return p.numeric();
    default: break;
    }
    throw clr::Exception("System.InvalidCastException",
                         "The document property \"" + p.name + "\" holds no number to give as " + to + ".");
}

// Truncated toward zero; System.OverflowException outside Int32.
int32_t property_to_int(void* self) {
    return call<int32_t>(0, [&] {
        const CustomProperty p = property_of(self);
        // A double can round a whole number beyond 2^53, but such a number is outside Int32 in any
        // case; the error message takes its digits from whole_text instead.
        const double number = number_of(p, "Int32");
        // The limits lie one past Int32 on each side because the cut toward zero comes after:
        // 2147483647.9 gives 2147483647 and -2147483648.5 gives -2147483648, while 2147483648
        // throws. Negating the range also sends NaN to the error.
        if (!(number > -2147483649.0 && number < 2147483648.0))
            throw clr::Exception("System.OverflowException", "The document property \"" + p.name + "\" holds " +
                                                                 (p.kind == CustomProperty::Kind::Int ? p.whole_text() : ::engine::number_as_given(number)) +
                                                                 ", which is outside Int32.");
        return static_cast<int32_t>(number);
    });
}

double property_to_double(void* self) {
    return call<double>(0, [&] { return number_of(property_of(self), "Double"); });
}

bool property_to_bool(void* self) {
    // Any number but zero is true, 0.5 included; a text or a time throws in number_of.
    return call<bool>(false, [&] { return number_of(property_of(self), "Boolean") != 0; });
}

void property_to_datetime(void* self, DateTimeRecord* out) {
    call_void([&] {
        const CustomProperty p = property_of(self);
        if (p.kind != CustomProperty::Kind::Time)
            throw clr::Exception("System.InvalidCastException",
                                 "The document property \"" + p.name + "\" holds no time.");
        // The number converts to a PropertyTime that holds a value, so the empty branch of
        // fill_time is not taken. With false the result is local time, like the one .value gives.
        fill_time(out, p.number, false);
    });
}

// ---- properties linked to content ----------------------------------------------------------

void* add_link_to_content(void* self, const StringArg* name, const StringArg* source) {
    return call<void*>(nullptr, [&] {
        auto properties = receiver_as<CustomPropertiesObject>(self);
        CustomProperty linked;
        linked.link_source = text(source, "source");
        // The value is fetched before add runs, so if that throws the list is unchanged. The name
        // is checked only afterwards, inside add, and a property that already has it is given the
        // linked value.
        return properties->add(name, ::engine::refreshed_property(properties->book(), linked));
    });
}

void update_linked_property_value(void* self) {
    call_void([&] {
        auto properties = receiver_as<CustomPropertiesObject>(self);
        ::engine::CustomProperties& all = properties->items();
        // Goes from the workbook to the properties. Each linked entry is replaced at its own index
        // and unlinked ones are passed over. If a refresh throws part-way, the entries before it
        // keep their new values.
        for (size_t i = 0; i < all.size(); ++i)
            if (!all[i].link_source.empty())
                all.replace(i, ::engine::refreshed_property(properties->book(), all[i]));
    });
}

// The linked cells take the values of their properties.
void update_linked_range(void* self) {
    call_void([&] {
        auto properties = receiver_as<CustomPropertiesObject>(self);
        // The list is only read here. After a value is assigned to a linked property, this is the
        // call that carries it into the cells, whereas update_linked_property_value would
        // overwrite it with theirs.
        for (const CustomProperty& p : properties->items())
            if (!p.link_source.empty())
                ::engine::put_linked_value(properties->book(), p);
    });
}

bool property_get_is_linked(void* self) {
    // A source text that is not empty is the only mark of a link. The built-in getters set none,
    // so those properties report false.
    return call<bool>(false, [&] { return !property_of(self).link_source.empty(); });
}

// Source: the defined name a linked property takes its value from; None for any other.
PyRef property_get_source(void* self) {
    return call<PyRef>(nullptr, [&] {
        const CustomProperty p = property_of(self);
        // The pointer leads into the local copy p, so the text has to be made before the lambda
        // returns, as it is here.
        return new_text_or_none(p.link_source.empty() ? nullptr : &p.link_source);
    });
}

const EngineClass<api::CustomDocumentPropertyCollection::type> kLinkedProperties = {
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_000_AddLinkToContent, add_link_to_content),
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_000_UpdateLinkedPropertyValue, update_linked_property_value),
    ENGINE_METHOD(api::CustomDocumentPropertyCollection::call_000_UpdateLinkedRange, update_linked_range),
};

// Serves built-in and custom properties alike, since the elements of both collections are
// PropertyObjects.
const EngineClass<api::DocumentProperty::type> kDocumentProperty = {
    ENGINE_METHOD(api::DocumentProperty::get_IsLinkedToContent, property_get_is_linked),
    ENGINE_METHOD(api::DocumentProperty::get_Source, property_get_source),
    ENGINE_METHOD(api::DocumentProperty::get_Name, property_get_name),
    ENGINE_METHOD(api::DocumentProperty::get_Value, property_get_value),
    ENGINE_METHOD(api::DocumentProperty::set_Value, property_set_value),
    ENGINE_METHOD(api::DocumentProperty::get_Type, property_get_type),
    ENGINE_METHOD(api::DocumentProperty::call_000_ToInt, property_to_int),
    ENGINE_METHOD(api::DocumentProperty::call_000_ToDouble, property_to_double),
    ENGINE_METHOD(api::DocumentProperty::call_000_ToDateTime, property_to_datetime),
    ENGINE_METHOD(api::DocumentProperty::call_000_ToBool, property_to_bool),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
