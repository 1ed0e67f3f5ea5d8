// The generated interop classes over the default object model, called as the module calls them:
// delegates bound through the runtime by class and method name, with their native signatures.
#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "clr_fixture.h"

namespace {

using interop::CollectionArg;
using interop::DateTimeRecord;
using interop::ObjectOutArg;
using interop::StringArg;
using interop::VariantArg;

struct TypeRow {
    const char* name;
    char kind;
    const char* base;
    const char* interop_class;
    const char* delegates;
};
const TypeRow kTypes[] = {
#define BOUND_TYPE(name, kind, base, cls, delegates) {name, kind, base, cls, delegates},
#include "interop_bindings.inc"
#undef BOUND_TYPE
};

struct EnumRow {
    const char* interop_class;
    const char* member;
    int32_t value;
};
const EnumRow kEnumMembers[] = {
#define ENUM_MEMBER(cls, member, value) {cls, member, value},
#include "interop_bindings.inc"
#undef ENUM_MEMBER
};

std::string interop_class(const std::string& type) {
    for (const TypeRow& row : kTypes)
        if (type == row.name)
            return row.interop_class;
    throw std::runtime_error("not a bound type: " + type);
}

template <class F>
F member(const std::string& type, const std::string& delegate) {
    return Clr::get().fn<F>(interop_class(type), delegate);
}

std::string type_name(void* handle) { return clr::target_of(handle)->type()->full_name(); }

// A handle released once when it goes out of scope.
class Owned {
public:
    explicit Owned(void* handle = nullptr) : m_handle(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (m_handle != nullptr)
            Clr::get().free(m_handle);
    }
    void* get() const { return m_handle; }
    clr::ObjectRef target() const { return clr::target_of(m_handle); }

private:
    void* m_handle;
};

// A new object of a constructible type, or the child reached from one through class-typed
// properties ("Orvane.Tabrix.Style", "Font").
void* reach(const std::string& type, std::initializer_list<const char*> path = {}) {
    std::string simple = type.substr(type.rfind('.') + 1);
    void* handle = member<void* (*)()>(type, "ctor_000_" + simple)();
    std::string current = type;
    for (const char* property : path) {
        void* child = member<void* (*)(void*)>(current, std::string("get_") + property)(handle);
        Clr::get().free(handle);
        handle = child;
        current = type_name(handle);
    }
    return handle;
}

StringArg text(const std::u16string& value) {
    return StringArg{static_cast<int32_t>(value.size()), 2, value.data()};
}
const StringArg kNoText{-1, 0, nullptr};

VariantArg clr_object(void* handle) { return VariantArg{0, 0, handle}; }

// A CLR object of a type of the test's own implementing the bound interface.
void* implementer_of(const char* interface_name) {
    const clr::Type* interface_type = clr::Type::find(interface_name);
    const clr::Type* type =
        clr::Type::define(std::string("Tests.") + interface_name, clr::TypeKind::Class, nullptr, {interface_type});
    return clr::new_handle(std::make_shared<clr::Object>(type));
}

// Every test leaves the live-handle count as it found it, and states the CLR exceptions it expects.
class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        Clr::get();
        m_handles = clr::live_handle_count();
        m_reports = fake::reported().count;
    }
    void TearDown() override {
        EXPECT_EQ(clr::live_handle_count(), m_handles) << "handles not released once";
        EXPECT_EQ(fake::reported().count, m_reports) << "unexpected CLR exception " << fake::reported().type << ": "
                                                     << fake::reported().message;
    }
    // The CLR exception reported last, as "type: message"; it must be a new one.
    std::string reported() {
        EXPECT_EQ(fake::reported().count, m_reports + 1) << "no CLR exception was reported";
        m_reports = fake::reported().count;
        return fake::reported().type + ": " + fake::reported().message;
    }

private:
    int64_t m_handles = 0;
    int m_reports = 0;
};

// ---- the type registry and the bindings ---------------------------------------------------------

TEST_F(Interop, EveryBoundTypeIsDefinedWithItsKindBaseAndKey) {
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.name);
        const clr::Type* type = clr::Type::find(row.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->is_interface(), row.kind == 'i');
        EXPECT_EQ(type->is_value_type(), row.kind == 'v' || row.kind == 'e');
        const clr::Type* base = row.base != nullptr ? clr::Type::find(row.base)
                                : row.kind == 'e'   ? clr::types::enum_type()
                                : row.kind == 'v'   ? clr::types::value_type()
                                : row.kind == 'i'   ? nullptr
                                                    : clr::types::object();
        EXPECT_EQ(type->base(), base);
        EXPECT_EQ(type->key(), clr::Type::key_of(row.name));
        EXPECT_EQ(clr::Type::find(type->key()), type);
    }
}

