// The style members of Workbook, Duvov, Cell and Range over the engine: styles are read as copies
// and go back through set_style (every part) or apply_style (the parts a StyleFlag names).
#include "engine_styles.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/validation.h"
#include "engine_enumerators.h"
#include "generic_array_impl.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Style;
using ::engine::StyleFlags;

// Callers pass the name held by the engine's style, not the text the caller typed, so the handle's
// origin records the engine's own spelling of the name.
StyleOrigin named_origin(const std::string& name) {
    StyleOrigin origin;
    origin.kind = StyleOrigin::Kind::Named;
    origin.name = name;
    return origin;
}

// ---- Workbook -----------------------------------------------------------------------------------

void* workbook_styles_call_000_CreateStyle(void* self) {
    // No origin is given for a newly created style, unlike the named, default and cell styles
    // below, which say where they were read from.
    return call<void*>(nullptr, [&] {
        auto wb = receiver_as<WorkbookObject>(self);
        return new_style_handle(*wb, wb->engine().create_style());
    });
}

// The built-in style (added to the workbook's named styles when first asked for).
void* workbook_styles_call_000_CreateBuiltinStyle(void* self, int32_t type) {
    return call<void*>(nullptr, [&] {
        auto wb = receiver_as<WorkbookObject>(self);
        // The raw integer passes through enum_arg under the enumeration's name first, so the cast
        // to the engine's enum sees only what enum_arg hands back.
        auto kind = static_cast<::engine::BuiltinStyle>(enum_arg(type, "Orvane.Tabrix.BuiltinStyleType", "type"));
        const Style& style = wb->engine().builtin_style(kind);
        return new_style_handle(*wb, style, named_origin(style.name));
    });
}

// The index is a position in the workbook's style pool, the same numbering that cell_style_index
// returns and CountOfStylesInPool bounds.
void* workbook_styles_call_000_GetStyleInPool(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto wb = receiver_as<WorkbookObject>(self);
        const ::engine::StylePool& pool = wb->engine().styles();
        // Valid indexes run from 0 to size() - 1: with 5 styles, 4 passes and 5 throws. The test
        // has to come before the cast to uint32_t below, where -1 would turn into 4294967295.
        if (index < 0 || static_cast<size_t>(index) >= pool.size())
            throw_out_of_range("index", "The workbook's pool holds " + std::to_string(pool.size()) +
                                            " styles; " + std::to_string(index) + " is not one of them.");
        return new_style_handle(*wb, pool.get(static_cast<uint32_t>(index)));
    });
}

// A named style, or a built-in style by its name ("Good", "Heading 1"); None when neither.
void* workbook_styles_call_000_GetNamedStyle(void* self, const StringArg* name) {
    return call<void*>(nullptr, [&]() -> void* {
        auto wb = receiver_as<WorkbookObject>(self);
        const Style* style = wb->engine().find_named_style(text(name, "name"));
        // An unknown name is an ordinary result here: the caller gets a null handle and no
        // exception is thrown.
        if (style == nullptr)
            return nullptr;
        return new_style_handle(*wb, *style, named_origin(style->name));
    });
}

// The size is narrowed to int32_t to match the signed index that GetStyleInPool takes; the usable
// indexes are 0 to this count less one.
int32_t workbook_styles_get_CountOfStylesInPool(void* self) {
    return call<int32_t>(0, [&] {
        return static_cast<int32_t>(receiver_as<WorkbookObject>(self)->engine().styles().size());
    });
}

// The Default kind marks the copy as the workbook's default style; the origin's name and area keep
// their initial values because neither applies.
void* workbook_styles_get_DefaultStyle(void* self) {
    return call<void*>(nullptr, [&] {
        auto wb = receiver_as<WorkbookObject>(self);
        StyleOrigin origin;
        origin.kind = StyleOrigin::Kind::Default;
        return new_style_handle(*wb, wb->engine().default_style(), origin);
    });
}

// None gives the default style back its built-in form (Calibri 11, General).
void workbook_styles_set_DefaultStyle(void* self, void* value) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        // A null handle is dealt with here, before style_argument is reached. Both arms of the
        // conditional yield one Style value, a temporary that lives until set_default_style
        // returns.
        wb->engine().set_default_style(value != nullptr ? style_argument(value, "value") : Style());
    });
}

