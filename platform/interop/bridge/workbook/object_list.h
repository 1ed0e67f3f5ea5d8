// Lists of objects this side keeps (cell watches, allow-edit ranges), and a sheet's list of them: an
// owned part, one per sheet, whose elements follow the sheet's rows and columns as they are inserted
// and deleted. An element that loses all its cells leaves the list, keeping its cells.
#pragma once

#include <memory>
#include <vector>

#include "engine_bridge.h"

namespace interop {
namespace bridge {

// A typed list of objects (or nulls) of an element type.
class ObjectList : public TypedList {
public:
    explicit ObjectList(const clr::Type* element) : m_element(element) {}
    const clr::Type* element_type() const override { return m_element; }
    size_t size() const override { return m_items.size(); }
    clr::ObjectRef at(size_t index) const override { return m_items.at(index); }
    void set(size_t index, clr::ObjectRef item) override { m_items.at(index) = std::move(item); }
    void insert(size_t position, clr::ObjectRef item) override {
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    }
    void remove_at(size_t index) override { m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index)); }
    void clear() override { m_items.clear(); }

protected:
    std::vector<clr::ObjectRef> m_items;

private:
    const clr::Type* m_element;
};

class SheetFollowingList : public SheetBoundObject, public ObjectList {
public:
    // Moves an element (not null) by a shift; false, leaving it as it was, when it loses all its cells.
    using Follow = bool (*)(clr::Object& element, const ::engine::SheetShift& shift);

    SheetFollowingList(const char* clr_name, const char* element_name, WorkbookObject& root,
                       const std::shared_ptr<::engine::Worksheet>& sheet, Follow follow)
        : SheetBoundObject(bridge::bound_type(clr_name), root, true, sheet),
          ObjectList(bridge::bound_type(element_name)),
          m_follower(std::make_shared<const ::engine::Worksheet::ShiftFollower>(
              [this, follow](const ::engine::SheetShift& shift) {
                  std::vector<clr::ObjectRef> kept;
                  for (clr::ObjectRef& item : m_items)
                      if (!item || follow(*item, shift))
                          kept.push_back(std::move(item));
                  m_items.swap(kept);
              })) {
        sheet->add_shift_follower(m_follower);
    }

private:
    std::shared_ptr<const ::engine::Worksheet::ShiftFollower> m_follower;
};

}  // namespace bridge
}  // namespace interop
