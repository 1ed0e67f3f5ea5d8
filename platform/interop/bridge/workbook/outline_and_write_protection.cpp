// Orvane.Tabrix.Outline (a sheet's outline: where the summaries of its groups lie, an owned part of
// the sheet) and Orvane.Tabrix.WriteProtection (the workbook's settings.write_protection, an owned
// part of the workbook): both over what the engine keeps and files hold (outlinePr, fileSharing).
// The write protection's password is a digest read from a file: it is checked, never shown.
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

// Holds no outline state of its own. It is bound to one sheet, and outline_flag and
// set_outline_flag go through sheet() to the engine worksheet on each call, so a flag changed
// elsewhere on that sheet shows here at the next read.
class OutlineObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Outline";
    OutlineObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<OutlineObject>(), root, true, std::move(sheet)) {}
};

// Belongs to the workbook and not to a sheet, so it derives from EngineObject and needs nothing
// but the root. The values stay in the engine's FileSharing record, which sharing_of looks up
// again for each call.
class WriteProtectionObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.WriteProtection";
    explicit WriteProtectionObject(WorkbookObject& root)
        : EngineObject(bridge::bound_type_of<WriteProtectionObject>(), root, true) {}
};

// The receiver is the worksheet, not the outline. The root is asked for the part under a key, and
// the lambda is the recipe for making one.
void* outline_get(void* self) {
    return call<void*>(nullptr, [&] {
        WorksheetObject& ws = *receiver_as<WorksheetObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws.sheet_ref();
        // The sheet's address serves only as a key, which keeps the outlines of two sheets apart.
        // The new object is handed the shared_ptr, so it shares ownership of the engine sheet.
        return handle_of(ws.root().part<OutlineObject>(PartKey(sheet.get(), bound_type_of<OutlineObject>(), 0),
                                                       [&] { return new OutlineObject(ws.root(), sheet); }));
    });
}

// The engine getter is a template argument and not a run-time one, so that each instantiation is a
// plain function with just the self parameter, as the method table needs.
template <bool (::engine::Worksheet::*Get)() const>
bool outline_flag(void* self) {
    // The fallback is true here, unlike the false of the other flags in these bindings.
    return call<bool>(true, [&] { return (receiver_as<OutlineObject>(self)->sheet().*Get)(); });
}
// Counterpart of outline_flag. The value goes straight to the engine's setter, with nothing cached
// on this side to refresh.
template <void (::engine::Worksheet::*Set)(bool)>
void set_outline_flag(void* self, bool value) {
    call_void([&] { (receiver_as<OutlineObject>(self)->sheet().*Set)(value); });
}

// Here self is a WorkbookSettings object. It is checked by its CLR type and handled as a plain
// EngineObject, because its root is all that is needed from it.
void* write_protection_get(void* self) {
    static const clr::Type* const settings = bound_type("Orvane.Tabrix.WorkbookSettings");
    return call<void*>(nullptr, [&] {
        auto owner = receiver_as<EngineObject>(self, settings);
        WorkbookObject& root = owner->root();
        // The key has no sheet in it: one workbook has one write protection, so the type alone
        // tells this part from the root's others.
        return handle_of(root.part<WriteProtectionObject>(PartKey(nullptr, bound_type_of<WriteProtectionObject>(), 0),
                                                          [&] { return new WriteProtectionObject(root); }));
    });
}

::engine::FileSharing& sharing_of(void* self) { return receiver_as<WriteProtectionObject>(self)->book().file_sharing(); }

// An empty name and no name are the same to the engine record, and both read as None.
PyRef author_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& name = sharing_of(self).user_name;
        return name.empty() ? py_none() : new_text(name);
    });
}
// The text is converted into a local first, so an argument that fails to convert leaves the old
// author in place. None leaves the local empty and so clears the author.
void author_set(void* self, const StringArg* value) {
    call_void([&] {
        std::string name;
        optional_text(value, name);
        sharing_of(self).user_name = std::move(name);
    });
}
bool read_only_get(void* self) {
    return call<bool>(false, [&] { return sharing_of(self).read_only_recommended; });
}
// Changes the recommendation alone; the author and the password in the same record are left as
// they are.
void read_only_set(void* self, bool value) {
    call_void([&] { sharing_of(self).read_only_recommended = value; });
}
// Judged by the password alone: a workbook that merely recommends read-only, or merely names an
// author, gives false.
bool protected_get(void* self) {
    return call<bool>(false, [&] { return sharing_of(self).password.is_set(); });
}
// Whether the password is the one whose digest the file holds (false without one).
bool validate_password(void* self, const StringArg* password) {
    // The text goes to verify as it was given, and nothing but the yes or no comes back to the
    // caller.
    return call<bool>(false, [&] {
        std::string text;
        optional_text(password, text);
        return sharing_of(self).password.verify(text);
    });
}

// clang-format off
const EngineClass<api::Worksheet::type> kWorksheetOutline = {
    ENGINE_METHOD(api::Worksheet::get_Outline, outline_get),
};
// The getter and the setter of a flag must name the same engine pair. Both flags have the same
// signatures, so a mixed-up pair would still compile.
const EngineClass<api::Outline::type> kOutline = {
    ENGINE_METHOD(api::Outline::get_SummaryRowBelow, outline_flag<&::engine::Worksheet::summary_row_below>),
    ENGINE_METHOD(api::Outline::set_SummaryRowBelow, set_outline_flag<&::engine::Worksheet::set_summary_row_below>),
    ENGINE_METHOD(api::Outline::get_SummaryColumnRight, outline_flag<&::engine::Worksheet::summary_column_right>),
    ENGINE_METHOD(api::Outline::set_SummaryColumnRight, set_outline_flag<&::engine::Worksheet::set_summary_column_right>),
};
const EngineClass<api::WorkbookSettings::type> kSettingsWriteProtection = {
    ENGINE_METHOD(api::WorkbookSettings::get_WriteProtection, write_protection_get),
};
// IsWriteProtected has a getter alone, because it is worked out from the password and is not a
// stored flag.
const EngineClass<api::WriteProtection::type> kWriteProtection = {
    ENGINE_METHOD(api::WriteProtection::get_Author, author_get),
    ENGINE_METHOD(api::WriteProtection::set_Author, author_set),
    ENGINE_METHOD(api::WriteProtection::get_RecommendReadOnly, read_only_get),
    ENGINE_METHOD(api::WriteProtection::set_RecommendReadOnly, read_only_set),
    ENGINE_METHOD(api::WriteProtection::get_IsWriteProtected, protected_get),
    ENGINE_METHOD(api::WriteProtection::call_000_ValidatePassword, validate_password),
};
// clang-format on

}  // namespace
}  // namespace bridge
}  // namespace interop