// The colour object keeps a shared reference to its workbook in owner. Its colour stays as
// constructed until the caller changes it, and tabrix_color later reads it back when the handle is
// passed to a border method.
void* workbook_styles_call_000_CreateTabrixColor(void* self) {
    return call<void*>(nullptr, [&] {
        auto color = std::make_shared<TabrixColorObject>();
        color->owner = receiver_as<WorkbookObject>(self).shared();
        return handle_of(color);
    });
}

// The distinct fonts of the styles in the pool, default first; each is a copy (changing one
// changes no style).
void* workbook_styles_call_000_GetFonts(void* self) {
    return call<void*>(nullptr, [&] {
        auto wb = receiver_as<WorkbookObject>(self);
        const ::engine::StylePool& pool = wb->engine().styles();
        // These pointers refer to fonts inside the pool's own styles, so nothing in the loop may
        // add to the pool or otherwise move its styles while they are in use.
        std::vector<const ::engine::Font*> seen;
        std::vector<clr::ObjectRef> fonts;
        for (uint32_t id = 0; id < pool.size(); ++id) {
            const Style& style = pool.get(id);
            // Fonts are compared by value, not by address, since two styles can hold equal fonts
            // in separate objects. Styles with fonts A, B, A, C give the list A, B, C, in order of
            // first appearance. The scan is linear, so the cost grows with styles times distinct
            // fonts.
            bool known = std::any_of(seen.begin(), seen.end(), [&](const ::engine::Font* f) { return *f == style.font; });
            if (known)
                continue;
            seen.push_back(&style.font);
            // Each font is wrapped around a StyleObject of its own, so two fonts in the returned
            // array never share a style object.
            fonts.push_back(std::make_shared<FontObject>(std::make_shared<StyleObject>(*wb, style)));
        }
        return typed_array_handle("Orvane.Tabrix.Font", std::move(fonts));
    });
}

// Pairs the API members with the functions above. The number in a member's name tells overloads
// apart, so a new overload needs its own function and its own entry.
const EngineClass<api::Workbook::type> kWorkbookStyles = {
    ENGINE_METHOD(api::Workbook::call_000_GetFonts, workbook_styles_call_000_GetFonts),
    ENGINE_METHOD(api::Workbook::call_000_CreateStyle, workbook_styles_call_000_CreateStyle),
    ENGINE_METHOD(api::Workbook::call_000_CreateBuiltinStyle, workbook_styles_call_000_CreateBuiltinStyle),
    ENGINE_METHOD(api::Workbook::call_000_GetStyleInPool, workbook_styles_call_000_GetStyleInPool),
    ENGINE_METHOD(api::Workbook::call_000_GetNamedStyle, workbook_styles_call_000_GetNamedStyle),
    ENGINE_METHOD(api::Workbook::get_CountOfStylesInPool, workbook_styles_get_CountOfStylesInPool),
    ENGINE_METHOD(api::Workbook::get_DefaultStyle, workbook_styles_get_DefaultStyle),
    ENGINE_METHOD(api::Workbook::set_DefaultStyle, workbook_styles_set_DefaultStyle),
    ENGINE_METHOD(api::Workbook::call_000_CreateTabrixColor, workbook_styles_call_000_CreateTabrixColor),
};

// ---- Cell ---------------------------------------------------------------------------------------

template <class R, class F>
R on_cell(void* self, R on_error, F f) {
    // Both the receiver lookup and f run inside call, so an exception from either is raised within
    // it, with on_error supplied as the result for that case. R is deduced from on_error, which is
    // why callers cast nullptr to void*: a bare nullptr would make R std::nullptr_t. Callers with
    // nothing to return pass 0 and return 0.
    return call<R>(on_error, [&] {
        auto cell = receiver_as<CellObject>(self);
        return f(*cell, cell->sheet());
    });
}

// Reads the style at the cell's position and records that position in the handle's origin, so the
// handle knows which cell its copy came from.
void* cell_style(void* self) {
    return on_cell(self, static_cast<void*>(nullptr), [](CellObject& cell, ::engine::Worksheet& sheet) {
        StyleOrigin origin;
        origin.kind = StyleOrigin::Kind::Cell;
        // The order is first row, first column, last row, last column, with both ends included. A
        // cell at row 4, column 2 becomes {4, 2, 4, 2}, an area of exactly one cell.
        origin.area = ::engine::Area{cell.row(), cell.column(), cell.row(), cell.column()};
        return new_style_handle(cell.root(), sheet.style(cell.row(), cell.column()), origin);
    });
}