TEST_F(Interop, SequenceShapesAndContextGiveTheSystemInterfaces) {
    struct Case {
        const char* type;
        const clr::Type* interface_type;
        bool implements;
    } const cases[] = {
        {"Orvane.Tabrix.Workbook", clr::types::idisposable(), true},
        {"Orvane.Tabrix.Workbook", clr::types::ienumerable(), false},
        {"Orvane.Tabrix.WorksheetCollection", clr::types::ilist(), true},
        {"Orvane.Tabrix.WorksheetCollection", clr::types::icollection(), true},
        {"Orvane.Tabrix.WorksheetCollection", clr::types::ienumerable(), true},
        {"Orvane.Tabrix.Markup.SmartTagSetting", clr::types::ilist(), true},
        {"Orvane.Tabrix.DigitalSignatures.DigitalSignatureCollection", clr::types::ienumerable(), true},
        {"Orvane.Tabrix.DigitalSignatures.DigitalSignatureCollection", clr::types::ilist(), false},
        {"Orvane.Tabrix.Duvov", clr::types::ienumerable(), true},
        {"Orvane.Tabrix.Duvov", clr::types::idisposable(), true},
        {"Orvane.Tabrix.FormatConditionCollection", clr::types::ienumerable(), false},
        {"Orvane.Tabrix.JsonLoadOptions", clr::Type::find("Orvane.Tabrix.LoadOptions"), true},
        {"Orvane.Tabrix.LoadOptions", clr::Type::find("Orvane.Tabrix.JsonLoadOptions"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " to " + c.interface_type->full_name());
        EXPECT_EQ(clr::Type::find(c.type)->is_assignable_to(c.interface_type), c.implements);
    }
}

TEST_F(Interop, EveryDelegateOfEveryHostBinds) {
    size_t bound = 0;
    for (const TypeRow& row : kTypes) {
        std::istringstream names(row.delegates);
        std::string name;
        while (names >> name) {
            void* fn = nullptr;
            ASSERT_EQ(Clr::get().status(row.interop_class, name, &fn), 0) << row.interop_class << "::" << name;
            ASSERT_NE(fn, nullptr);
            ++bound;
        }
    }
    EXPECT_GT(bound, sizeof kTypes / sizeof kTypes[0] * 4);
}

TEST_F(Interop, UnknownClassesAndMethodsAreRefused) {
    EXPECT_EQ(Clr::get().status(interop_class("Orvane.Tabrix.Workbook"), "call_000_NoSuchMethod"), standin::kMissingMethod);
    EXPECT_EQ(Clr::get().status(interop_class("Orvane.Tabrix.Workbook"), "get_Worksheet"), standin::kMissingMethod);
    EXPECT_EQ(Clr::get().status("WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Workbook_00000000", "btp_TypeOf"), standin::kTypeLoad);
    EXPECT_EQ(Clr::get().status(Clr::kExchange, "FreeInstance"), 0);  // the hand-written classes are still there
}

TEST_F(Interop, EnumerationMembersReturnTheDescribedValues) {
    for (const EnumRow& row : kEnumMembers)
        EXPECT_EQ(Clr::get().fn<int32_t (*)()>(row.interop_class, row.member)(), row.value)
            << row.interop_class << "::" << row.member;
}

// ---- properties -------------------------------------------------------------------------------

template <class C>
void expect_scalar_kept(void* object, const std::string& type, const std::string& property, C value) {
    SCOPED_TRACE(type + "." + property);
    auto get = member<C (*)(void*)>(type, "get_" + property);
    auto set = member<void (*)(void*, C)>(type, "set_" + property);
    EXPECT_EQ(get(object), C{});
    set(object, value);
    EXPECT_EQ(get(object), value);
}

void* bound_object(const char* full_name);

TEST_F(Interop, ScalarPropertiesStartAtZeroAndKeepWhatIsSet) {
    Owned top10(reach("Orvane.Tabrix.Top10"));
    Owned font(reach("Orvane.Tabrix.Utility.JsonLayoutOptions", {"TitleStyle", "Font"}));  // default-model parents
    // Objects of the default model of types the engine backs.
    Owned load(bound_object("Orvane.Tabrix.LoadOptions"));
    Owned txt(bound_object("Orvane.Tabrix.TxtLoadOptions"));
    Owned find(bound_object("Orvane.Tabrix.FindOptions"));
    expect_scalar_kept<bool>(top10.get(), "Orvane.Tabrix.Top10", "IsPercent", true);
    expect_scalar_kept<int32_t>(top10.get(), "Orvane.Tabrix.Top10", "Rank", -7);
    expect_scalar_kept<int32_t>(font.get(), "Orvane.Tabrix.Font", "Charset", 0x7FFFFFFF);
    expect_scalar_kept<double>(font.get(), "Orvane.Tabrix.Font", "DoubleSize", 10.5);
    expect_scalar_kept<double>(load.get(), "Orvane.Tabrix.LoadOptions", "StandardFontSize", -1e300);
    expect_scalar_kept<uint16_t>(txt.get(), "Orvane.Tabrix.TxtLoadOptions", "Separator", u'\xe9');
    expect_scalar_kept<int32_t>(find.get(), "Orvane.Tabrix.FindOptions", "LookAtType", 3);  // an enumeration
    // Each object keeps its own values, and each property its own while another is read and written
    // between (the store finds the property it found last without a lookup).
    Owned other(reach("Orvane.Tabrix.Top10"));
    auto get_rank = member<int32_t (*)(void*)>("Orvane.Tabrix.Top10", "get_Rank");
    auto set_rank = member<void (*)(void*, int32_t)>("Orvane.Tabrix.Top10", "set_Rank");
    auto get_percent = member<bool (*)(void*)>("Orvane.Tabrix.Top10", "get_IsPercent");
    EXPECT_EQ(get_rank(other.get()), 0);
    set_rank(other.get(), 3);
    EXPECT_EQ(get_rank(top10.get()), -7);
    EXPECT_FALSE(get_percent(other.get()));
    set_rank(top10.get(), 5);
    EXPECT_EQ(get_rank(other.get()), 3);
    EXPECT_TRUE(get_percent(top10.get()));
    EXPECT_EQ(get_rank(top10.get()), 5);
}

TEST_F(Interop, StringBytesAndRecordPropertiesKeepWhatIsSet) {
    Owned style(reach("Orvane.Tabrix.Style"));
    auto get_name = member<interop::PyRef (*)(void*)>("Orvane.Tabrix.Style", "get_Name");
    auto set_name = member<void (*)(void*, const StringArg*)>("Orvane.Tabrix.Style", "set_Name");
    EXPECT_EQ(fake::as(get_name(style.get())), &fake::none());  // a null string reads as None
    std::u16string name = u"Heading \u20ac";
    StringArg arg = text(name);
    set_name(style.get(), &arg);
    EXPECT_EQ(fake::as(get_name(style.get()))->text, name);
    set_name(style.get(), &kNoText);
    EXPECT_EQ(fake::as(get_name(style.get())), &fake::none());

    Owned background(reach("Orvane.Tabrix.Ods.OdsPageBackground"));
    auto get_data = member<interop::PyRef (*)(void*)>("Orvane.Tabrix.Ods.OdsPageBackground", "get_GraphicData");
    auto set_data = member<void (*)(void*, const interop::BytesArg*)>("Orvane.Tabrix.Ods.OdsPageBackground", "set_GraphicData");
    EXPECT_EQ(fake::as(get_data(background.get())), &fake::none());
    const char bytes[] = {'\0', 'P', 'N', 'G'};
    interop::BytesArg data{1, 4, bytes};
    set_data(background.get(), &data);
    fake::Object* built = fake::as(get_data(background.get()));
    ASSERT_EQ(built->kind, fake::Object::Kind::Bytes);
    EXPECT_EQ(std::string(built->bytes.begin(), built->bytes.end()), std::string(bytes, 4));

    auto get_color = member<void (*)(void*, ShlColorObject*)>("Orvane.Tabrix.Style", "get_BackgroundColor");
    auto set_color = member<void (*)(void*, const ShlColorObject*)>("Orvane.Tabrix.Style", "set_BackgroundColor");
    ShlColorObject color{0xDEADBEEF, 0xDEADBEEF};  // the caller does not initialise a filled record
    get_color(style.get(), &color);
    EXPECT_EQ(color.argb, 0u);
    EXPECT_EQ(color.reserved, 0u);
    const ShlColorObject red{0xFFFF0000u, 0};
    set_color(style.get(), &red);
    get_color(style.get(), &color);
    EXPECT_EQ(color.argb, 0xFFFF0000u);

    Owned pdf(reach("Orvane.Tabrix.PdfSaveOptions"));
    auto get_time = member<void (*)(void*, DateTimeRecord*)>("Orvane.Tabrix.PdfSaveOptions", "get_CreatedTime");
    auto set_time = member<void (*)(void*, int64_t)>("Orvane.Tabrix.PdfSaveOptions", "set_CreatedTime");
    DateTimeRecord when{-1, -1};
    get_time(pdf.get(), &when);
    EXPECT_EQ(when.word, 0);
    EXPECT_EQ(when.offset, 0);
    const int64_t utc_noon = int64_t{638000000000000000} | (int64_t{1} << 62);
    set_time(pdf.get(), utc_noon);
    get_time(pdf.get(), &when);
    EXPECT_EQ(when.word, utc_noon);
    EXPECT_EQ(when.offset, 0);

    Owned line(reach("Orvane.Tabrix.Drawing.SignatureLine"));
    auto get_id = member<void (*)(void*, uint8_t*)>("Orvane.Tabrix.Drawing.SignatureLine", "get_Id");
    auto set_id = member<void (*)(void*, const uint8_t*)>("Orvane.Tabrix.Drawing.SignatureLine", "set_Id");
    uint8_t guid[16];
    std::memset(guid, 0xAB, sizeof guid);
    get_id(line.get(), guid);
    EXPECT_EQ(std::vector<uint8_t>(guid, guid + 16), std::vector<uint8_t>(16, 0));
    const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    set_id(line.get(), id);
    get_id(line.get(), guid);
    EXPECT_EQ(std::memcmp(guid, id, 16), 0);
}

TEST_F(Interop, ClassTypedPropertyIsAStableChildOwnedByItsObject) {
    std::weak_ptr<clr::Object> settings_object;
    {
        Owned workbook(reach("Orvane.Tabrix.Workbook"));
        auto get = member<void* (*)(void*)>("Orvane.Tabrix.Workbook", "get_Settings");
        int64_t before = clr::live_handle_count();
        Owned first(get(workbook.get()));
        Owned second(get(workbook.get()));
        EXPECT_EQ(clr::live_handle_count(), before + 2);  // a new handle on each read ...
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first.target(), second.target());  // ... of the same object
        EXPECT_EQ(type_name(first.get()), "Orvane.Tabrix.WorkbookSettings");
        VariantArg other = clr_object(second.get());
        EXPECT_TRUE(Clr::get().fn<bool (*)(void*, const VariantArg*)>(Clr::kObjects, "IsEqualsOfObj")(first.get(), &other));
        settings_object = first.target();
        // Another workbook has a child of its own.
        Owned workbook2(reach("Orvane.Tabrix.Workbook"));
        Owned third(get(workbook2.get()));
        EXPECT_NE(third.target(), first.target());
    }
    EXPECT_TRUE(settings_object.expired());  // released with the workbook and the last handle
}

