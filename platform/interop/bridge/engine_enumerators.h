#pragma once
// Enumerators of the engine's collections and areas. Each is an IEnumerator object that the untyped
// MoveNext advances: a step function gives the next element (false at the end) and raises what the
// collection raises when it changed or its entity is gone. The collections that Python iterates
// through the untyped IEnumerable (Duvov, Row, RowCollection, ExternalLinkCollection) register
// a source of their enumerator; the members that return an IEnumerator hand one out through
// fill_enumerator, those that return an ArrayList through fill_array_list and those that return a
// typed array through typed_array_handle.

#include <functional>
#include <memory>
#include <vector>

#include "engine_bridge.h"
#include "engine_cells.h"

namespace interop {
namespace bridge {

// The message of a collection changed while it is enumerated.
constexpr const char kCollectionModified[] = "Collection was modified; enumeration operation may not execute.";

// The next element into `item`, false at the end.
using EnumerationStep = std::function<bool(clr::ObjectRef& item)>;

// A new enumerator over the elements a step gives.
clr::ObjectRef new_enumerator(EnumerationStep step);
// A new enumerator over a list of elements made for it.
clr::ObjectRef list_enumerator(std::vector<clr::ObjectRef> items);
// A new enumerator of the rows of a RowCollection that hold cells or settings, failing once the rows
// it holds change.
clr::ObjectRef rows_enumerator(const std::shared_ptr<RowCollectionObject>& rows);
// A new enumerator of the cells of areas of the owner's sheet: every cell of each area row by row,
// area after area, a cell that an earlier area holds only once (as many cells as the areas cover).
clr::ObjectRef area_cells_enumerator(const std::shared_ptr<SheetBoundObject>& owner, std::vector<::engine::Area> areas);

// An IEnumerator result of a delegate (a CLR object in the record; null gives None).
void fill_enumerator(CollectionArg* out, const clr::ObjectRef& enumerator);
// An ArrayList result of a delegate: a new list of the items.
void fill_array_list(CollectionArg* out, std::vector<clr::ObjectRef> items);
// A typed array result of a delegate: a new handle of a CLR array of the element type (its full CLR
// name, "System.Int32") holding the items; System.NotSupportedException when the API has none.
void* typed_array_handle(const char* element_type, std::vector<clr::ObjectRef> items);
// An Int32[] result of a delegate: a new handle of a CLR array of the values.
void* int32_array_handle(const std::vector<int32_t>& values);

}  // namespace bridge
}  // namespace interop
