// Passwords and protection over the engine: sheet protection (Worksheet.Protect, the Protection
// settings object), workbook protection (Workbook.Protect). Passwords are kept as the digests the
// file formats define only; no getter, string form or exception text carries one.
#include <iterator>
#include <map>

#include "engine_bridge.h"
#include "sheet_rules.h"

namespace interop {
namespace bridge {

// Passwords of objects the engine does not stand behind (objects of the default model): kept here
// as digests too, so that no password of any object is stored in the clear.
PasswordHash& side_password(const clr::ObjectRef& object) {
    // The weak pointer keeps the table from holding an object alive, and it also shows whether an
    // entry still belongs to the object now found at its address.
    struct Entry {
        std::weak_ptr<clr::Object> object;
        PasswordHash password;
    };
    static auto* table = new std::map<const clr::Object*, Entry>();  // objects may go at process exit
    static size_t inserts = 0;
    // The counter moves on each call, lookups of known objects included, so calls 256, 512 and so
    // on first sweep out the entries whose objects are gone. Without the sweep the table would
    // keep an entry for each dead object until its address came up again.
    if (++inserts % 256 == 0) {
        // erase gives back the iterator after the removed entry; the removed one can't be advanced
        // any more.
        for (auto it = table->begin(); it != table->end();)
            it = it->second.object.expired() ? table->erase(it) : std::next(it);
    }
    // operator[] makes an empty entry for an address not seen before. Its weak pointer is empty
    // and so counts as expired, which sends it through the setup below.
    Entry& entry = (*table)[object.get()];
    // A new object may get the address of one that was freed. The old entry is then expired and
    // its digest is cleared, so the new object doesn't start out with a password set on another
    // one.
    if (entry.object.expired() || entry.object.lock() != object) {
        entry.object = object;
        entry.password.clear();
    }
    // The reference points into a map node, which stays where it is when other entries come or go.
    // It holds good as long as the object lives, since the sweep erases expired entries only.
    return entry.password;
}

namespace {

// One text for a wrong sheet password and a wrong workbook password; it names neither the object
// nor what was passed in.
[[noreturn]] void throw_wrong_password() {
    throw clr::Exception("Orvane.Tabrix.TabrixException", "The password is incorrect.");
}

// A password argument: None and "" both mean none.
std::string password_of(const StringArg* value) {
    std::string out;
    optional_text(value, out);
    return out;
}

// ---- the Protection settings of a sheet ---------------------------------------------------------

class ProtectionObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Protection";
    ProtectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<ProtectionObject>(), root, true, std::move(sheet)) {}
    WorksheetObject& worksheet() {
        sheet();
        return *root().worksheet(sheet_ref());
    }
};

// The part is keyed by the engine sheet's address, the bound type and 0, so that repeated reads of
// one sheet's Protection ask the root for the same part. The lambda builds the object and shares
// ownership of the sheet with it.
std::shared_ptr<ProtectionObject> protection_of(WorksheetObject& ws) {
    const clr::Type* type = bound_type_of<ProtectionObject>();
    const std::shared_ptr<::engine::Worksheet>& sheet = ws.sheet_ref();
    return ws.root().part<ProtectionObject>(PartKey(sheet.get(), type, 0),
                                            [&] { return new ProtectionObject(ws.root(), sheet); });
}

void* worksheet_get_protection(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(protection_of(*receiver_as<WorksheetObject>(self))); });
}

// Only the `on` flag counts here: a sheet protected without a password is protected too.
bool worksheet_get_is_protected(void* self) {
    return call<bool>(false, [&] { return receiver_as<WorksheetObject>(self)->sheet().protection().on; });
}