TEST_F(Interop, WritableClassPropertyKeepsTheObjectSetAndChecksItsType) {
    Owned workbook(reach("Orvane.Tabrix.Workbook"));
    Owned find(bound_object("Orvane.Tabrix.FindOptions"));
    auto get = member<void* (*)(void*)>("Orvane.Tabrix.FindOptions", "get_Style");
    auto set = member<void (*)(void*, void*)>("Orvane.Tabrix.FindOptions", "set_Style");
    Owned style(reach("Orvane.Tabrix.Style"));
    set(find.get(), style.get());
    {
        Owned read(get(find.get()));
        EXPECT_EQ(read.target(), style.target());
    }
    set(find.get(), workbook.get());
    EXPECT_EQ(reported(),
              "System.InvalidCastException: Unable to cast object of type 'Orvane.Tabrix.Workbook' to type "
              "'Orvane.Tabrix.Style'.");
    set(find.get(), nullptr);
    EXPECT_EQ(get(find.get()), nullptr);
    // An abstract class-typed property has no object of its own.
    EXPECT_EQ(member<void* (*)(void*)>("Orvane.Tabrix.Workbook", "get_InterruptMonitor")(workbook.get()), nullptr);
}

TEST_F(Interop, InterfaceValueTypeAndUntypedPropertiesKeepWhatIsSet) {
    Owned options(reach("Orvane.Tabrix.LoadOptions"));
    auto get_callback = member<void (*)(void*, ObjectOutArg*)>("Orvane.Tabrix.LoadOptions", "get_WarningCallback");
    auto set_callback = member<void (*)(void*, const VariantArg*)>("Orvane.Tabrix.LoadOptions", "set_WarningCallback");
    ObjectOutArg out{reinterpret_cast<void*>(1), -1};
    get_callback(options.get(), &out);
    EXPECT_EQ(out.handle, nullptr);
    EXPECT_EQ(out.type_key, 0);
    Owned callback(implementer_of("Orvane.Tabrix.IWarningCallback"));
    VariantArg arg = clr_object(callback.get());
    set_callback(options.get(), &arg);
    get_callback(options.get(), &out);
    Owned read(out.handle);
    EXPECT_EQ(read.target(), callback.target());
    EXPECT_EQ(out.type_key, clr::Type::key_of("Tests.Orvane.Tabrix.IWarningCallback"));
    VariantArg not_a_callback = clr_object(options.get());
    set_callback(options.get(), &not_a_callback);
    EXPECT_EQ(reported(),
              "System.InvalidCastException: Unable to cast object of type 'Orvane.Tabrix.LoadOptions' to "
              "type 'Orvane.Tabrix.IWarningCallback'.");

    // The value type: a default value until set, then a copy of what was set on every read.
    Owned save(bound_object("Orvane.Tabrix.TxtSaveOptions"));
    auto get_area = member<void* (*)(void*)>("Orvane.Tabrix.TxtSaveOptions", "get_ExportArea");
    auto set_area = member<void (*)(void*, const VariantArg*)>("Orvane.Tabrix.TxtSaveOptions", "set_ExportArea");
    auto get_row = member<int32_t (*)(void*)>("Orvane.Tabrix.CellArea", "get_StartRow");
    auto set_row = member<void (*)(void*, int32_t)>("Orvane.Tabrix.CellArea", "set_StartRow");
    Owned initial(get_area(save.get()));
    EXPECT_EQ(type_name(initial.get()), "Orvane.Tabrix.CellArea");
    EXPECT_EQ(get_row(initial.get()), 0);
    Owned area(reach("Orvane.Tabrix.CellArea"));
    set_row(area.get(), 4);
    VariantArg boxed{1, 0, area.get()};
    set_area(save.get(), &boxed);
    set_row(area.get(), 9);  // the property kept a copy
    Owned first(get_area(save.get()));
    EXPECT_EQ(get_row(first.get()), 4);
    set_row(first.get(), 5);  // and hands out copies
    Owned second(get_area(save.get()));
    EXPECT_EQ(get_row(second.get()), 4);

    // An untyped kind keeps a Python object and hands it back as kind 2; it holds a reference.
    Owned provider(reach("Orvane.Tabrix.StreamProviderOptions"));
    auto get_stream = member<void (*)(void*, CollectionArg*)>("Orvane.Tabrix.StreamProviderOptions", "get_Stream");
    auto set_stream = member<void (*)(void*, const VariantArg*)>("Orvane.Tabrix.StreamProviderOptions", "set_Stream");
    fake::Object* file = fake::make(fake::Object::Kind::List);
    VariantArg python{2, 0, file};
    set_stream(provider.get(), &python);
    EXPECT_EQ(file->refs, 2);
    CollectionArg result{-1, -1, nullptr, -1};
    get_stream(provider.get(), &result);
    EXPECT_EQ(result.kind, 2);
    EXPECT_EQ(result.payload, file);
    VariantArg none{0, 0, nullptr};
    set_stream(provider.get(), &none);
    EXPECT_EQ(file->refs, 1);
    get_stream(provider.get(), &result);
    EXPECT_EQ(result.kind, 0);
    EXPECT_EQ(result.payload, nullptr);

    // Typed arrays: CLR arrays are kept; Python sequences need the typed array protocol.
    Owned xml(reach("Orvane.Tabrix.XmlSaveOptions"));
    auto set_indexes = member<void (*)(void*, const VariantArg*)>("Orvane.Tabrix.XmlSaveOptions", "set_SheetIndexes");
    EXPECT_EQ(member<void* (*)(void*)>("Orvane.Tabrix.XmlSaveOptions", "get_SheetIndexes")(xml.get()), nullptr);
    VariantArg list{2, 0, fake::make(fake::Object::Kind::List)};
    set_indexes(xml.get(), &list);
    EXPECT_EQ(reported().rfind("System.NotSupportedException: ", 0), 0u);
}