// The bool exists to match the overload's signature; it is ignored, and both overloads give the
// same result.
void* cell_style_checked(void* self, bool) { return cell_style(self); }

// The style the cell shows: its own with the formats of its conditional formats that hold.
void* cell_display_style(void* self) {
    return on_cell(self, static_cast<void*>(nullptr), [](CellObject& cell, ::engine::Worksheet& sheet) {
        StyleOrigin origin;
        origin.kind = StyleOrigin::Kind::Cell;
        origin.area = ::engine::Area{cell.row(), cell.column(), cell.row(), cell.column()};
        // Only the source of the style differs from cell_style: displayed_style works it out from
        // the sheet, while the origin still names the same single cell.
        return new_style_handle(cell.root(), ::engine::displayed_style(sheet, cell.row(), cell.column()), origin);
    });
}

// The bool is ignored here too, so the two display style overloads behave alike.
void* cell_display_style_of(void* self, bool) { return cell_display_style(self); }

// Writes through apply_style with every part flagged, over an area of one cell, so it takes the
// same engine path as cell_apply_style and differs from it only in the flags.
void cell_set_style(void* self, void* style) {
    on_cell(self, 0, [&](CellObject& cell, ::engine::Worksheet& sheet) {
        const ::engine::Area area{cell.row(), cell.column(), cell.row(), cell.column()};
        sheet.apply_style(area, style_argument(style, "style"), StyleFlags::everything());
        return 0;
    });
}

// The bool has no effect; the call is the same as SetStyle without it.
void cell_set_style_explicit(void* self, void* style, bool) { cell_set_style(self, style); }

void cell_apply_style(void* self, void* style, void* flag) {
    on_cell(self, 0, [&](CellObject& cell, ::engine::Worksheet& sheet) {
        // Both arguments are resolved before the sheet is touched, so a bad flag leaves the cell
        // unchanged. The style comes first, so it is the one reported when both are bad.
        const Style& s = style_argument(style, "style");
        const StyleFlags& f = flag_argument(flag, "flag");
        sheet.apply_style(::engine::Area{cell.row(), cell.column(), cell.row(), cell.column()}, s, f);
        return 0;
    });
}

// The cell's own style (0: the default style) as its index in the workbook's pool.
int32_t cell_style_index(void* self) {
    // The result can be given to GetStyleInPool on the same workbook to read the style itself.
    return on_cell(self, int32_t(0), [](CellObject& cell, ::engine::Worksheet& sheet) {
        return static_cast<int32_t>(sheet.style_id(cell.row(), cell.column()));
    });
}

bool cell_has_custom_style(void* self) {
    return on_cell(self, false, [](CellObject& cell, ::engine::Worksheet& sheet) {
        // The test looks at the style's id and not at its contents: id 0 stands for the default
        // style, and any other id counts as custom.
        return sheet.style_id(cell.row(), cell.column()) != 0;
    });
}

// HasCustomStyle and IsStyleSet share one function, so they always agree. Among the SetStyle
// overloads, 000 takes only a style, 001 adds the ignored bool and 002 takes a flag; Range numbers
// its overloads differently.
const EngineClass<api::Cell::type> kCellStyles = {
    ENGINE_METHOD(api::Cell::get_SharedStyleIndex, cell_style_index),
    ENGINE_METHOD(api::Cell::get_HasCustomStyle, cell_has_custom_style),
    ENGINE_METHOD(api::Cell::get_IsStyleSet, cell_has_custom_style),
    ENGINE_METHOD(api::Cell::call_000_GetDisplayStyle, cell_display_style),
    ENGINE_METHOD(api::Cell::call_001_GetDisplayStyle, cell_display_style_of),
    ENGINE_METHOD(api::Cell::call_000_GetStyle, cell_style),
    ENGINE_METHOD(api::Cell::call_001_GetStyle, cell_style_checked),
    ENGINE_METHOD(api::Cell::call_000_SetStyle, cell_set_style),
    ENGINE_METHOD(api::Cell::call_001_SetStyle, cell_set_style_explicit),
    ENGINE_METHOD(api::Cell::call_002_SetStyle, cell_apply_style),
};

