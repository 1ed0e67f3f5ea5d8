// Lists of objects this side keeps (a list of cell watches or of sort keys made from Python).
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

}  // namespace bridge
}  // namespace interop