TEST_F(Interop, ObjectPropertyKeepsTheValueTheCallbacksRead) {
    Owned cell(reach("Orvane.Tabrix.Rendering.PdfBookmarkEntry", {"Destination"}));
    ASSERT_EQ(type_name(cell.get()), "Orvane.Tabrix.Cell");
    auto get = member<interop::PyRef (*)(void*)>("Orvane.Tabrix.Cell", "get_Value");
    auto set = member<void (*)(void*, const VariantArg*)>("Orvane.Tabrix.Cell", "set_Value");
    auto round_trip = [&](fake::Object* value) {
        VariantArg arg = fake::variant(value);
        set(cell.get(), &arg);
        return fake::as(get(cell.get()));
    };
    EXPECT_EQ(fake::as(get(cell.get())), &fake::none());
    EXPECT_EQ(round_trip(fake::str(u"total"))->text, u"total");
    EXPECT_EQ(round_trip(fake::integer(-5))->integer, -5);
    EXPECT_EQ(round_trip(fake::integer(int64_t{1} << 40))->integer, int64_t{1} << 40);
    fake::Object* real = fake::make(fake::Object::Kind::Float);
    real->real = 2.5;
    EXPECT_EQ(round_trip(real)->real, 2.5);
    fake::Object* flag = fake::make(fake::Object::Kind::Bool);
    flag->integer = 1;
    fake::Object* read_flag = round_trip(flag);
    EXPECT_EQ(read_flag->kind, fake::Object::Kind::Bool);
    EXPECT_EQ(read_flag->integer, 1);
    EXPECT_EQ(round_trip(&fake::none()), &fake::none());

    fake::Object* list = fake::make(fake::Object::Kind::List);
    list->items = {fake::integer(1), fake::str(u"a")};
    fake::Object* read_list = round_trip(list);
    ASSERT_EQ(read_list->kind, fake::Object::Kind::List);
    EXPECT_NE(read_list, list);  // the CLR side kept a copy
    ASSERT_EQ(read_list->items.size(), 2u);
    EXPECT_EQ(read_list->items[0]->integer, 1);
    EXPECT_EQ(read_list->items[1]->text, u"a");

    // A CLR object comes back through the write table's wrapper callback, as a new handle.
    Owned style(reach("Orvane.Tabrix.Style"));
    fake::Object wrapper;
    wrapper.kind = fake::Object::Kind::Wrapper;
    wrapper.handle = style.get();
    fake::Object* read = round_trip(&wrapper);
    ASSERT_EQ(read->kind, fake::Object::Kind::Wrapper);
    Owned read_handle(read->handle);
    EXPECT_EQ(read_handle.target(), style.target());
    EXPECT_EQ(read->type_key, clr::Type::key_of("Orvane.Tabrix.Style"));

    // A failing read callback: its Python error is collected and reported as a CLR exception, and
    // the value set before stays.
    fake::Object* huge = fake::integer(0);
    huge->fail_read = true;
    VariantArg arg = fake::variant(huge);
    set(cell.get(), &arg);
    EXPECT_EQ(reported(), "Orvane.Lynkfab.Interop.PythonException: OverflowError: too big");
    fake::Object* kept = fake::as(get(cell.get()));
    ASSERT_EQ(kept->kind, fake::Object::Kind::Wrapper);
    Owned kept_handle(kept->handle);
    EXPECT_EQ(kept_handle.target(), style.target());
}