// ---- Range --------------------------------------------------------------------------------------

template <class F>
void on_range(void* self, F f) {
    // The counterpart of on_cell for methods that return nothing: f has no result, so it can
    // signal failure only by throwing. It receives the range's whole area, not one cell.
    call_void([&] {
        auto range = receiver_as<RangeObject>(self);
        f(range->area(), range->sheet());
    });
}

// The whole area goes to the engine in a single apply_style call with every part flagged; there is
// no loop over cells here.
void range_set_style(void* self, void* style) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        sheet.apply_style(area, style_argument(style, "style"), StyleFlags::everything());
    });
}

// The bool is ignored, as in the matching Cell overload.
void range_set_style_explicit(void* self, void* style, bool) { range_set_style(self, style); }

void range_apply_style(void* self, void* style, void* flag) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        // The style is resolved in a statement of its own to fix the order. C++ does not set the
        // order in which arguments of one call are evaluated, so resolving both inside apply_style
        // could report either one first.
        const Style& s = style_argument(style, "style");
        sheet.apply_style(area, s, flag_argument(flag, "flag"));
    });
}

::engine::Color tabrix_color(void* handle) {
    // The colour may be absent: when argument_as gives back an empty pointer, the border takes the
    // engine's automatic colour instead of failing.
    auto color = argument_as<TabrixColorObject>(handle, "borderColor", true);
    return color ? color->color : ::engine::Color::automatic();
}

::engine::BorderLine border_line(int32_t style, const ::engine::Color& color) {
    // The cast relies on the engine's LineStyle using the same numbers as CellBorderType. A change
    // to either enumeration has to keep the two in step.
    return {static_cast<::engine::LineStyle>(enum_arg(style, "Orvane.Tabrix.CellBorderType", "borderStyle")), color};
}

::engine::BorderSide border_edge(int32_t edge, bool inside) {
    // As in border_line, the cast relies on the engine's BorderSide sharing the numbers of the
    // API's BorderType.
    auto side = static_cast<::engine::BorderSide>(enum_arg(edge, "Orvane.Tabrix.BorderType", "borderEdge"));
    bool is_inside = side == ::engine::BorderSide::Horizontal || side == ::engine::BorderSide::Vertical;
    bool is_outline = side == ::engine::BorderSide::Top || side == ::engine::BorderSide::Bottom ||
                      side == ::engine::BorderSide::Left || side == ::engine::BorderSide::Right;
    // Passing the enumeration check is not enough, because each method accepts only its own group
    // of sides. Top with inside true throws, and so does Vertical with inside false; a side in
    // neither group throws both ways. The message quotes the caller's raw number.
    if (inside ? !is_inside : !is_outline)
        throw_argument(std::string(inside ? "Inside borders are Horizontal or Vertical"
                                          : "An outline border is TopBorder, BottomBorder, LeftBorder or RightBorder") +
                       ", not " + std::to_string(edge) + ". (Parameter 'borderEdge')");
    return side;
}

// Applies one line to the four sides through four separate engine calls. It does no checking of
// its own, so the line must be complete before it gets here.
void outline(const ::engine::Area& area, ::engine::Worksheet& sheet, const ::engine::BorderLine& line) {
    for (::engine::BorderSide side : {::engine::BorderSide::Top, ::engine::BorderSide::Bottom,
                                      ::engine::BorderSide::Left, ::engine::BorderSide::Right})
        sheet.set_area_border(area, side, line);
}

void range_styles_call_000_SetOutlineBorders(void* self, int32_t style, void* color) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        // The line is built before outline begins, so a bad border style or colour throws while
        // all four edges are still as they were.
        outline(area, sheet, border_line(style, tabrix_color(color)));
    });
}

// Differs from the overload above only in how the colour arrives: as a ShlColorObject converted by
// color_of, not as a colour handle.
void range_styles_call_001_SetOutlineBorders(void* self, int32_t style, const ShlColorObject* color) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        outline(area, sheet, border_line(style, color_of(color, "borderColor")));
    });
}

