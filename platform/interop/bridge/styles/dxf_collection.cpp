// The capacity of Orvane.Tabrix.DxfCollection (the differential styles of a workbook's worksheet
// collection, one list per collection) over its typed list. Styles compare by value, so a search
// (the shared typed-list members) finds a style equal to the one asked for. Differential styles are kept in memory: the engine's files neither read nor write them.
#include <optional>
#include <string>
#include <vector>

#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

const char* const kDxfs = "Orvane.Tabrix.DxfCollection";

// The typed list behind a receiver (kept alive by the receiver's handle for the call); null for an
// object that keeps none (one the default model made without a list).
TypedList* dxf_list(void* self) {
    static const model::TypeIndex declaring = type_index(kDxfs);
    auto object = receiver_as<clr::Object>(self, declaring);
    return dynamic_cast<TypedList*>(object.get());
}

// Names the receiver's list `list`; on a receiver that keeps none, returns what the member's
// generated default gives.
#define ON_LIST(member, fn, on_error, ...)                                     \
    TypedList* found = dxf_list(self);                                         \
    if (found == nullptr) {                                                    \
        static const decltype(&fn) fallback = default_delegate(member);        \
        return fallback != nullptr ? fallback(self, ##__VA_ARGS__) : on_error; \
    }                                                                          \
    TypedList& list = *found;

// The capacity is what was set, never less than the number of styles held.
int32_t dxfs_get_capacity(void* self) {
    return call<int32_t>(0, [&] {
        ON_LIST(api::DxfCollection::get_Capacity, dxfs_get_capacity, 0)
        static const auto kept = default_delegate(api::DxfCollection::get_Capacity);
        const int32_t size = static_cast<int32_t>(list.size());
        const int32_t set = kept != nullptr ? kept(self) : 0;
        return set > size ? set : size;
    });
}

void dxfs_set_capacity(void* self, int32_t value) {
    call_void([&] {
        static const auto keep = default_delegate(api::DxfCollection::set_Capacity);
        if (dxf_list(self) == nullptr || (value >= 0 && static_cast<size_t>(value) >= dxf_list(self)->size())) {
            if (keep != nullptr)
                keep(self, value);
            return;
        }
        throw_out_of_range("value", "DxfCollection.Capacity: capacity was less than the current size. " +
                                        std::to_string(value) + " is below the " +
                                        std::to_string(dxf_list(self)->size()) + " formats held.");
    });
}

#undef ON_LIST

// The list of a worksheet collection (an owned part of the workbook). It keeps the styles by value:
// a style object keeps its workbook alive, so a list of them owned by that same workbook would form
// a cycle that nothing frees. Each read makes a new style object of the value kept.
class DxfListObject : public EngineObject, public TypedList {
public:
    explicit DxfListObject(WorkbookObject& root) : EngineObject(bound_type(kDxfs), root, true) {}

    const clr::Type* element_type() const override {
        const clr::Type* style = bound_type_of<StyleObject>();
        return style;
    }
    size_t size() const override { return m_styles.size(); }
    clr::ObjectRef at(size_t index) const override {
        const std::optional<::engine::Style>& kept = m_styles.at(index);
        return kept ? std::make_shared<StyleObject>(root(), *kept) : nullptr;
    }
    void set(size_t index, clr::ObjectRef item) override { m_styles.at(index) = value_of(item); }
    void insert(size_t position, clr::ObjectRef item) override {
        m_styles.insert(m_styles.begin() + static_cast<std::ptrdiff_t>(position), value_of(item));
    }
    void remove_at(size_t index) override { m_styles.erase(m_styles.begin() + static_cast<std::ptrdiff_t>(index)); }
    void clear() override { m_styles.clear(); }

private:
    static std::optional<::engine::Style> value_of(const clr::ObjectRef& item) {
        if (!item)
            return std::nullopt;
        auto* style = dynamic_cast<const StyleObject*>(item.get());
        if (style == nullptr)
            throw_argument("The style is not one of a workbook. (Parameter 'item')");
        return style->style();
    }

    std::vector<std::optional<::engine::Style>> m_styles;
};

void* worksheets_get_dxfs(void* self) {
    return call<void*>(nullptr, [&] {
        auto worksheets = receiver_as<WorksheetCollectionObject>(self);
        WorkbookObject& root = worksheets->root();
        return handle_of(root.part<DxfListObject>(PartKey(nullptr, bound_type(kDxfs), 0),
                                                  [&] { return new DxfListObject(root); }));
    });
}

const EngineClass<api::WorksheetCollection::type> kDxfsOfWorksheets = {
    ENGINE_METHOD(api::WorksheetCollection::get_Dxfs, worksheets_get_dxfs),
};

const EngineClass<api::DxfCollection::type> kDxfCollection = {
    ENGINE_ANY(api::DxfCollection::get_Capacity, dxfs_get_capacity),
    ENGINE_ANY(api::DxfCollection::set_Capacity, dxfs_set_capacity),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