TEST_F(Interop, StaticPropertiesKeepWhatIsSet) {
    const char* helper = "Orvane.Tabrix.TabrixHelper";
    member<void (*)(double)>(helper, "setsa_DPI")(120.0);
    EXPECT_EQ(member<double (*)()>(helper, "getsa_DPI")(), 120.0);
    member<void (*)(int32_t)>(helper, "setsa_SignificantDigits")(15);
    EXPECT_EQ(member<int32_t (*)()>(helper, "getsa_SignificantDigits")(), 15);
    member<void (*)(bool)>(helper, "setsa_IsCloudPlatform")(true);
    EXPECT_TRUE(member<bool (*)()>(helper, "getsa_IsCloudPlatform")());
    std::u16string path = u"/opt/fonts";
    StringArg arg = text(path);
    member<void (*)(const StringArg*)>(helper, "setsa_StartupPath")(&arg);
    EXPECT_EQ(fake::as(member<interop::PyRef (*)()>(helper, "getsa_StartupPath")())->text, path);

    auto get_factory = member<void* (*)()>(helper, "getsa_CustomImplementationFactory");
    Owned first(get_factory());
    Owned second(get_factory());
    EXPECT_EQ(first.target(), second.target());
    EXPECT_EQ(type_name(first.get()), "Orvane.Tabrix.CustomImplementationFactory");
    member<void (*)(void*)>(helper, "setsa_CustomImplementationFactory")(nullptr);
    EXPECT_EQ(get_factory(), nullptr);
}

// ---- methods, constructors and indexers ----------------------------------------------------------

