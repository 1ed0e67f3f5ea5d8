// Enumerators of the engine's collections and areas: the cells of a sheet (Duvov) and of a row in
// row-major order, the rows of a RowCollection, the cells of a Range, and the enumerator object
// the other engine members hand out (engine_enumerators.h).
//
// A collection enumerator follows the CLR rule: once the collection changes (a cell made or
// removed, a row gained or lost), the next MoveNext raises System.InvalidOperationException
// "Collection was modified; enumeration operation may not execute."; changing the values of the
// cells it holds is no change of the collection. It sees such a change through the sheet's cell
// count (and, for rows, its row settings), its count of inserts and deletes (which move cells and
// rows without changing how many there are) and through the next element it is about to give.
#include "engine_enumerators.h"

#include <algorithm>

#include "engine_cells.h"
#include "generic_array_impl.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {

namespace {

using ::engine::Area;
using ::engine::CellPos;

const clr::Type* enumerator_type() {
    static const clr::Type* const type = [] {
        const char* name = "Orvane.Lynkfab.Interop.EngineEnumerator";
        if (const clr::Type* found = clr::Type::find(name))
            return found;
        return clr::Type::define(name, clr::TypeKind::Class, nullptr,
                                 {untyped::ienumerator_type(), clr::types::idisposable()});
    }();
    return type;
}

class EngineEnumerator : public clr::Object, public untyped::Enumeration {
public:
    explicit EngineEnumerator(EnumerationStep step) : clr::Object(enumerator_type()), m_step(std::move(step)) {}

    bool next(clr::ObjectRef& item) override {
        if (is_disposed())
            throw clr::Exception("System.ObjectDisposedException", "Cannot access a disposed object.");
        try {
            return m_step(item);
        } catch (const ::engine::EngineError& error) {
            throw clr_error(error);
        }
    }

private:
    EnumerationStep m_step;
};

// The stored cells of an area of the owner's sheet as Cell objects, failing once the area gains
// or loses a cell.
clr::ObjectRef stored_cells_enumerator(const std::shared_ptr<SheetBoundObject>& owner, const Area& area) {
    const ::engine::Worksheet& sheet = owner->sheet();
    struct State {
        std::vector<CellPos> cells;
        size_t next = 0;
        size_t sheet_count = 0;  // the sheet's cell count when the area was last seen unchanged
        uint64_t shifts = 0;     // and its count of inserts and deletes
    };
    auto state = std::make_shared<State>();
    state->cells = sheet.stored_cells(area);
    state->sheet_count = sheet.cell_count();
    state->shifts = sheet.shift_count();
    return new_enumerator([owner, area, state](clr::ObjectRef& item) {
        const ::engine::Worksheet& now = owner->sheet();
        if (now.shift_count() != state->shifts)
            throw_invalid_operation(kCollectionModified);
        if (now.cell_count() != state->sheet_count) {
            if (now.stored_cell_count(area) != state->cells.size())
                throw_invalid_operation(kCollectionModified);
            state->sheet_count = now.cell_count();
        }
        if (state->next >= state->cells.size())
            return false;
        const CellPos p = state->cells[state->next];
        if (now.find_cell(p.row, p.column) == nullptr)
            throw_invalid_operation(kCollectionModified);
        ++state->next;
        item = CellObject::make(owner->root(), owner->sheet_ref(), p.row, p.column);
        return true;
    });
}

// GetEnumerator of the untyped IEnumerable for the sheet's collections.
clr::ObjectRef sheet_enumerator(const clr::ObjectRef& receiver) {
    if (auto cells = std::dynamic_pointer_cast<CellsObject>(receiver)) {
        cells->check_usable();
        return stored_cells_enumerator(cells, kWholeSheet);
    }
    if (auto row = std::dynamic_pointer_cast<RowObject>(receiver)) {
        row->check_usable();
        return stored_cells_enumerator(row, Area{row->index(), 0, row->index(), ::engine::kMaxColumn});
    }
    if (auto rows = std::dynamic_pointer_cast<RowCollectionObject>(receiver)) {
        rows->check_usable();
        return rows_enumerator(rows);
    }
    return nullptr;
}

const bool kSheetEnumerators = [] {
    untyped::add_enumerator_source(&sheet_enumerator);
    return true;
}();

// Range.GetEnumerator: every cell of the range, row by row.
void range_get_enumerator(void* self, CollectionArg* out) {
    call_void([&] {
        auto range = receiver_as<RangeObject>(self);
        fill_enumerator(out, area_cells_enumerator(range, {range->area()}));
    });
}

const EngineClass<api::Range::type> kRangeEnumerator = {
    ENGINE_METHOD(api::Range::call_000_GetEnumerator, range_get_enumerator),
};

}  // namespace