// Both Protect overloads end here. The type and then the old password are checked before anything
// is written, so a refused call leaves the sheet's protection as it was.
void protect_sheet(WorksheetObject& ws, int32_t type, const std::string& password, const std::string& old_password) {
    enum_arg(type, "Orvane.Tabrix.ProtectionType", "type");
    ::engine::SheetProtection& p = ws.sheet().protection();
    // The old password matters only if the sheet is protected and has a password. If it was
    // protected with "a", passing "b" throws; if it was protected without one, whatever is passed
    // as the old password is ignored.
    if (p.on && p.password.is_set() && !p.password.verify(old_password))
        throw_wrong_password();
    p.protect(type);
    // `on` is read again because protect(type) has just updated it. A type that leaves the sheet
    // unprotected drops the password, the one passed in included; otherwise the new password
    // replaces the old digest.
    if (!p.on)
        p.password.clear();
    else
        p.password.set(password);
}

// This overload has no old password to offer, so a sheet already protected with a password is
// refused outright, even before the type is checked. A sheet protected without a password can be
// protected again with another type.
void worksheet_protect(void* self, int32_t type) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        const ::engine::SheetProtection& p = ws->sheet().protection();
        if (p.on && p.password.is_set())
            throw_wrong_password();
        protect_sheet(*ws, type, std::string(), std::string());
    });
}

// `password` is the one to set and `old_password` the one checked against the present digest. None
// for either is passed on as an empty string.
void worksheet_protect_with_password(void* self, int32_t type, const StringArg* password,
                                     const StringArg* old_password) {
    call_void([&] {
        protect_sheet(*receiver_as<WorksheetObject>(self), type, password_of(password), password_of(old_password));
    });
}

// Shared by both Unprotect overloads. A sheet that is off or has no password accepts whatever is
// passed; a wrong password throws before a field is changed.
void unprotect_sheet(WorksheetObject& ws, const std::string& password) {
    ::engine::SheetProtection& p = ws.sheet().protection();
    if (p.on && p.password.is_set() && !p.password.verify(password))
        throw_wrong_password();
    // The flag, the type and the digest are reset together. The digest must go too: one left
    // behind would still be reported by IsProtectedWithPassword, which doesn't look at `on`. What
    // the sheet allows per action is not reset here.
    p.on = false;
    p.type = ::engine::kProtectNone;
    p.password.clear();
}

// Stands for an empty password, so it works on a sheet without one; a sheet protected with a
// password has the empty string verified against its digest.
void worksheet_unprotect(void* self) {
    call_void([&] { unprotect_sheet(*receiver_as<WorksheetObject>(self), std::string()); });
}

void worksheet_unprotect_with_password(void* self, const StringArg* password) {
    call_void([&] { unprotect_sheet(*receiver_as<WorksheetObject>(self), password_of(password)); });
}

// call_000 is the overload without a password and call_001 the one with it, for Protect and
// Unprotect alike.
const EngineClass<api::Worksheet::type> kWorksheetProtection = {
    ENGINE_METHOD(api::Worksheet::get_Protection, worksheet_get_protection),
    ENGINE_METHOD(api::Worksheet::get_IsProtected, worksheet_get_is_protected),
    ENGINE_METHOD(api::Worksheet::call_000_Protect, worksheet_protect),
    ENGINE_METHOD(api::Worksheet::call_001_Protect, worksheet_protect_with_password),
    ENGINE_METHOD(api::Worksheet::call_000_Unprotect, worksheet_unprotect),
    ENGINE_METHOD(api::Worksheet::call_001_Unprotect, worksheet_unprotect_with_password),
};

// What a sheet allows while protected: the allow and the is-allowed property of each action are
// one setting of the engine sheet (`Name` tells the two delegates apart, as each needs its own).
using ::engine::SheetAction;

// The action is a template argument because the delegates take a plain function with no room for
// extra data: each property needs an instance of its own. This getter doesn't test whether the
// sheet is protected before it asks for the setting.
template <SheetAction A, int Name>
bool action_get(void* self) {
    return call<bool>(false, [&] { return receiver_as<ProtectionObject>(self)->sheet().protection().allows(A); });
}