TEST_F(Interop, MethodsReturnTheirKindsDefault) {
    const std::string wb = "Orvane.Tabrix.Workbook";
    Owned workbook(reach(wb));
    std::u16string x = u"x";
    StringArg s = text(x);
    EXPECT_FALSE(member<bool (*)(void*)>(wb, "call_000_HasExernalLinks")(workbook.get()));
    EXPECT_EQ(member<int32_t (*)(void*, const StringArg*, const StringArg*)>(wb, "call_000_Replace")(workbook.get(), &s, &s), 0);
    EXPECT_EQ(member<void* (*)(void*)>(wb, "call_000_GetDigitalSignature")(workbook.get()), nullptr);
    // The engine's workbook has fonts and a palette, and refuses what it has no model of.
    Owned plain(bound_object(wb.c_str()));
    EXPECT_EQ(member<void* (*)(void*)>(wb, "call_000_GetFonts")(plain.get()), nullptr);
    member<void (*)(void*, const StringArg*, const StringArg*)>(wb, "call_000_ExportXml")(plain.get(), &s, &s);
    ShlColorObject color{1, 1};
    const ShlColorObject raw{0xFF00FF00u, 0};
    member<void (*)(void*, const ShlColorObject*, ShlColorObject*)>(wb, "call_000_GetMatchingColor")(plain.get(), &raw, &color);
    EXPECT_EQ(color.argb, 0u);

    const char* helper = "Orvane.Tabrix.TabrixHelper";
    EXPECT_EQ(fake::as(member<interop::PyRef (*)()>(helper, "call_000_GetVersion")()), &fake::none());
    DateTimeRecord when{7, 7};
    member<void (*)(double, bool, DateTimeRecord*)>(helper, "call_000_GetDateTimeFromDouble")(1.5, false, &when);
    EXPECT_EQ(when.word, 0);
    EXPECT_EQ(when.offset, 0);
    // Ref parameters hand their input values back.
    int32_t row = -1, column = -1;
    member<void (*)(const StringArg*, int32_t, int32_t*, int32_t, int32_t*)>(helper, "call_000_CellNameToIndex")(&s, 3, &row, 4, &column);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 4);

    // The value type: a new default value.
    Owned area(member<void* (*)(int32_t, int32_t, int32_t, int32_t)>("Orvane.Tabrix.CellArea", "call_000_CreateCellArea")(1, 2, 3, 4));
    EXPECT_EQ(type_name(area.get()), "Orvane.Tabrix.CellArea");

    // An interface result fills its record; an Object result is built as None.
    Owned factory(member<void* (*)(void*)>(wb, "get_TabrixDataTableFactory")(workbook.get()));
    VariantArg nothing{0, 0, nullptr};
    ObjectOutArg table{reinterpret_cast<void*>(1), 1};
    member<void (*)(void*, const VariantArg*, const VariantArg*, ObjectOutArg*)>(
        "Orvane.Tabrix.TabrixDataTableFactory", "call_000_GetInstance")(factory.get(), &nothing, &nothing, &table);
    EXPECT_EQ(table.handle, nullptr);
    EXPECT_EQ(table.type_key, 0);
    Owned sheets(member<void* (*)(void*)>(wb, "get_Worksheets")(plain.get()));
    EXPECT_EQ(fake::as(member<interop::PyRef (*)(void*, int32_t, const StringArg*)>(
                  "Orvane.Tabrix.WorksheetCollection", "call_001_RegisterAddInFunction")(sheets.get(), 1, &s)),
              &fake::none());
}

TEST_F(Interop, MembersCheckTheirReceiver) {
    const std::string wb = "Orvane.Tabrix.Workbook";
    auto remove_macro = member<void (*)(void*)>(wb, "call_000_RemoveMacro");
    auto file_format = member<int32_t (*)(void*)>(wb, "get_FileFormat");
    Owned style(reach("Orvane.Tabrix.Style"));
    remove_macro(style.get());
    EXPECT_EQ(reported(),
              "System.InvalidCastException: Unable to cast object of type 'Orvane.Tabrix.Style' to type "
              "'Orvane.Tabrix.Workbook'.");
    remove_macro(nullptr);
    EXPECT_EQ(reported().rfind("System.NullReferenceException: ", 0), 0u);
    void* released = reach(wb);
    Clr::get().free(released);
    EXPECT_EQ(file_format(released), 0);
    EXPECT_EQ(reported(), "System.InvalidOperationException: Handle is not initialized.");
    remove_macro(released);
    EXPECT_EQ(reported(), "System.InvalidOperationException: Handle is not initialized.");
    Owned plain(implementer_of("Orvane.Tabrix.ITabrixDataTable"));
    member<int32_t (*)(void*)>("Orvane.Tabrix.ITabrixDataTable", "get_Count")(plain.get());
    EXPECT_EQ(reported(),
              "System.NotSupportedException: The object of type 'Tests.Orvane.Tabrix.ITabrixDataTable' "
              "keeps no property values.");

    // Members declared on a base class work on an object of a derived class.
    Owned json(reach("Orvane.Tabrix.JsonLoadOptions"));
    member<void (*)(void*, int32_t)>("Orvane.Tabrix.LoadOptions", "call_000_SetPaperSize")(json.get(), 9);
    member<void (*)(void*, double)>("Orvane.Tabrix.LoadOptions", "set_StandardFontSize")(json.get(), 11.0);
    EXPECT_EQ(member<double (*)(void*)>("Orvane.Tabrix.LoadOptions", "get_StandardFontSize")(json.get()), 11.0);
}

TEST_F(Interop, ConstructorsMakeNewObjectsOfTheirType) {
    auto make = member<void* (*)(const StringArg*)>("Orvane.Tabrix.FileFontSource", "ctor_000_FileFontSource");
    std::u16string file = u"font.ttf";
    StringArg arg = text(file);
    Owned first(make(&arg));
    Owned second(make(&arg));
    EXPECT_NE(first.target(), second.target());
    EXPECT_EQ(type_name(first.get()), "Orvane.Tabrix.FileFontSource");
}

TEST_F(Interop, DefaultIndexerIsEmpty) {
    Owned cells(reach("Orvane.Tabrix.Rendering.PdfBookmarkEntry", {"Destination", "Worksheet", "Duvov"}));
    ASSERT_EQ(type_name(cells.get()), "Orvane.Tabrix.Duvov");
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(member<int32_t (*)(void*, int32_t, void**)>("Orvane.Tabrix.Duvov", "btp_SqGetItem")(cells.get(), 0, &out), 2);
    EXPECT_EQ(member<int32_t (*)(void*, int32_t, void**)>("Orvane.Tabrix.Duvov", "btp_SqGetItem")(cells.get(), -1, &out), 2);
}