// The rows of a RowCollection, failing once the rows it holds change.
clr::ObjectRef rows_enumerator(const std::shared_ptr<RowCollectionObject>& rows) {
    struct State {
        std::vector<int32_t> rows;
        size_t next = 0;
        size_t cells = 0, settings = 0;  // the sheet's cell and row-setting counts last seen unchanged
        uint64_t shifts = 0;             // and its count of inserts and deletes
    };
    auto state = std::make_shared<State>();
    const ::engine::Worksheet& sheet = rows->sheet();
    state->rows = rows->present_rows();
    state->cells = sheet.cell_count();
    state->settings = sheet.row_infos().size();
    state->shifts = sheet.shift_count();
    return new_enumerator([rows, state](clr::ObjectRef& item) {
        const ::engine::Worksheet& now = rows->sheet();
        if (now.shift_count() != state->shifts)
            throw_invalid_operation(kCollectionModified);
        if (now.cell_count() != state->cells || now.row_infos().size() != state->settings) {
            if (rows->present_rows() != state->rows)
                throw_invalid_operation(kCollectionModified);
            state->cells = now.cell_count();
            state->settings = now.row_infos().size();
        }
        if (state->next >= state->rows.size())
            return false;
        item = std::make_shared<RowObject>(rows->root(), rows->sheet_ref(), state->rows[state->next++]);
        return true;
    });
}

clr::ObjectRef new_enumerator(EnumerationStep step) { return std::make_shared<EngineEnumerator>(std::move(step)); }

clr::ObjectRef list_enumerator(std::vector<clr::ObjectRef> items) {
    auto state = std::make_shared<std::pair<std::vector<clr::ObjectRef>, size_t>>(std::move(items), 0);
    return new_enumerator([state](clr::ObjectRef& item) {
        if (state->second >= state->first.size())
            return false;
        item = state->first[state->second++];
        return true;
    });
}

clr::ObjectRef area_cells_enumerator(const std::shared_ptr<SheetBoundObject>& owner, std::vector<Area> areas) {
    owner->sheet();
    struct State {
        std::vector<Area> areas;
        size_t area = 0;
        int32_t row = 0, column = 0;
        bool started = false;
    };
    auto state = std::make_shared<State>();
    state->areas = std::move(areas);
    return new_enumerator([owner, state](clr::ObjectRef& item) {
        owner->sheet();
        State& s = *state;
        auto covered_before = [&](int32_t row, int32_t column) {
            for (size_t i = 0; i < s.area; ++i)
                if (s.areas[i].contains(row, column))
                    return true;
            return false;
        };
        while (s.area < s.areas.size()) {
            const Area& a = s.areas[s.area];
            if (!s.started) {
                s.row = a.first_row;
                s.column = a.first_column;
                s.started = true;
            } else if (s.column < a.last_column) {
                ++s.column;
            } else if (s.row < a.last_row) {
                ++s.row;
                s.column = a.first_column;
            } else {
                ++s.area;
                s.started = false;
                continue;
            }
            if (covered_before(s.row, s.column)) {
                // Skip the rest of this row's run inside the earlier area at once.
                int32_t last = s.column;
                for (size_t i = 0; i < s.area; ++i) {
                    const Area& e = s.areas[i];
                    if (e.contains(s.row, s.column))
                        last = std::max(last, std::min(e.last_column, a.last_column));
                }
                s.column = last;
                continue;
            }
            item = CellObject::make(owner->root(), owner->sheet_ref(), s.row, s.column);
            return true;
        }
        return false;
    });
}

void fill_enumerator(CollectionArg* out, const clr::ObjectRef& enumerator) {
    if (out == nullptr)
        throw_argument_null("out");
    *out = CollectionArg{kClrObject, 0, nullptr, 0};
    if (!enumerator)
        return;
    out->payload = clr::new_handle(enumerator);
    out->type_key = enumerator->type()->key();
}

void fill_array_list(CollectionArg* out, std::vector<clr::ObjectRef> items) {
    fill_enumerator(out, std::make_shared<untyped::TestList>(std::move(items), untyped::ListShape::kArrayList));
}

void* typed_array_handle(const char* element_type, std::vector<clr::ObjectRef> items) {
    const generic::ElementTag* tag = generic::element_by_name(element_type);
    if (tag == nullptr)
        throw_not_supported(std::string("The API has no array of ") + element_type + ".");
    return handle_of(std::make_shared<generic::TypedArray>(*tag, std::move(items)));
}

void* int32_array_handle(const std::vector<int32_t>& values) { return handle_of(generic::int32_array(values)); }

}  // namespace bridge
}  // namespace interop