// The members of the actions whose locks protect a sheet, by property (0 allow_..., 1 is_..._allowed).
struct LockMembers {
    // Used for error texts only. The index into `names` is the `Name` argument of action_get and
    // action_set, so the order of the two strings must match the 0 and 1 in the method table.
    SheetAction action;
    const char* names[2];
};
constexpr LockMembers kLockMembers[] = {
    {SheetAction::EditingContent, {"Protection.allow_editing_content", "Protection.is_editing_contents_allowed"}},
    {SheetAction::EditingObject, {"Protection.allow_editing_object", "Protection.is_editing_objects_allowed"}},
    {SheetAction::EditingScenario, {"Protection.allow_editing_scenario", "Protection.is_editing_scenarios_allowed"}},
};
// For example, EditingObject with 1 gives "Protection.is_editing_objects_allowed". An action
// outside the table, such as Sorting, gives the plain "Protection". The strings are literals, so
// the pointer stays valid.
const char* lock_member(SheetAction action, int name) {
    for (const LockMembers& m : kLockMembers)
        if (m.action == action)
            return m.names[name];
    return "Protection";
}

// Both properties of an action write the same setting; `Name` changes nothing but the member named
// in an error. Two rules may refuse a value, and a refused value leaves the sheet's settings
// untouched.
template <SheetAction A, int Name>
void action_set(void* self, bool value) {
    call_void([&] {
        ::engine::SheetProtection& p = receiver_as<ProtectionObject>(self)->sheet().protection();
        // Only True for the contents is refused on an unprotected sheet. False passes, and so do
        // both values for objects, scenarios and the other actions, as far as this test goes.
        if (A == SheetAction::EditingContent && value && !p.on)
            throw_argument(std::string(lock_member(A, Name)) +
                           ": an unprotected sheet keeps no lock of its contents in a file, so True is not kept; "
                           "protect the sheet first.");
        ::engine::SheetProtection changed = p;
        // The change is tried on a copy, since holdable() judges the settings as a whole. If the
        // contents are the only lock of a protected sheet, allowing their editing would leave no
        // lock at all, and the call throws with the real settings unchanged.
        changed.allow(A, value);
        if (!changed.holdable())
            throw_not_supported(std::string(lock_member(A, Name)) +
                                ": a protected sheet locks its contents, its objects or its scenarios; one that "
                                "locks none of them is no protection a file holds (unprotect the sheet instead).");
        // The whole struct is written back. The flag, the type and the password digest came along
        // in the copy, so only the one setting differs.
        p = changed;
    });
}