// ---- casts ----------------------------------------------------------------------------------------

// Any bound class, through the test interface (CheckBox has no public constructor).
void* bound_object(const char* full_name) {
    static auto make = reinterpret_cast<void* (*)(const char*)>(dlsym(RTLD_DEFAULT, "tabrix_test_new_bound_object"));
    if (make == nullptr)
        throw std::runtime_error("the test interface is not loaded");
    return make(full_name);
}

TEST_F(Interop, ClassCastsFollowTheBaseChain) {
    Owned base(reach("Orvane.Tabrix.LoadOptions"));
    Owned derived(reach("Orvane.Tabrix.JsonLoadOptions"));
    Owned unrelated(reach("Orvane.Tabrix.Style"));
    Owned shape(bound_object("Orvane.Tabrix.Drawing.Shape"));
    Owned check_box(bound_object("Orvane.Tabrix.Drawing.CheckBox"));
    struct Case {
        const char* target;
        void* object;
        bool castable;
    } const cases[] = {
        {"Orvane.Tabrix.LoadOptions", base.get(), true},
        {"Orvane.Tabrix.LoadOptions", derived.get(), true},
        {"Orvane.Tabrix.JsonLoadOptions", base.get(), false},
        {"Orvane.Tabrix.JsonLoadOptions", derived.get(), true},
        {"Orvane.Tabrix.LoadOptions", unrelated.get(), false},
        {"Orvane.Tabrix.Drawing.Shape", check_box.get(), true},
        {"Orvane.Tabrix.Drawing.CheckBox", shape.get(), false},
        {"Orvane.Tabrix.Drawing.CheckBox", check_box.get(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " from " + type_name(c.object));
        auto cast_to = member<int32_t (*)(const VariantArg*, void**)>(c.target, "btp_CastTo");
        auto cast_as = member<int32_t (*)(void*, void**)>(c.target, "btp_CastAs");
        auto assignable = member<int32_t (*)(void*)>(c.target, "btp_IsAssignable");
        auto reinterpret = member<int32_t (*)(void*, void**)>(c.target, "btp_ReInterpretObj");
        VariantArg value = clr_object(c.object);
        void* out = nullptr;
        EXPECT_EQ(cast_to(&value, &out), c.castable ? 1 : 0);
        Owned to(out);
        out = nullptr;
        EXPECT_EQ(cast_as(c.object, &out), c.castable ? 1 : 0);
        Owned as(out);
        EXPECT_EQ(assignable(c.object) != 0, c.castable);
        out = nullptr;
        EXPECT_EQ(reinterpret(c.object, &out), c.castable ? 1 : 0);
        Owned re(out);
        if (c.castable) {
            EXPECT_EQ(to.target(), clr::target_of(c.object));  // new handles of the same object
            EXPECT_EQ(as.target(), clr::target_of(c.object));
            EXPECT_EQ(re.target(), clr::target_of(c.object));
        } else {
            EXPECT_EQ(reported().rfind("System.InvalidCastException: Unable to cast object of type '", 0), 0u);
        }
    }
    // Null casts to a null reference; it is not assignable.
    VariantArg null_value{0, 0, nullptr};
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(member<int32_t (*)(const VariantArg*, void**)>("Orvane.Tabrix.LoadOptions", "btp_CastTo")(&null_value, &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(member<int32_t (*)(void*)>("Orvane.Tabrix.LoadOptions", "btp_IsAssignable")(nullptr), 0);
    EXPECT_EQ(bound_object("Orvane.Tabrix.IWarningCallback"), nullptr);
    EXPECT_EQ(reported(), "System.ArgumentException: 'Orvane.Tabrix.IWarningCallback' is not a bound class or value type.");
}

TEST_F(Interop, InterfaceCastsFollowTheImplementedInterfaces) {
    const char* iface = "Orvane.Tabrix.IWarningCallback";
    Owned callback(implementer_of(iface));
    Owned other(reach("Orvane.Tabrix.Style"));
    auto cast_to = member<int32_t (*)(const VariantArg*, void**)>(iface, "btp_CastTo");
    auto cast_as = member<int32_t (*)(const VariantArg*, void**)>(iface, "btp_CastAs");
    auto assignable = member<int32_t (*)(const VariantArg*)>(iface, "btp_IsAssignable");
    VariantArg yes = clr_object(callback.get()), no = clr_object(other.get());
    EXPECT_NE(assignable(&yes), 0);
    EXPECT_EQ(assignable(&no), 0);
    void* out = nullptr;
    EXPECT_EQ(cast_as(&yes, &out), 1);
    Owned as(out);
    EXPECT_EQ(as.target(), callback.target());
    EXPECT_EQ(cast_to(&no, &out), 0);
    EXPECT_EQ(Clr::get().status(interop_class(iface), "btp_ReInterpretObj"), standin::kMissingMethod);
    // Context types are IDisposable: the object service disposes them.
    Owned workbook(reach("Orvane.Tabrix.Workbook"));
    Clr::get().fn<void (*)(void*)>(Clr::kObjects, "Dispose")(workbook.get());
    EXPECT_TRUE(workbook.target()->is_disposed());
}

TEST_F(Interop, TypeOfGivesTheTypeObjectOfTheBoundType) {
    for (const char* type : {"Orvane.Tabrix.Workbook", "Orvane.Tabrix.IWarningCallback", "Orvane.Tabrix.CellArea",
                             "Orvane.Tabrix.SaveFormat"}) {
        void* out = nullptr;
        EXPECT_EQ(member<int32_t (*)(void**)>(type, "btp_TypeOf")(&out), 1);
        Owned handle(out);
        auto object = std::dynamic_pointer_cast<clr::TypeObject>(handle.target());
        ASSERT_TRUE(object) << type;
        EXPECT_EQ(object->target()->full_name(), type);
    }
}

TEST_F(Interop, ValueTypeCastsHandOutCopies) {
    const char* type = "Orvane.Tabrix.CellArea";
    Owned area(reach(type));
    member<void (*)(void*, int32_t)>(type, "set_EndColumn")(area.get(), 6);
    VariantArg value{1, 0, area.get()};
    void* out = nullptr;
    EXPECT_EQ(member<int32_t (*)(const VariantArg*, void**)>(type, "btp_CastAs")(&value, &out), 1);
    Owned copy(out);
    EXPECT_NE(copy.target(), area.target());
    EXPECT_TRUE(copy.target()->equals(*area.target()));  // equal values
    member<void (*)(void*, int32_t)>(type, "set_EndColumn")(copy.get(), 7);
    EXPECT_FALSE(copy.target()->equals(*area.target()));
    VariantArg null_value{0, 0, nullptr};
    EXPECT_EQ(member<int32_t (*)(const VariantArg*, void**)>(type, "btp_CastTo")(&null_value, &out), 0);
    Owned style(reach("Orvane.Tabrix.Style"));
    VariantArg not_an_area = clr_object(style.get());
    EXPECT_EQ(member<int32_t (*)(const VariantArg*)>(type, "btp_IsAssignable")(&not_an_area), 0);
    EXPECT_NE(member<int32_t (*)(const VariantArg*)>(type, "btp_IsAssignable")(&value), 0);
}

TEST_F(Interop, EnumerationBuiltinsBoxCastAndNameTheirValues) {
    const std::string options = "Orvane.Tabrix.AccessCacheOptions";
    auto as_uni_enum = member<int32_t (*)(int32_t, void**)>(options, "btp_AsUniEnum");
    auto cast_to = member<int32_t (*)(const VariantArg*, int32_t*)>(options, "btp_CastTo");
    auto cast_as = member<int32_t (*)(void*, int32_t*)>(options, "btp_CastAs");
    auto assignable = member<int32_t (*)(void*)>(options, "btp_IsAssignable");
    auto reinterpret = member<int32_t (*)(void*, int32_t*)>(options, "btp_ReInterpretObj");
    auto to_string = Clr::get().fn<int32_t (*)(void*, interop::PyRef*)>(Clr::kObjects, "ToStringOfObj");
    struct Case {
        int32_t value;
        const char16_t* name;
    } const cases[] = {{1, u"PositionAndSize"}, {255, u"All"}, {3, u"PositionAndSize, DuvovData"}, {256, u"256"}};
    for (const Case& c : cases) {
        void* handle = nullptr;
        ASSERT_EQ(as_uni_enum(c.value, &handle), 1);
        Owned boxed(handle);
        EXPECT_EQ(type_name(boxed.get()), options);
        interop::PyRef text = nullptr;
        ASSERT_EQ(to_string(boxed.get(), &text), 1);
        EXPECT_EQ(fake::as(text)->text, c.name);
        int32_t value = -1;
        VariantArg arg = clr_object(boxed.get());
        EXPECT_EQ(cast_to(&arg, &value), 1);
        EXPECT_EQ(value, c.value);
        value = -1;
        EXPECT_EQ(cast_as(boxed.get(), &value), 1);
        EXPECT_EQ(value, c.value);
        EXPECT_NE(assignable(boxed.get()), 0);
    }
    // A boxed Int32 unboxes by an explicit cast only; another enumeration's value does not cast.
    Owned number(clr::new_handle(clr::box_int32(4)));
    VariantArg number_arg = clr_object(number.get());
    int32_t value = 0;
    EXPECT_EQ(cast_to(&number_arg, &value), 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(cast_as(number.get(), &value), 0);
    EXPECT_EQ(assignable(number.get()), 0);
    void* other = nullptr;
    ASSERT_EQ(member<int32_t (*)(int32_t, void**)>("Orvane.Tabrix.SaveFormat", "btp_AsUniEnum")(1, &other), 1);
    Owned other_value(other);
    EXPECT_EQ(cast_as(other, &value), 0);
    EXPECT_EQ(reinterpret(other, &value), 0);
    EXPECT_EQ(reported(),
              "System.InvalidCastException: Unable to cast object of type 'Orvane.Tabrix.SaveFormat' to "
              "type 'Orvane.Tabrix.AccessCacheOptions'.");
    void* type = nullptr;
    EXPECT_EQ(member<int32_t (*)(int32_t, void**)>(options, "btp_GetType")(1, &type), 1);
    Owned type_handle(type);
    EXPECT_EQ(std::dynamic_pointer_cast<clr::TypeObject>(type_handle.target())->target()->full_name(), options);
}

TEST_F(Interop, HandlesAreReleasedOnceThroughFreeInstance) {
    int64_t before = clr::live_handle_count();
    void* workbook = reach("Orvane.Tabrix.Workbook");
    void* settings = member<void* (*)(void*)>("Orvane.Tabrix.Workbook", "get_Settings")(workbook);
    EXPECT_EQ(clr::live_handle_count(), before + 2);
    Clr::get().free(workbook);
    Clr::get().free(settings);
    EXPECT_EQ(clr::live_handle_count(), before);
    Clr::get().free(settings);
    EXPECT_EQ(reported(), "System.InvalidOperationException: Handle is not initialized.");
}

}  // namespace
