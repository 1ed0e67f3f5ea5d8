// Cell watches: Orvane.Tabrix.CellWatch (one watched cell, by row and column or by name) and
// Orvane.Tabrix.CellWatchCollection (a sheet's cell_watches, over the engine sheet's watches, or one
// made from Python), a typed list of watches. A cell is watched once: adding it again gives the index
// of its watch.
#include <map>
#include <optional>

#include "engine_bridge.h"
#include "object_list.h"

namespace interop {
namespace bridge {
namespace {

// A watch made from Python holds its cell; one a sheet's list holds (gave, or took in) is a view of
// the sheet's watch of its key, and keeps the cell it had last once the watch leaves the list.
class CellWatchObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.CellWatch";
    explicit CellWatchObject(::engine::CellPos cell)
        : ModelObject(bridge::bound_type_of<CellWatchObject>()), m_cell(cell) {}
    int32_t row() const { return cell().row; }
    int32_t column() const { return cell().column; }
    void set_row(int32_t row) {
        ::engine::check_row(row);
        move({row, cell().column});
    }
    void set_column(int32_t column) {
        ::engine::check_column(column);
        move({cell().row, column});
    }
    void move(::engine::CellPos to) {
        ::engine::CellWatches* list = listed();
        if (list != nullptr)
            list->move(m_key, to);
        m_cell = to;
    }
    // The cell, as the sheet's list has it while the watch is in it.
    ::engine::CellPos cell() const {
        if (::engine::CellWatches* list = listed()) {
            const size_t at = list->find(m_key);
            if (at != ::engine::CellWatches::npos && list->items()[at].cell)
                m_cell = *list->items()[at].cell;
        }
        return m_cell;
    }
    // Becomes the view of the sheet's watch of a key.
    void bind(const std::shared_ptr<::engine::Worksheet>& sheet, uint64_t key) {
        m_sheet = sheet;
        m_key = key;
    }
    uint64_t key() const { return m_key; }

private:
    ::engine::CellWatches* listed() const {
        std::shared_ptr<::engine::Worksheet> sheet = m_sheet.lock();
        return sheet ? &sheet->cell_watches() : nullptr;
    }
    mutable ::engine::CellPos m_cell;
    std::weak_ptr<::engine::Worksheet> m_sheet;
    uint64_t m_key = 0;
};

Receiver<CellWatchObject> watch_of(void* self) { return receiver_as<CellWatchObject>(self); }

void* watch_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<CellWatchObject>(::engine::CellPos{0, 0})); });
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
        watch->move(::engine::parse_cell_name(text(value, "value")));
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

// A sheet's cell_watches (an owned part, one per sheet): a typed list over the engine sheet's watches,
// whose elements are views of them. A watch put in the list becomes the view of the one it makes.
class SheetWatchesObject : public SheetBoundObject, public TypedList {
public:
    SheetWatchesObject(WorkbookObject& root, const std::shared_ptr<::engine::Worksheet>& sheet)
        : SheetBoundObject(bridge::bound_type(kCollectionName), root, true, sheet),
          m_follower(std::make_shared<const ::engine::Worksheet::ShiftFollower>(
              [this](const ::engine::SheetShift&) { keep_cells(); })) {
        sheet->add_shift_follower(m_follower);
    }
    ::engine::CellWatches& watches() const { return sheet().cell_watches(); }

    const clr::Type* element_type() const override { return bridge::bound_type(CellWatchObject::kClrName); }
    size_t size() const override { return watches().size(); }
    clr::ObjectRef at(size_t index) const override {
        const ::engine::CellWatch& w = watches().items().at(index);
        if (!w.cell)
            return nullptr;
        // A view put in another list since stands for that list's watch now.
        std::shared_ptr<CellWatchObject> view = m_views[w.key].lock();
        if (view == nullptr || view->key() != w.key) {
            view = std::make_shared<CellWatchObject>(*w.cell);
            view->bind(sheet_ref(), w.key);
            m_views[w.key] = view;
        }
        return view;
    }
    void set(size_t index, clr::ObjectRef item) override {
        auto watch = watch_of(item);
        bind(watch, watches().set(index, cell_of(watch)));
    }
    void insert(size_t position, clr::ObjectRef item) override {
        auto watch = watch_of(item);
        bind(watch, watches().insert(position, cell_of(watch)));
    }
    void remove_at(size_t index) override { watches().remove_at(index); }
    void clear() override { watches().clear(); }

private:
    static std::shared_ptr<CellWatchObject> watch_of(const clr::ObjectRef& item) {
        auto watch = std::dynamic_pointer_cast<CellWatchObject>(item);
        if (item && !watch)
            throw_argument(std::string("The list holds only objects of type '") + CellWatchObject::kClrName + "'.");
        return watch;
    }
    static std::optional<::engine::CellPos> cell_of(const std::shared_ptr<CellWatchObject>& watch) {
        return watch ? std::optional<::engine::CellPos>(watch->cell()) : std::nullopt;
    }
    void bind(const std::shared_ptr<CellWatchObject>& watch, uint64_t key) {
        if (watch == nullptr)
            return;
        auto was = m_views.find(watch->key());
        if (was != m_views.end() && was->second.lock() == watch)
            m_views.erase(was);
        watch->bind(sheet_ref(), key);
        m_views[key] = watch;
    }
    // After a shift: each view reads its watch's cell while it has one, so a watch that left the
    // list keeps the cell it had before.
    void keep_cells() {
        for (auto it = m_views.begin(); it != m_views.end();) {
            std::shared_ptr<CellWatchObject> view = it->second.lock();
            if (view == nullptr || view->key() != it->first || watches().find(it->first) == ::engine::CellWatches::npos) {
                it = m_views.erase(it);
            } else {
                view->cell();
                ++it;
            }
        }
    }
    std::shared_ptr<const ::engine::Worksheet::ShiftFollower> m_follower;
    mutable std::map<uint64_t, std::weak_ptr<CellWatchObject>> m_views;
};

void* collection_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<WatchListObject>()); });
}

void* worksheet_get_cell_watches(void* self) {
    static const clr::Type* const type = bridge::bound_type(kCollectionName);
    return call<void*>(nullptr, [&] {
        auto ws = receiver_as<WorksheetObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws->sheet_ref();
        WorkbookObject& root = ws->root();
        return handle_of(root.part<SheetWatchesObject>(PartKey(sheet.get(), type, 0),
                                                       [&] { return new SheetWatchesObject(root, sheet); }));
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
    if (auto sheet_list = dynamic_cast<SheetWatchesObject*>(list))
        return static_cast<int32_t>(sheet_list->watches().add({row, column}));
    ::engine::check_cell(row, column);
    for (size_t i = 0; i < list->size(); ++i) {
        auto watch = std::dynamic_pointer_cast<CellWatchObject>(list->at(i));
        if (watch && watch->row() == row && watch->column() == column)
            return static_cast<int32_t>(i);
    }
    list->insert(list->size(), std::make_shared<CellWatchObject>(::engine::CellPos{row, column}));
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