// Each action has an Allow… and an Is…Allowed property of its own, both read and set.
const EngineClass<api::Protection::type> kProtectionActions = {
    ENGINE_METHOD(api::Protection::get_AllowDeletingColumn, (action_get<SheetAction::DeletingColumn, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowDeletingColumn, (action_set<SheetAction::DeletingColumn, 0>)),
    ENGINE_METHOD(api::Protection::get_IsDeletingColumnsAllowed, (action_get<SheetAction::DeletingColumn, 1>)),
    ENGINE_METHOD(api::Protection::set_IsDeletingColumnsAllowed, (action_set<SheetAction::DeletingColumn, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowDeletingRow, (action_get<SheetAction::DeletingRow, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowDeletingRow, (action_set<SheetAction::DeletingRow, 0>)),
    ENGINE_METHOD(api::Protection::get_IsDeletingRowsAllowed, (action_get<SheetAction::DeletingRow, 1>)),
    ENGINE_METHOD(api::Protection::set_IsDeletingRowsAllowed, (action_set<SheetAction::DeletingRow, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowFiltering, (action_get<SheetAction::Filtering, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowFiltering, (action_set<SheetAction::Filtering, 0>)),
    ENGINE_METHOD(api::Protection::get_IsFilteringAllowed, (action_get<SheetAction::Filtering, 1>)),
    ENGINE_METHOD(api::Protection::set_IsFilteringAllowed, (action_set<SheetAction::Filtering, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowFormattingCell, (action_get<SheetAction::FormattingCell, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowFormattingCell, (action_set<SheetAction::FormattingCell, 0>)),
    ENGINE_METHOD(api::Protection::get_IsFormattingDuvovAllowed, (action_get<SheetAction::FormattingCell, 1>)),
    ENGINE_METHOD(api::Protection::set_IsFormattingDuvovAllowed, (action_set<SheetAction::FormattingCell, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowFormattingColumn, (action_get<SheetAction::FormattingColumn, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowFormattingColumn, (action_set<SheetAction::FormattingColumn, 0>)),
    ENGINE_METHOD(api::Protection::get_IsFormattingColumnsAllowed, (action_get<SheetAction::FormattingColumn, 1>)),
    ENGINE_METHOD(api::Protection::set_IsFormattingColumnsAllowed, (action_set<SheetAction::FormattingColumn, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowFormattingRow, (action_get<SheetAction::FormattingRow, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowFormattingRow, (action_set<SheetAction::FormattingRow, 0>)),
    ENGINE_METHOD(api::Protection::get_IsFormattingRowsAllowed, (action_get<SheetAction::FormattingRow, 1>)),
    ENGINE_METHOD(api::Protection::set_IsFormattingRowsAllowed, (action_set<SheetAction::FormattingRow, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowInsertingColumn, (action_get<SheetAction::InsertingColumn, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowInsertingColumn, (action_set<SheetAction::InsertingColumn, 0>)),
    ENGINE_METHOD(api::Protection::get_IsInsertingColumnsAllowed, (action_get<SheetAction::InsertingColumn, 1>)),
    ENGINE_METHOD(api::Protection::set_IsInsertingColumnsAllowed, (action_set<SheetAction::InsertingColumn, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowInsertingHyperlink, (action_get<SheetAction::InsertingHyperlink, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowInsertingHyperlink, (action_set<SheetAction::InsertingHyperlink, 0>)),
    ENGINE_METHOD(api::Protection::get_IsInsertingHyperlinksAllowed, (action_get<SheetAction::InsertingHyperlink, 1>)),
    ENGINE_METHOD(api::Protection::set_IsInsertingHyperlinksAllowed, (action_set<SheetAction::InsertingHyperlink, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowInsertingRow, (action_get<SheetAction::InsertingRow, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowInsertingRow, (action_set<SheetAction::InsertingRow, 0>)),
    ENGINE_METHOD(api::Protection::get_IsInsertingRowsAllowed, (action_get<SheetAction::InsertingRow, 1>)),
    ENGINE_METHOD(api::Protection::set_IsInsertingRowsAllowed, (action_set<SheetAction::InsertingRow, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowSorting, (action_get<SheetAction::Sorting, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowSorting, (action_set<SheetAction::Sorting, 0>)),
    ENGINE_METHOD(api::Protection::get_IsSortingAllowed, (action_get<SheetAction::Sorting, 1>)),
    ENGINE_METHOD(api::Protection::set_IsSortingAllowed, (action_set<SheetAction::Sorting, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowUsingPivotTable, (action_get<SheetAction::UsingPivotTable, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowUsingPivotTable, (action_set<SheetAction::UsingPivotTable, 0>)),
    ENGINE_METHOD(api::Protection::get_IsUsingPivotTablesAllowed, (action_get<SheetAction::UsingPivotTable, 1>)),
    ENGINE_METHOD(api::Protection::set_IsUsingPivotTablesAllowed, (action_set<SheetAction::UsingPivotTable, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowEditingContent, (action_get<SheetAction::EditingContent, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowEditingContent, (action_set<SheetAction::EditingContent, 0>)),
    ENGINE_METHOD(api::Protection::get_IsEditingContentsAllowed, (action_get<SheetAction::EditingContent, 1>)),
    ENGINE_METHOD(api::Protection::set_IsEditingContentsAllowed, (action_set<SheetAction::EditingContent, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowEditingObject, (action_get<SheetAction::EditingObject, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowEditingObject, (action_set<SheetAction::EditingObject, 0>)),
    ENGINE_METHOD(api::Protection::get_IsEditingObjectsAllowed, (action_get<SheetAction::EditingObject, 1>)),
    ENGINE_METHOD(api::Protection::set_IsEditingObjectsAllowed, (action_set<SheetAction::EditingObject, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowEditingScenario, (action_get<SheetAction::EditingScenario, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowEditingScenario, (action_set<SheetAction::EditingScenario, 0>)),
    ENGINE_METHOD(api::Protection::get_IsEditingScenariosAllowed, (action_get<SheetAction::EditingScenario, 1>)),
    ENGINE_METHOD(api::Protection::set_IsEditingScenariosAllowed, (action_set<SheetAction::EditingScenario, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowSelectingLockedCell, (action_get<SheetAction::SelectingLockedCell, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowSelectingLockedCell, (action_set<SheetAction::SelectingLockedCell, 0>)),
    ENGINE_METHOD(api::Protection::get_IsSelectingLockedDuvovAllowed, (action_get<SheetAction::SelectingLockedCell, 1>)),
    ENGINE_METHOD(api::Protection::set_IsSelectingLockedDuvovAllowed, (action_set<SheetAction::SelectingLockedCell, 1>)),
    ENGINE_METHOD(api::Protection::get_AllowSelectingUnlockedCell, (action_get<SheetAction::SelectingUnlockedCell, 0>)),
    ENGINE_METHOD(api::Protection::set_AllowSelectingUnlockedCell, (action_set<SheetAction::SelectingUnlockedCell, 0>)),
    ENGINE_METHOD(api::Protection::get_IsSelectingUnlockedDuvovAllowed, (action_get<SheetAction::SelectingUnlockedCell, 1>)),
    ENGINE_METHOD(api::Protection::set_IsSelectingUnlockedDuvovAllowed, (action_set<SheetAction::SelectingUnlockedCell, 1>)),
};

// The password of an engine sheet's Protection object is the sheet's; other Protection objects keep
// theirs beside them. Reading it never gives it back (None).
PasswordHash& protection_password(void* self) {
    // The type index is looked up on the first call and kept. The receiver is matched by this type
    // and not by the C++ class, so objects of the default model get through as well; the cast
    // below tells the two kinds apart.
    static const model::TypeIndex type = type_index(ProtectionObject::kClrName);
    auto object = receiver_as<clr::Object>(self, type);
    if (auto protection = std::dynamic_pointer_cast<ProtectionObject>(object.shared()))
        return protection->sheet().protection().password;
    // Callers read and write through the returned reference, so they need not know whether the
    // digest lies in an engine sheet or in the side table.
    return side_password(object);
}

PyRef protection_get_password(void* self) {
    return call<PyRef>(nullptr, [&] {
        // The digest is dropped on purpose. The call resolves the receiver in the same way as the
        // other password members, and the answer is None whether or not a password is set.
        protection_password(self);
        return py_none();
    });
}

// Sets the digest without turning protection on. While the sheet is off, protect_sheet doesn't ask
// for this password and replaces it with the one it is given.
void protection_set_password(void* self, const StringArg* value) {
    call_void([&] { protection_password(self).set(password_of(value)); });
}

// True as soon as a digest is set, even if the sheet itself is not protected. The workbook's
// counterpart below also requires that protection is on.
bool protection_get_is_protected_with_password(void* self) {
    return call<bool>(false, [&] { return protection_password(self).is_set(); });
}

// None is checked as an empty string, as password_of makes no difference between the two.
bool protection_verify_password(void* self, const StringArg* password) {
    return call<bool>(false, [&] { return protection_password(self).verify(password_of(password)); });
}

int32_t protection_get_password_hash(void* self) {
    return call<int32_t>(0, [&] { return protection_password(self).legacy_hash(); });
}

// Copies what another sheet's protection allows and its password (the sheet's protection itself,
// on or off, stays).
void protection_copy(void* self, void* source) {
    // Both ends must be Protection objects of engine sheets, as only those have settings to copy;
    // they may belong to different workbooks or be the same object.
    call_void([&] {
        auto to = receiver_as<ProtectionObject>(self);
        auto from = argument_as<ProtectionObject>(source, "source");
        const ::engine::SheetProtection& p = from->sheet().protection();
        ::engine::SheetProtection& q = to->sheet().protection();
        // `on` and `type` are left out: copying from a protected sheet to an unprotected one does
        // not protect it. The password moves as a digest, so the password that verifies on the
        // source verifies on the target too, and the clear text is never needed.
        q.allowed = p.allowed;
        q.password = p.password;
    });
}

// clang-format off
const EngineClass<api::Protection::type> kProtectionCopy = {
    ENGINE_METHOD(api::Protection::call_000_Copy, protection_copy),
};
// clang-format on

const EngineClass<api::Protection::type> kProtection = {
    ENGINE_ANY(api::Protection::get_Password, protection_get_password),
    ENGINE_ANY(api::Protection::set_Password, protection_set_password),
    ENGINE_ANY(api::Protection::get_IsProtectedWithPassword, protection_get_is_protected_with_password),
    ENGINE_ANY(api::Protection::call_000_VerifyPassword, protection_verify_password),
    ENGINE_ANY(api::Protection::call_000_GetPasswordHash, protection_get_password_hash),
};

// ---- allow-edit ranges --------------------------------------------------------------------------

// Orvane.Tabrix.ProtectedRange, made by ProtectedRangeCollection.add: a range of the engine sheet
// (a name, its areas and a password), which it keeps once it leaves the sheet's list.
using ::engine::ProtectedRange;

class ProtectedRangeObject : public RuleObject<ProtectedRange> {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ProtectedRange";
    using RuleObject::RuleObject;
};

// Handed to the rule list below as a function, to tell it where in a sheet its items live. The
// list thus works on the engine's own vector and not on a copy.
std::vector<std::shared_ptr<ProtectedRange>>& sheet_ranges(::engine::Worksheet& sheet) {
    return sheet.protected_ranges();
}

// A sheet's allow_edit_ranges (an owned part, one per sheet) over the engine sheet's ranges, which
// follow its cells.
class ProtectedRangesObject : public RuleList<ProtectedRangeObject, ProtectedRange> {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ProtectedRangeCollection";
    ProtectedRangesObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : RuleList(bound_type(kClrName), root, std::move(sheet), sheet_ranges) {}
};

// For the members that need a real engine range, such as the name and the areas. An object of the
// default model has the right type but no range behind it, so it is refused here, while
// range_password finds such an object a place in the side table.
std::shared_ptr<ProtectedRangeObject> range_of(void* self) {
    static const model::TypeIndex type = type_index(ProtectedRangeObject::kClrName);
    auto object = receiver_as<clr::Object>(self, type);
    auto range = std::dynamic_pointer_cast<ProtectedRangeObject>(object.shared());
    if (!range)
        throw_not_supported("The object of type '" + object->type()->full_name() + "' is not backed by the engine.");
    return range;
}

// The range's counterpart of protection_password: the digest lies in the range itself if the
// engine backs the object, else in the side table.
PasswordHash& range_password(void* self) {
    static const model::TypeIndex type = type_index(ProtectedRangeObject::kClrName);
    auto object = receiver_as<clr::Object>(self, type);
    if (auto range = std::dynamic_pointer_cast<ProtectedRangeObject>(object.shared()))
        return range->item().password;
    return side_password(object);
}

// Shared by add and the Name setter, so that both refuse an empty name in the same words.
std::string range_name_arg(const StringArg* value) {
    std::string name = text(value, "name");
    if (name.empty())
        throw_argument("The name of an allow-edit range cannot be empty. (Parameter 'name')");
    return name;
}

// Returns the index of the new range in the sheet's list, counted from 0.
int32_t ranges_add(void* self, const StringArg* name, int32_t start_row, int32_t start_column, int32_t end_row,
                   int32_t end_column) {
    return call<int32_t>(-1, [&] {
        static const model::TypeIndex type = type_index(ProtectedRangesObject::kClrName);
        auto object = receiver_as<clr::Object>(self, type);
        auto list = std::dynamic_pointer_cast<ProtectedRangesObject>(object.shared());
        if (!list) {  // an object of the default model: its default
            // This function takes the place of the default delegate for both kinds of list, so it
            // has to pass objects of the default model on itself. The delegate is looked up once
            // and kept.
            static const auto fallback = default_delegate(api::ProtectedRangeCollection::call_000_Add);
            if (fallback == nullptr)
                throw_not_supported("The object of type '" + object->type()->full_name() + "' keeps no list.");
            return fallback(self, name, start_row, start_column, end_row, end_column);
        }
        // The range is filled in completely before it joins the list: if the name or the area is
        // refused, the sheet's list stays as it was.
        auto range = std::make_shared<ProtectedRange>();
        range->name = range_name_arg(name);
        // A range made here starts with one area, which range_get_cell_area counts on when it
        // takes the first.
        range->areas.push_back(::engine::make_area(start_row, start_column, end_row, end_column));
        list->items().push_back(std::move(range));
        // The new range is the last item, so with two ranges already there it gets index 2.
        // `range` is empty after the move and can't be used here.
        return static_cast<int32_t>(list->size() - 1);
    });
}

// ranges_add deals with engine lists and default ones itself, as do the other functions registered
// with ENGINE_ANY in these tables.
const EngineClass<api::ProtectedRangeCollection::type> kProtectedRanges = {
    ENGINE_ANY(api::ProtectedRangeCollection::call_000_Add, ranges_add),
};

const EngineClass<api::Worksheet::type> kWorksheetAllowEditRanges = {
    ENGINE_METHOD(api::Worksheet::get_AllowEditRanges, worksheet_rule_list<ProtectedRangesObject>),
};

PyRef range_get_name(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(range_of(self)->item().name); });
}

void range_set_name(void* self, const StringArg* value) {
    call_void([&] {
        // The range is resolved first and the name checked next; the assignment runs only once
        // both have passed, so a refused name leaves the old one in place.
        auto range = range_of(self);
        range->item().name = range_name_arg(value);
    });
}

// Areas are appended, so the first one stays first and CellArea keeps giving the area the range
// was made with. GetAreas shows the added ones.
void range_add_area(void* self, int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column) {
    call_void([&] {
        auto range = range_of(self);
        range->item().areas.push_back(::engine::make_area(start_row, start_column, end_row, end_column));
    });
}

// The first area as a new CellArea value.
void* range_get_cell_area(void* self) {
    return call<void*>(nullptr, [&] {
        auto range = range_of(self);
        const ::engine::Area& area = range->item().areas.front();
        // CellArea belongs to the default model, so the value is made and filled through that
        // model's own delegates. This helper looks one up and throws, naming the member, if there
        // is none.
        auto fn = [](const auto& delegate) {
            const auto function = default_delegate(delegate);
            if (function == nullptr)
                throw_not_supported(std::string("CellArea has no ") + delegate.name + ".");
            return function;
        };
        // The value is a new one holding copied numbers: changing it later does not move the
        // range's area.
        void* value = fn(api::CellArea::ctor_000_CellArea)();
        if (value == nullptr)
            return value;  // the constructor reported its exception
        fn(api::CellArea::set_StartRow)(value, area.first_row);
        fn(api::CellArea::set_StartColumn)(value, area.first_column);
        fn(api::CellArea::set_EndRow)(value, area.last_row);
        fn(api::CellArea::set_EndColumn)(value, area.last_column);
        return value;
    });
}

void* range_get_areas(void* self) {
    return call<void*>(nullptr, [&] { return cell_area_array(range_of(self)->item().areas); });
}

PyRef range_get_password(void* self) {
    return call<PyRef>(nullptr, [&] {
        // As with the sheet's password, the receiver is resolved and the digest dropped; the
        // caller gets None in either case.
        range_password(self);
        return py_none();
    });
}

// Writes to wherever range_password finds the digest, so it works for ranges the engine doesn't
// back as well.
void range_set_password(void* self, const StringArg* value) {
    call_void([&] { range_password(self).set(password_of(value)); });
}

PyRef range_get_security_descriptor(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(range_of(self)->item().security_descriptor); });
}

void range_set_security_descriptor(void* self, const StringArg* value) {
    call_void([&] {
        auto range = range_of(self);
        // Starts out empty and is built up before the range is touched. The text is stored as
        // given, with no check of its form here.
        std::string descriptor;
        optional_text(value, descriptor);
        range->item().security_descriptor = std::move(descriptor);
    });
}

bool range_get_is_protected_with_password(void* self) {
    return call<bool>(false, [&] { return range_password(self).is_set(); });
}

// clang-format off
const EngineClass<api::ProtectedRange::type> kProtectedRange = {
    ENGINE_METHOD(api::ProtectedRange::get_Name, range_get_name),
    ENGINE_METHOD(api::ProtectedRange::set_Name, range_set_name),
    ENGINE_METHOD(api::ProtectedRange::call_000_AddArea, range_add_area),
    ENGINE_METHOD(api::ProtectedRange::get_CellArea, range_get_cell_area),
    ENGINE_METHOD(api::ProtectedRange::call_000_GetAreas, range_get_areas),
    ENGINE_METHOD(api::ProtectedRange::get_SecurityDescriptor, range_get_security_descriptor),
    ENGINE_METHOD(api::ProtectedRange::set_SecurityDescriptor, range_set_security_descriptor),
    ENGINE_ANY(api::ProtectedRange::get_Password, range_get_password),
    ENGINE_ANY(api::ProtectedRange::set_Password, range_set_password),
    ENGINE_ANY(api::ProtectedRange::get_IsProtectedWithPassword, range_get_is_protected_with_password),
};
// clang-format on

// ---- workbook protection ------------------------------------------------------------------------

void workbook_protect(void* self, int32_t type, const StringArg* password) {
    // Unlike a sheet, a workbook has no `on` flag: a type other than kProtectNone is what makes it
    // protected.
    call_void([&] {
        ::engine::WorkbookProtection& p = receiver_as<WorkbookObject>(self)->book().protection();
        enum_arg(type, "Orvane.Tabrix.ProtectionType", "protectionType");
        // There is no old password to pass here, so a workbook protected with a password must be
        // unprotected first, even to protect it again with the same one. Without a password, the
        // type can be changed and a password added directly.
        if (p.type != ::engine::kProtectNone && p.password.is_set())
            throw clr::Exception("System.InvalidOperationException",
                                 "The workbook is protected with a password; unprotect it first.");
        p.protect(type);
        // Protecting with the type for no protection amounts to removing it: the digest is cleared
        // and a password passed along is ignored.
        if (type == ::engine::kProtectNone)
            p.password.clear();
        else
            p.password.set(password_of(password));
    });
}

// The password is looked at only if the workbook is protected and has one; otherwise the call
// succeeds with whatever was passed. A wrong one throws before anything changes.
void workbook_unprotect(void* self, const StringArg* password) {
    call_void([&] {
        ::engine::WorkbookProtection& p = receiver_as<WorkbookObject>(self)->book().protection();
        if (p.type != ::engine::kProtectNone && p.password.is_set() && !p.password.verify(password_of(password)))
            throw_wrong_password();
        p.protect(::engine::kProtectNone);
        // The digest is cleared along with the type, so that a later Protect without a password
        // doesn't start from the old one.
        p.password.clear();
    });
}

bool workbook_get_is_protected_with_password(void* self) {
    return call<bool>(false, [&] {
        const ::engine::WorkbookProtection& p = receiver_as<WorkbookObject>(self)->book().protection();
        // Both parts are needed: a digest alone does not count while the type says the workbook is
        // unprotected. The same pair of conditions decides whether Protect refuses and whether
        // Unprotect asks for the password.
        return p.type != ::engine::kProtectNone && p.password.is_set();
    });
}

const EngineClass<api::Workbook::type> kWorkbookProtection = {
    ENGINE_METHOD(api::Workbook::call_000_Protect, workbook_protect),
    ENGINE_METHOD(api::Workbook::call_000_Unprotect, workbook_unprotect),
    ENGINE_METHOD(api::Workbook::get_IsWorkbookProtectedWithPassword, workbook_get_is_protected_with_password),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
