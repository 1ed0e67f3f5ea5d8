// Hyperlinks over the engine: Hyperlink and HyperlinkCollection (a sheet's, reached through
// Worksheet.hyperlinks).
#include "engine_cells.h"

#include "engine/text_limits.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;

void* worksheet_get_hyperlinks(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(hyperlinks_of(*receiver_as<WorksheetObject>(self))); });
}

const EngineClass<api::Worksheet::type> kWorksheetHyperlinks = {
    ENGINE_METHOD(api::Worksheet::get_Hyperlinks, worksheet_get_hyperlinks),
};

// ---- hyperlinks ---------------------------------------------------------------------------------

int32_t add_link(void* self, const Area& area, const StringArg* address, const StringArg* shown, const StringArg* tip) {
    // The common end of the three Add forms. It has no call wrapper of its own, so it has to run
    // inside a caller's. Both strings start empty and go through optional_text, because two of the
    // three forms pass nullptr for shown and tip. The address is read last, as an argument of
    // add_hyperlink, so if reading it throws, no link has been added.
    auto links = receiver_as<HyperlinkCollectionObject>(self);
    std::string text_to_display, screen_tip;
    optional_text(shown, text_to_display);
    optional_text(tip, screen_tip);
    return static_cast<int32_t>(links->sheet().add_hyperlink(area, text(address, "address"), text_to_display, screen_tip));
}

// Takes a first cell and counts, where links_add_corners takes two cells: 2 rows and 3 columns
// from B2 cover B2:D3.
int32_t links_add(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns, const StringArg* address) {
    return call<int32_t>(-1, [&] { return add_link(self, sized_area(row, column, rows, columns), address, nullptr, nullptr); });
}
int32_t links_add_named(void* self, const StringArg* cell_name, int32_t rows, int32_t columns, const StringArg* address) {
    return call<int32_t>(-1, [&] {
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        return add_link(self, sized_area(pos.row, pos.column, rows, columns), address, nullptr, nullptr);
    });
}
int32_t links_add_corners(void* self, const StringArg* first, const StringArg* last, const StringArg* address,
                          const StringArg* shown, const StringArg* tip) {
    return call<int32_t>(-1, [&] {
        ::engine::CellPos a = ::engine::parse_cell_name(text(first, "startCellName"));
        ::engine::CellPos b = ::engine::parse_cell_name(text(last, "endCellName"));
        // The one form that passes a display text and a tip on. Both corner names are parsed
        // before add_link resolves the collection or reads the address, so a bad name fails first.
        return add_link(self, ::engine::make_area(a.row, a.column, b.row, b.column), address, shown, tip);
    });
}

const EngineClass<api::HyperlinkCollection::type> kHyperlinkCollection = {
    ENGINE_METHOD(api::HyperlinkCollection::call_000_Add, links_add),
    ENGINE_METHOD(api::HyperlinkCollection::call_001_Add, links_add_named),
    ENGINE_METHOD(api::HyperlinkCollection::call_002_Add, links_add_corners),
};

PyRef link_get_address(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<HyperlinkObject>(self)->link().address); });
}
void link_set_address(void* self, const StringArg* value) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        std::string address = text(value, "value");
        // Checked before the assignment, so a refused empty text leaves the link with its old
        // address.
        if (address.empty())
            throw_argument("A hyperlink needs an address");
        // What is stored is the result of link_address, so link_get_address gives back that form
        // and not the raw argument.
        link->link().address = ::engine::link_address(std::move(address));
    });
}
// The text a link shows is its first cell's value ("" for a cell holding nothing).
PyRef link_get_text(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto link = receiver_as<HyperlinkObject>(self);
        // For a link over B2:D4 this reads B2; the other cells of the area have no say in the
        // text.
        const ::engine::Area& area = link->link().area;
        return new_text(link->sheet().string_value(area.first_row, area.first_column));
    });
}
void link_set_text(void* self, const StringArg* value) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        std::string shown;
        optional_text(value, shown);
        // Not a field written on the link, as the tip is: the sheet makes the change from the
        // link's position, because link_get_text reads the cell.
        link->sheet().set_hyperlink_text(link->position(), shown);
    });
}
PyRef link_get_tip(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<HyperlinkObject>(self)->link().screen_tip); });
}
void link_set_tip(void* self, const StringArg* value) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        std::string tip;
        optional_text(value, tip);
        ::engine::check_units("the hyperlink's screen tip", tip, ::engine::kMaxHyperlinkUnits);
        // Reached only when check_units has returned, so a tip it refuses by throwing leaves the
        // old one in place.
        link->link().screen_tip = tip;
    });
}
void* link_get_area(void* self) {
    return call<void*>(nullptr, [&] { return new_cell_area(receiver_as<HyperlinkObject>(self)->link().area); });
}
// TargetModeType: External 0, FilePath 1, Email 2, CellReference 3 (the engine's order).
int32_t link_get_type(void* self) {
    // The engine's enum value is cast as it is, with no table between, so reordering that enum
    // would change the numbers callers see.
    return call<int32_t>(0, [&] { return static_cast<int32_t>(receiver_as<HyperlinkObject>(self)->link().link_type()); });
}
void link_delete(void* self) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        // The link is identified by its position, not by its area or address, so two links over
        // the same cells stay distinct.
        link->sheet().remove_hyperlink(link->position());
    });
}

const EngineClass<api::Hyperlink::type> kHyperlink = {
    ENGINE_METHOD(api::Hyperlink::get_Address, link_get_address),
    ENGINE_METHOD(api::Hyperlink::set_Address, link_set_address),
    ENGINE_METHOD(api::Hyperlink::get_TextToDisplay, link_get_text),
    ENGINE_METHOD(api::Hyperlink::set_TextToDisplay, link_set_text),
    ENGINE_METHOD(api::Hyperlink::get_ScreenTip, link_get_tip),
    ENGINE_METHOD(api::Hyperlink::set_ScreenTip, link_set_tip),
    ENGINE_METHOD(api::Hyperlink::get_Area, link_get_area),
    ENGINE_METHOD(api::Hyperlink::get_LinkType, link_get_type),
    ENGINE_METHOD(api::Hyperlink::call_000_Delete, link_delete),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
