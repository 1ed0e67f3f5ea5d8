// Cell watches: Orvane.Tabrix.CellWatch (one watched cell, by row and column or by name) and
// Orvane.Tabrix.CellWatchCollection (a sheet's cell_watches, or one made from Python), a typed list
// of watches. A cell is watched once: adding it again gives the index of its watch. The watches of a
// sheet follow its cells as rows and columns are inserted and deleted.
#include "engine_bridge.h"
#include "sheet_following_list.h"

namespace interop {
namespace bridge {
namespace {

class CellWatchObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.CellWatch";
    CellWatchObject(int32_t row, int32_t column)
        : ModelObject(bridge::bound_type_of<CellWatchObject>()), m_row(row), m_column(column) {}
    int32_t row() const { return m_row; }
    int32_t column() const { return m_column; }
    void set_row(int32_t row) {
        ::engine::check_row(row);
        m_row = row;
    }
    void set_column(int32_t column) {
        ::engine::check_column(column);
        m_column = column;
    }
    bool follow(const ::engine::SheetShift& shift) {
        ::engine::CellPos cell{m_row, m_column};
        if (!shift.move(cell))
            return false;
        m_row = cell.row;
        m_column = cell.column;
        return true;
    }

private:
    int32_t m_row;
    int32_t m_column;
};

Receiver<CellWatchObject> watch_of(void* self) { return receiver_as<CellWatchObject>(self); }

void* watch_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<CellWatchObject>(0, 0)); });
}

int32_t watch_get_row(void* self) {
    return call<int32_t>(0, [&] { return watch_of(self)->row(); });
}

void watch_set_row(void* self, int32_t value) {
    call_void([&] { watch_of(self)->set_row(value); });
}

int32_t watch_get_column(void* self) {
    return call<int32_t>(0, [&] { return watch_of(self)->column(); });
}

void watch_set_column(void* self, int32_t value) {
    call_void([&] { watch_of(self)->set_column(value); });
}

PyRef watch_get_cell_name(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto watch = watch_of(self);
        return new_text(::engine::cell_name(watch->row(), watch->column()));
    });
}

void watch_set_cell_name(void* self, const StringArg* value) {
    call_void([&] {
        auto watch = watch_of(self);
        ::engine::CellPos cell = ::engine::parse_cell_name(text(value, "value"));
        watch->set_row(cell.row);
        watch->set_column(cell.column);
    });
}

const EngineClass<api::CellWatch::type> kCellWatch = {
    ENGINE_STATIC(api::CellWatch::ctor_000_CellWatch, watch_new),
    ENGINE_METHOD(api::CellWatch::get_Row, watch_get_row),
    ENGINE_METHOD(api::CellWatch::set_Row, watch_set_row),
    ENGINE_METHOD(api::CellWatch::get_Column, watch_get_column),
    ENGINE_METHOD(api::CellWatch::set_Column, watch_set_column),
    ENGINE_METHOD(api::CellWatch::get_CellName, watch_get_cell_name),
    ENGINE_METHOD(api::CellWatch::set_CellName, watch_set_cell_name),
};

// ---- the collections ----------------------------------------------------------------------------

constexpr const char* kCollectionName = "Orvane.Tabrix.CellWatchCollection";

// A collection made from Python: a list of watches (CellWatch elements or nulls).
class WatchListObject : public model::ModelObject, public ObjectList, public Standalone {
public:
    WatchListObject()
        : ModelObject(bridge::bound_type(kCollectionName)), ObjectList(bridge::bound_type(CellWatchObject::kClrName)) {}
};

bool follow_watch(clr::Object& element, const ::engine::SheetShift& shift) {
    auto watch = dynamic_cast<CellWatchObject*>(&element);
    return watch == nullptr || watch->follow(shift);
}

void* collection_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<WatchListObject>()); });
}

void* worksheet_get_cell_watches(void* self) {
    static const clr::Type* const type = bridge::bound_type(kCollectionName);
    return call<void*>(nullptr, [&] {
        auto ws = receiver_as<WorksheetObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws->sheet_ref();
        WorkbookObject& root = ws->root();
        return handle_of(root.part<SheetFollowingList>(PartKey(sheet.get(), type, 0), [&] {
            return new SheetFollowingList(kCollectionName, CellWatchObject::kClrName, root, sheet, follow_watch);
        }));
    });
}

const EngineClass<api::Worksheet::type> kWorksheetWatches = {
    ENGINE_METHOD(api::Worksheet::get_CellWatches, worksheet_get_cell_watches),
};

// ---- the collection's Add -----------------------------------------------------------------------

int32_t add_watch(void* self, int32_t row, int32_t column) {
    static const model::TypeIndex type = type_index(kCollectionName);
    auto object = receiver_as<clr::Object>(self, type);
    if (auto engine_object = std::dynamic_pointer_cast<EngineObject>(object.shared()))
        engine_object->check_usable();
    auto list = dynamic_cast<TypedList*>(object.get());
    if (list == nullptr)
        throw_not_supported("The object of type '" + object->type()->full_name() + "' keeps no list.");
    ::engine::check_cell(row, column);
    for (size_t i = 0; i < list->size(); ++i) {
        auto watch = std::dynamic_pointer_cast<CellWatchObject>(list->at(i));
        if (watch && watch->row() == row && watch->column() == column)
            return static_cast<int32_t>(i);
    }
    list->insert(list->size(), std::make_shared<CellWatchObject>(row, column));
    return static_cast<int32_t>(list->size() - 1);
}

int32_t collection_add(void* self, int32_t row, int32_t column) {
    return call<int32_t>(-1, [&] { return add_watch(self, row, column); });
}

int32_t collection_add_named(void* self, const StringArg* cell_name) {
    return call<int32_t>(-1, [&] {
        ::engine::CellPos cell = ::engine::parse_cell_name(text(cell_name, "cellName"));
        return add_watch(self, cell.row, cell.column);
    });
}

const EngineClass<api::CellWatchCollection::type> kCellWatchCollection = {
    ENGINE_STATIC(api::CellWatchCollection::ctor_000_CellWatchCollection, collection_new),
    ENGINE_METHOD(api::CellWatchCollection::call_000_Add, collection_add),
    ENGINE_METHOD(api::CellWatchCollection::call_001_Add, collection_add_named),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
