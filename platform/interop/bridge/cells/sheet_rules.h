#pragma once
// What the delegates of a sheet's data validations and conditional formats share (validations.cpp,
// conditional_formats.cpp): the areas of a rule and the lists of a sheet's rules.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/validation.h"
#include "engine_cells.h"

namespace interop {
namespace bridge {

// A new handle of a CellArea[] array of the areas.
void* cell_area_array(const std::vector<::engine::Area>& areas);

// The CellArea elements of a CellArea[] argument, as checked areas.
std::vector<::engine::Area> area_array_arg(const VariantArg* value, const char* parameter);

// A rule's formulas at a cell: the engine's (engine/validation.h).
using ::engine::rule_anchor;
using ::engine::rule_formula_at;
// A formula argument in R1C1 or A1 notation as the rule keeps it (None: ""); an R1C1 one must parse.
std::string rule_formula_arg(const ::engine::Worksheet& sheet, const StringArg* value, ::engine::CellPos anchor,
                             bool r1c1);

// An object standing for one shared element of a sheet's rules (an owned part per element, so that
// two reads give the same object); T is the engine element.
template <class T>
class RuleObject : public SheetBoundObject {
public:
    RuleObject(const clr::Type* type, WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet,
               std::shared_ptr<T> item)
        : SheetBoundObject(type, root, true, std::move(sheet)), m_item(std::move(item)) {}
    T& item() const { return *m_item; }
    const std::shared_ptr<T>& item_ref() const { return m_item; }
    // Gone once nothing but the objects of the element hold it (its list, or the format holding a
    // rule, let it go).
    bool transient() const override { return true; }
    long entity_holders() const override { return m_item.use_count(); }
    PartKey transient_key() const override { return PartKey(m_item.get(), type(), 0); }

private:
    std::shared_ptr<T> m_item;
};

// The object of an element, made once per element of a sheet.
template <class O, class T>
std::shared_ptr<O> rule_object(SheetBoundObject& owner, const std::shared_ptr<T>& item) {
    static const clr::Type* const type = bound_type(O::kClrName);
    WorkbookObject& root = owner.root();
    const std::shared_ptr<::engine::Worksheet>& sheet = owner.sheet_ref();
    return root.part<O>(PartKey(item.get(), type, 0), [&] { return new O(type, root, sheet, item); });
}

// A sheet's list of rule elements as a typed list of their objects; an element set or inserted
// must be such an object (of this workbook or another: its element is shared).
template <class O, class T>
class RuleList : public SheetBoundObject, public TypedList {
public:
    using Items = std::vector<std::shared_ptr<T>>;
    RuleList(const clr::Type* type, WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet,
             Items& (*items)(::engine::Worksheet&))
        : SheetBoundObject(type, root, true, std::move(sheet)), m_items(items) {}
    Items& items() const { return m_items(sheet()); }

    const clr::Type* element_type() const override { return bound_type(O::kClrName); }
    size_t size() const override { return items().size(); }
    clr::ObjectRef at(size_t index) const override {
        return rule_object<O>(const_cast<RuleList&>(*this), items().at(index));
    }
    void set(size_t index, clr::ObjectRef item) override {
        items().at(index) = element_of(item);
        root().drop_gone_parts();
    }
    void insert(size_t position, clr::ObjectRef item) override {
        items().insert(items().begin() + static_cast<std::ptrdiff_t>(position), element_of(item));
    }
    void remove_at(size_t index) override {
        items().erase(items().begin() + static_cast<std::ptrdiff_t>(index));
        root().drop_gone_parts();
    }
    void clear() override {
        items().clear();
        root().drop_gone_parts();
    }

private:
    static std::shared_ptr<T> element_of(const clr::ObjectRef& item) {
        auto object = std::dynamic_pointer_cast<O>(item);
        if (!object)
            throw_argument(std::string("The list holds only objects of type '") + O::kClrName + "'.");
        return object->item_ref();
    }
    Items& (*m_items)(::engine::Worksheet&);
};

// A sheet's list L of rules (ValidationsObject, ...) of the sheet `owner` is bound to: an owned part,
// one per sheet.
template <class L>
std::shared_ptr<L> sheet_rule_list(SheetBoundObject& owner) {
    static const clr::Type* const type = bound_type(L::kClrName);
    const std::shared_ptr<::engine::Worksheet>& sheet = owner.sheet_ref();
    WorkbookObject& root = owner.root();
    return root.part<L>(PartKey(sheet.get(), type, 0), [&] { return new L(root, sheet); });
}

// The getter of a sheet's list L (Worksheet.validations, ...).
template <class L>
void* worksheet_rule_list(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(sheet_rule_list<L>(*receiver_as<WorksheetObject>(self))); });
}

// ---- the delegates of an element's fields -------------------------------------------------------
// O is the element's object class; Field a member pointer of its element.

template <class O, auto Field>
int32_t rule_enum_get(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(receiver_as<O>(self)->item().*Field); });
}

// Refuses a change of a rule (`after`) that a file could not hold as it stands: a text it changed
// longer than a file's limit, or a rule made to lack what its kind needs (its formula, its second
// formula between two values, its text). `given` is the value set, as the refusal names it.
void check_kept(const ::engine::ConditionalRule& before, const ::engine::ConditionalRule& after, const std::string& given);
void check_kept(const ::engine::DataValidation& before, const ::engine::DataValidation& after, const std::string& given);
// A text as a refusal names it: quoted, or its length when it is long.
std::string given_text(const std::string& text);

// Enum: the bound enumeration the value must be a member of.
template <class O, auto Field, const char* const* Enum>
void rule_enum_set(void* self, int32_t value) {
    call_void([&] {
        auto& item = receiver_as<O>(self)->item();
        using E = std::remove_reference_t<decltype(item.*Field)>;
        auto changed = item;
        changed.*Field = static_cast<E>(enum_arg(value, *Enum, "value"));
        check_kept(item, changed, std::to_string(value));
        item = std::move(changed);
    });
}

template <class O, auto Field>
bool rule_flag_get(void* self) {
    return call<bool>(false, [&] { return receiver_as<O>(self)->item().*Field; });
}

template <class O, auto Field>
void rule_flag_set(void* self, bool value) {
    call_void([&] { receiver_as<O>(self)->item().*Field = value; });
}

template <class O, auto Field>
PyRef rule_text_get(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<O>(self)->item().*Field); });
}

// A text argument (None: ""); a formula is kept without its "=".
std::string rule_text(const StringArg* value, bool formula);

template <class O, auto Field, bool Formula>
void rule_text_set(void* self, const StringArg* value) {
    call_void([&] {
        auto& item = receiver_as<O>(self)->item();
        auto changed = item;
        changed.*Field = rule_text(value, Formula);
        check_kept(item, changed, given_text(changed.*Field));
        item = std::move(changed);
    });
}

}  // namespace bridge
}  // namespace interop