// The elements of a typed array argument of an element type (CellBorderType[], Color[]), each
// element's bytes read as T; System.ArgumentNullException for a null array.
template <class T>
std::vector<T> array_values(const VariantArg* value, const char* element_type, const char* parameter) {
    // Elements are filled by memcpy, which is defined only for trivially copyable types; any other
    // T is refused at compile time.
    static_assert(std::is_trivially_copyable<T>::value, "array elements are read as their bytes");
    // The tag tells array_from_argument which element type to expect and also supplies the type
    // name for the error message below.
    const generic::ElementTag* element = &generic::element_named(element_type);
    // A missing argument and an argument that holds no array both end up as an empty reference, so
    // one test below covers them.
    clr::ObjectRef array = value == nullptr ? nullptr : generic::array_from_argument(*element, value);
    if (!array)
        throw_argument_null(parameter);
    auto typed = std::dynamic_pointer_cast<generic::TypedArray>(array);
    if (!typed)
        throw_argument(std::string("The array is not an array of ") + element->clr_name + ". (Parameter '" +
                       parameter + "')");
    std::vector<T> out;
    for (const clr::ObjectRef& item : typed->objects()) {
        // The value starts zeroed, and an element that is null, not a boxed value or too short
        // stays zero but still takes its place. Boxed 1 followed by null gives {1, 0} for int32_t,
        // so the result's length and positions match the array's.
        T v{};
        auto* boxed = dynamic_cast<const clr::BoxedValue*>(item.get());
        // A larger box is accepted, and only its first sizeof(T) bytes are used. Copying the bytes
        // also avoids reading them through a pointer that may not be aligned for T.
        if (boxed != nullptr && boxed->bytes().size() >= sizeof(T))
            std::memcpy(&v, boxed->bytes().data(), sizeof(T));
        out.push_back(v);
    }
    return out;
}

// The four edges by arrays: element 0 is the top edge, then the bottom, left and right edges, in
// both arrays. Every element is checked before any edge changes.
void range_styles_call_002_SetOutlineBorders(void* self, const VariantArg* styles, const VariantArg* colors) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        const std::vector<int32_t> line_styles = array_values<int32_t>(styles, "Orvane.Tabrix.CellBorderType", "borderStyles");
        const std::vector<ShlColorObject> line_colors = array_values<ShlColorObject>(colors, "System.Drawing.Color", "borderColors");
        // Both lengths are tested, styles first, before any element is indexed. Four styles with
        // three colours gives an error that says "not 3" and names borderColors.
        for (auto size : {std::make_pair(line_styles.size(), "borderStyles"),
                          std::make_pair(line_colors.size(), "borderColors")})
            if (size.first != 4)
                throw_argument("The outline takes four borders (top, bottom, left, right), not " +
                               std::to_string(size.first) + ". (Parameter '" + size.second + "')");
        // This order gives the array positions their meaning and has to stay in step with the
        // wording of the error above: element 2 of both arrays describes the left edge.
        const ::engine::BorderSide sides[] = {::engine::BorderSide::Top, ::engine::BorderSide::Bottom,
                                              ::engine::BorderSide::Left, ::engine::BorderSide::Right};
        // Building the lines and applying them must stay separate loops. If they were merged, a
        // bad element 2 would throw after the top and bottom edges had already been written.
        std::vector<::engine::BorderLine> lines;
        for (size_t i = 0; i < 4; ++i)
            lines.push_back(border_line(line_styles[i], color_of(&line_colors[i], "borderColors")));
        for (size_t i = 0; i < 4; ++i)
            sheet.set_area_border(area, sides[i], lines[i]);
    });
}

void range_styles_call_000_SetOutlineBorder(void* self, int32_t edge, int32_t style, void* color) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        // Passing false limits the edge to the four outline sides. Edge and line are arguments of
        // one call, so which error appears when both are bad is not fixed, but either one stops
        // the call before the sheet changes.
        sheet.set_area_border(area, border_edge(edge, false), border_line(style, tabrix_color(color)));
    });
}

// The same edge rule applies as in the overload above, with the colour given as a ShlColorObject.
void range_styles_call_001_SetOutlineBorder(void* self, int32_t edge, int32_t style, const ShlColorObject* color) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        sheet.set_area_border(area, border_edge(edge, false), border_line(style, color_of(color, "borderColor")));
    });
}

// Passing true to border_edge reverses the rule of SetOutlineBorder: only Horizontal and Vertical
// are accepted. One call sets one of them, so a full inner grid takes two calls.
void range_styles_call_000_SetInsideBorders(void* self, int32_t edge, int32_t style, void* color) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        sheet.set_area_border(area, border_edge(edge, true), border_line(style, tabrix_color(color)));
    });
}

// The styles of the source range's cells, each to the cell at the same offset from this range's
// first cell (a source larger than this range is cut to its size; one of another sheet or workbook
// gives its styles' formats).
void range_copy_style(void* self, void* source) {
    on_range(self, [&](const ::engine::Area& area, ::engine::Worksheet& sheet) {
        auto from = argument_as<RangeObject>(source, "range");
        ::engine::Worksheet& from_sheet = from->sheet();
        const ::engine::Area& src = from->area();
        // Both extents are the count less one, because areas include their last row and column. A
        // target of rows 2 to 5 and a source of rows 0 to 1 give min(3, 1) = 1, so two rows are
        // copied and the loops below run with <=.
        int32_t rows = std::min(area.last_row - area.first_row, src.last_row - src.first_row);
        int32_t columns = std::min(area.last_column - area.first_column, src.last_column - src.first_column);
        // The first factor is widened to 64 bits before multiplying, since 100000 rows by 30000
        // columns is 3000000000, too large for int32_t. The test comes before the reserve, so an
        // oversized copy fails without allocating; exactly 1048576 cells are allowed.
        if (static_cast<int64_t>(rows + 1) * (columns + 1) > 1048576)
            throw_out_of_range("range", "Styles are copied for at most 1048576 cells at once.");
        // All source styles are copied out before any is written, because the two ranges may
        // overlap. Copying rows 0 to 2 onto rows 1 to 3 cell by cell would overwrite row 1 before
        // it was read and spread row 0's style downwards. Holding Style values, not pool ids, also
        // lets the source belong to another workbook.
        std::vector<Style> styles;
        styles.reserve(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns + 1));
        for (int32_t r = 0; r <= rows; ++r)
            for (int32_t c = 0; c <= columns; ++c)
                styles.push_back(from_sheet.style(src.first_row + r, src.first_column + c));
        // The index relies on these loops visiting cells row by row, exactly as the reading loops
        // do. Changing the nesting of one pair alone would give styles to the wrong cells.
        size_t i = 0;
        for (int32_t r = 0; r <= rows; ++r)
            for (int32_t c = 0; c <= columns; ++c)
                sheet.set_style(area.first_row + r, area.first_column + c, styles[i++]);
    });
}

// The SetStyle numbering is the reverse of Cell's: here 000 is the overload with the bool and 001
// the one without. The two functions have different signatures, so the entries must not be swapped
// to look alike.
const EngineClass<api::Range::type> kRangeStyles = {
    ENGINE_METHOD(api::Range::call_000_CopyStyle, range_copy_style),
    ENGINE_METHOD(api::Range::call_000_SetStyle, range_set_style_explicit),
    ENGINE_METHOD(api::Range::call_001_SetStyle, range_set_style),
    ENGINE_METHOD(api::Range::call_000_ApplyStyle, range_apply_style),
    ENGINE_METHOD(api::Range::call_000_SetOutlineBorders, range_styles_call_000_SetOutlineBorders),
    ENGINE_METHOD(api::Range::call_001_SetOutlineBorders, range_styles_call_001_SetOutlineBorders),
    ENGINE_METHOD(api::Range::call_002_SetOutlineBorders, range_styles_call_002_SetOutlineBorders),
    ENGINE_METHOD(api::Range::call_000_SetOutlineBorder, range_styles_call_000_SetOutlineBorder),
    ENGINE_METHOD(api::Range::call_001_SetOutlineBorder, range_styles_call_001_SetOutlineBorder),
    ENGINE_METHOD(api::Range::call_000_SetInsideBorders, range_styles_call_000_SetInsideBorders),
};

// ---- Duvov --------------------------------------------------------------------------------------

const ::engine::Area kWholeSheet{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn};

// Works like on_cell for the sheet's cell collection: R again comes from on_error, so handle
// getters need the cast nullptr and setters return 0.
template <class R, class F>
R on_cells(void* self, R on_error, F f) {
    return call<R>(on_error, [&] {
        auto cells = receiver_as<CellsObject>(self);
        return f(*cells, cells->sheet());
    });
}

// Hands the work to the engine's column call and not to apply_style over a tall area, so the
// engine decides how the column and its cells take the flagged parts.
void cells_styles_call_000_ApplyColumnStyle(void* self, int32_t column, void* style, void* flag) {
    on_cells(self, 0, [&](CellsObject&, ::engine::Worksheet& sheet) {
        const Style& s = style_argument(style, "style");
        sheet.apply_column_style(column, s, flag_argument(flag, "flag"));
        return 0;
    });
}

// The row form of ApplyColumnStyle, with the same order of checks: style, then flag, then the
// change to the sheet.
void cells_styles_call_000_ApplyRowStyle(void* self, int32_t row, void* style, void* flag) {
    on_cells(self, 0, [&](CellsObject&, ::engine::Worksheet& sheet) {
        const Style& s = style_argument(style, "style");
        sheet.apply_row_style(row, s, flag_argument(flag, "flag"));
        return 0;
    });
}

// Every cell of the sheet: each column takes the parts, and so do the cells it holds.
void cells_styles_call_000_ApplyStyle(void* self, void* style, void* flag) {
    on_cells(self, 0, [&](CellsObject&, ::engine::Worksheet& sheet) {
        const Style& s = style_argument(style, "style");
        // The area runs from 0 to kMaxRow and kMaxColumn inclusive, so the last row and column are
        // covered as well.
        sheet.apply_style(kWholeSheet, s, flag_argument(flag, "flag"));
        return 0;
    });
}

// Duvov.style: the style of the sheet, the one every column has (the default style while they
// differ), as a copy; setting it gives every column and every cell it.
void* cells_get_style(void* self) {
    return on_cells(self, static_cast<void*>(nullptr), [&](CellsObject& cells, ::engine::Worksheet& sheet) {
        const auto& columns = sheet.column_infos();
        // Id 0, the default style, is the answer unless the test below finds one style shared by
        // all columns.
        uint32_t id = 0;
        // The count must come first: it shows that every column has an entry, which also means
        // begin() can be read. If kMaxColumn were 3, four columns would be needed; three sharing
        // id 7 and one without an entry would leave id at 0. Columns are compared by style id, not
        // by contents.
        if (columns.line_count() == int64_t(::engine::kMaxColumn) + 1 &&
            std::all_of(columns.begin(), columns.end(),
                        [&](const auto& c) { return c.second.info.style == columns.begin()->second.info.style; }))
            id = columns.begin()->second.info.style;
        return new_style_handle(cells.root(), sheet.workbook().styles().get(id));
    });
}

void cells_set_style(void* self, void* style) {
    on_cells(self, 0, [&](CellsObject&, ::engine::Worksheet& sheet) {
        ::engine::StyleFlags all;
        // The flags are set through the all member here, whereas the Cell and Range setters use
        // StyleFlags::everything(). Check StyleFlags before replacing one form with the other.
        all.all = true;
        sheet.apply_style(kWholeSheet, style_argument(style, "value"), all);
        return 0;
    });
}

// Row and column come straight from the caller and not from a CellObject, so check_cell runs
// before the sheet is read. The handle has the same kind of origin as cell_style gives, with this
// one cell as its area.
void* cells_styles_call_000_GetCellStyle(void* self, int32_t row, int32_t column) {
    return on_cells(self, static_cast<void*>(nullptr), [&](CellsObject& cells, ::engine::Worksheet& sheet) {
        ::engine::check_cell(row, column);
        StyleOrigin origin;
        origin.kind = StyleOrigin::Kind::Cell;
        origin.area = ::engine::Area{row, column, row, column};
        return new_style_handle(cells.root(), sheet.style(row, column), origin);
    });
}

const EngineClass<api::Duvov::type> kCellsStyles = {
    ENGINE_METHOD(api::Duvov::call_000_ApplyColumnStyle, cells_styles_call_000_ApplyColumnStyle),
    ENGINE_METHOD(api::Duvov::call_000_ApplyRowStyle, cells_styles_call_000_ApplyRowStyle),
    ENGINE_METHOD(api::Duvov::call_000_ApplyStyle, cells_styles_call_000_ApplyStyle),
    ENGINE_METHOD(api::Duvov::call_000_GetCellStyle, cells_styles_call_000_GetCellStyle),
    ENGINE_METHOD(api::Duvov::get_Style, cells_get_style),
    ENGINE_METHOD(api::Duvov::set_Style, cells_set_style),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
