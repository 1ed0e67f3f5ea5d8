// Orvane.Tabrix.Style, its Font and BorderCollection, StyleFlag, ThemeColor, TabrixColor,
// TwoColorGradient and TabrixFactory over the engine.
#include "engine/number_format.h"
#include "engine_styles.h"

#include <cmath>
#include <cstdio>

#include "engine/style_json.h"

namespace interop {
namespace bridge {

using ::engine::Color;
using ::engine::ColorKind;

// ---- objects ------------------------------------------------------------------------------------

WorkbookObject& detached_root() {
    // Kept for the process: styles made outside any workbook may live as long as it.
    static std::shared_ptr<WorkbookObject>* root = new std::shared_ptr<WorkbookObject>(WorkbookObject::create());
    // The shared pointer sits on the heap and is never deleted, so no static destructor tears the
    // workbook down at exit while style handles may still refer to it. Callers get a reference and
    // own nothing.
    return **root;
}

// The font of a style: it shares ownership of the style object, so the style lives as long as the
// view. The base class is initialised first, so style->root() is read before the member
// initialiser moves the pointer away.
FontObject::FontObject(std::shared_ptr<StyleObject> style)
    : EngineObject(bridge::bound_type_of<FontObject>(), style->root(), false), m_style(std::move(style)) {}
// A held font gets a private working style, made from the workbook's default style, so that
// setters which need a Style have one. Members are initialised in the order they are declared, and
// m_style must read `owner` before m_owner moves it; declaring m_owner first would leave m_style
// reading an emptied pointer.
FontObject::FontObject(std::shared_ptr<EngineObject> owner, std::function<::engine::Font&()> held, Put put)
    : EngineObject(bridge::bound_type_of<FontObject>(), owner->root(), false),
      m_style(std::make_shared<StyleObject>(owner->root(), owner->root().engine().default_style())),
      m_owner(std::move(owner)),
      m_held(std::move(held)),
      m_put(std::move(put)) {}
FontObject::~FontObject() = default;

// Borders have only the style-backed form: the view shares ownership of the style object and
// reaches the borders through it on each use.
BorderCollectionObject::BorderCollectionObject(std::shared_ptr<StyleObject> style)
    : EngineObject(bridge::bound_type_of<BorderCollectionObject>(), style->root(), false), m_style(std::move(style)) {}
BorderCollectionObject::~BorderCollectionObject() = default;

StyleFlagObject::StyleFlagObject() : ModelObject(bridge::bound_type_of<StyleFlagObject>()) {}
StyleFlagObject::~StyleFlagObject() = default;

// Stores both values unchecked. The API constructor checks them first, and theme_handle passes
// values that a colour already holds.
ThemeColorObject::ThemeColorObject(::engine::ThemeColorType type_value, double tint_value)
    : ModelObject(bridge::bound_type_of<ThemeColorObject>()), type(type_value), tint(tint_value) {}
ThemeColorObject::~ThemeColorObject() = default;

TabrixColorObject::TabrixColorObject() : ModelObject(bridge::bound_type_of<TabrixColorObject>()) {}
TabrixColorObject::~TabrixColorObject() = default;

// The gradient is copied. `owner` stays null for a gradient built by the caller; when it is set,
// gradient_do writes each change back to that style.
TwoColorGradientObject::TwoColorGradientObject(const ::engine::Gradient& value, std::shared_ptr<StyleObject> owner)
    : ModelObject(bridge::bound_type_of<TwoColorGradientObject>()), gradient(value), style(std::move(owner)) {}
TwoColorGradientObject::~TwoColorGradientObject() = default;

// ---- conversions --------------------------------------------------------------------------------

ShlColorObject color_record(const Color& color, const ::engine::Workbook& book) {
    // The record starts at ARGB 0, and an automatic colour leaves it there. color_of_argb reads 0
    // back as automatic, so the two directions agree.
    ShlColorObject record{0, 0};
    if (!color.is_automatic())
        record.argb = book.shown_argb(color);
    return record;
}

// Only the value 0 means automatic: 0x00000000 gives the automatic colour, while opaque black,
// 0xFF000000, is kept as an RGB colour. A fully transparent black can therefore not be stored as
// RGB by this route.
Color color_of_argb(uint32_t argb) { return argb == 0 ? Color::automatic() : Color::rgb(argb); }

Color color_of(const ShlColorObject* record, const char* parameter) {
    // A missing record is an error that names the parameter, which is not the same as an empty
    // colour: a record holding ARGB 0 is accepted and means automatic.
    if (record == nullptr)
        throw_argument_null(parameter);
    return color_of_argb(record->argb);
}

// The origin decides what Update does later: Default and Named write back to the workbook, None
// goes by the style's own name, and a Row or Column origin writes nothing back.
void* new_style_handle(WorkbookObject& root, const ::engine::Style& style, StyleOrigin origin) {
    return handle_of(std::make_shared<StyleObject>(root, style, std::move(origin)));
}

// The result is a reference into the style object, not a copy, so use it only while the argument's
// handle is open.
const ::engine::Style& style_argument(void* handle, const char* parameter) {
    return argument_as<StyleObject>(handle, parameter)->style();
}

const ::engine::StyleFlags& flag_argument(void* handle, const char* parameter) {
    return argument_as<StyleFlagObject>(handle, parameter)->flags;
}

namespace {

// A colour of no workbook (a colour or gradient object of its own) shows as a new workbook shows it.
const ::engine::Workbook& no_book() { return detached_root().engine(); }

// A colour holds its workbook weakly, so the workbook may be gone or released by the time the
// colour is read. The detached workbook then resolves it, and an indexed or theme colour can show
// differently from before.
const ::engine::Workbook& book_of(const TabrixColorObject& color) {
    const std::shared_ptr<WorkbookObject> owner = color.owner.lock();
    return owner && !owner->is_released() ? owner->engine() : no_book();
}

void fill_color(ShlColorObject* out, const Color& color, const ::engine::Workbook& book) {
    // The output pointer is tested before anything is resolved or written, so a null one raises a
    // null reference error instead of a stray write.
    if (out == nullptr)
        clr::throw_null_reference();
    *out = color_record(color, book);
}

// Gives None unless the colour is a theme colour. The object returned holds copies of the type and
// tint, so changing its tint does nothing to the colour until the object is assigned back.
void* theme_handle(const Color& color) {
    if (color.kind != ColorKind::Theme)
        return nullptr;
    return handle_of(std::make_shared<ThemeColorObject>(color.theme, color.tint));
}

// None clears a theme colour (the colour becomes automatic) and leaves any other colour.
void set_theme(Color& color, void* handle) {
    // The last argument lets None through as a null pointer. With None, a theme colour becomes
    // automatic while an RGB or indexed colour stays as it is, so clearing the theme never
    // discards a colour that was set another way.
    auto theme = argument_as<ThemeColorObject>(handle, "value", true);
    if (theme)
        color = Color::theme_color(theme->type, theme->tint);
    else if (color.kind == ColorKind::Theme)
        color = Color::automatic();
}

// The cast keeps the bits and only changes the sign reading: opaque black, 0xFF000000, comes out
// as -16777216 and opaque white as -1. color_of_argb, given the value cast back to unsigned, sees
// the same bits.
int32_t argb_int(const Color& color, const ::engine::Workbook& book) {
    return static_cast<int32_t>(color_record(color, book).argb);
}

// The number passes into the engine enum unchanged after enum_arg, so the engine enum must number
// its values as the named API enum does. The parameter name is there for the error text.
template <class E>
E enum_value(int32_t value, const char* enum_name, const char* parameter) {
    return static_cast<E>(enum_arg(value, enum_name, parameter));
}

// ---- Style --------------------------------------------------------------------------------------

using ::engine::Style;

// Runs `f` on the engine style behind the receiver (style_get: with a result), borrowed from the
// trampoline where it resolved it.
template <class R, class F>
R style_get(void* self, R on_error, F f) {
    // `f` gets the object's own style by reference, not a copy. Members that also need the
    // workbook, such as the colour getters, use receiver_as themselves, because only the Style
    // arrives here.
    return call<R>(on_error, [&] {
        return f(receiver_as<StyleObject>(self)->style());
    });
}

// Edits the style object in place and writes nothing to a sheet or to the workbook's named styles.
// A setter that checks its value before assigning leaves the style as it was when it throws.
template <class F>
void style_do(void* self, F f) {
    call_void([&] {
        f(receiver_as<StyleObject>(self)->style());
    });
}

// The number format in effect as its code, "General" for format 0.
std::string shown_code(const Style& s) {
    std::string code = s.format_code();
    return code.empty() ? "General" : code;
}

const char* const kLineStyle = "Orvane.Tabrix.CellBorderType";
const char* const kAlignment = "Orvane.Tabrix.TextAlignmentType";

// A border of one side; false (nothing changed) for the inside lines, which a cell style has not.
bool set_side(Style& s, int32_t border_type, int32_t border_style, const Color& color) {
    // Both numbers are converted before any border is touched, so a bad line style cannot leave a
    // half-changed side.
    auto side = enum_value<::engine::BorderSide>(border_type, "Orvane.Tabrix.BorderType", "borderType");
    auto line = enum_value<::engine::LineStyle>(border_style, kLineStyle, "borderStyle");
    // The test relies on the cell sides being numbered from 0 and the inside lines after them. The
    // false returned here becomes the result of SetBorder; no exception is raised.
    if (size_t(side) >= ::engine::kCellBorderSides)
        return false;
    // The whole line is replaced, style and colour together; the side's earlier colour is not
    // kept.
    s.borders[side] = {line, color};
    return true;
}

// Writes a named or the default style back to the workbook (Workbook::update_named_style). A style
// of a workbook that was read from no named style but has a name becomes a named style of that name.
void update_origin(StyleObject& object) {
    // The origin was fixed when the style object was made, so copying another style into it or
    // renaming it does not change where Update writes.
    const StyleOrigin& origin = object.origin();
    ::engine::Workbook& wb = object.book();
    // The default style has its own setter and needs no name, so it is finished before the name is
    // worked out.
    if (origin.kind == StyleOrigin::Kind::Default) {
        wb.set_default_style(object.style());
        return;
    }
    // The name stays empty for any origin that is not written back, such as a row or column, and
    // Update then does nothing. A style read as a named style uses the name it was read under: if
    // it was read as \"Good\" and renamed since, \"Good\" is still the one updated. Only a style
    // with no origin goes by its current name, and not in the detached workbook, which all styles
    // made outside a workbook share.
    std::string name;
    if (origin.kind == StyleOrigin::Kind::Named)
        name = origin.name;
    else if (origin.kind == StyleOrigin::Kind::None && &object.root() != &detached_root())
        name = object.style().name;
    if (name.empty())
        return;
    // The name is put on a copy, so the caller's style object keeps the name it shows.
    Style named = object.style();
    named.name = name;
    wb.update_named_style(named);
}

void* style_ctor_000_Style() {
    return call<void*>(nullptr, [] {
        // A style made this way belongs to the detached workbook and has no origin, so Update on
        // it writes nothing even when it has a name. It takes effect when it is set or applied
        // somewhere.
        WorkbookObject& root = detached_root();
        return new_style_handle(root, root.engine().create_style());
    });
}

bool style_call_000_SetBorder(void* self, int32_t type, int32_t style, const ShlColorObject* color) {
    // The colour is an argument of set_side and is converted before that function runs, so a
    // missing colour is reported ahead of a bad border type or line style.
    return style_get(self, false, [&](Style& s) { return set_side(s, type, style, color_of(color, "borderColor")); });
}

bool style_call_001_SetBorder(void* self, int32_t type, int32_t style, void* color) {
    return style_get(self, false, [&](Style& s) {
        // Unlike the overload with a colour record, None is allowed here and draws the border in
        // the automatic colour. Only the colour is taken from the object; its transparency and
        // shape flag have no place in a border line.
        auto c = argument_as<TabrixColorObject>(color, "borderColor", true);
        return set_side(s, type, style, c ? c->color : Color::automatic());
    });
}

void style_call_000_SetPatternColor(void* self, int32_t pattern, const ShlColorObject* c1, const ShlColorObject* c2) {
    style_do(self, [&](Style& s) {
        // The pattern and both colours are converted before set_pattern runs, so a bad argument
        // leaves the fill alone.
        s.set_pattern(enum_value<::engine::FillPattern>(pattern, "Orvane.Tabrix.BackgroundType", "pattern"),
                      color_of(c1, "color1"), color_of(c2, "color2"));
    });
}

void style_call_000_Copy(void* self, void* source) {
    style_do(self, [&](Style& s) {
        // Copying is done as an application with every flag on, the same mechanism that applying a
        // style uses. The origin belongs to the style object and not to the Style, so after Copy
        // an Update still writes to where the receiver came from.
        const Style& from = style_argument(source, "style");
        ::engine::apply_style_flags(s, from, ::engine::StyleFlags::everything());
    });
}

void style_call_000_Update(void* self) {
    call_void([&] { update_origin(*receiver_as<StyleObject>(self)); });
}

bool style_call_000_IsModified(void* self, int32_t flag) {
    return call<bool>(false, [&] {
        auto object = receiver_as<StyleObject>(self);
        auto part = enum_value<::engine::StyleModifyFlag>(flag, "Orvane.Tabrix.StyleModifyFlag", "modifyFlag");
        // The comparison is with the workbook's default style as it is now, not as it was when
        // this style was read, so changing the default can change the answer.
        return ::engine::is_modified(object->style(), object->book().default_style(), part);
    });
}

void style_call_000_SetCustom(void* self, const StringArg* custom, bool builtin_preference) {
    style_do(self, [&](Style& s) {
        // None leaves `code` empty, so it acts like an empty custom code. This is the one member
        // that lets the caller choose the built-in preference; the Custom and CultureCustom
        // setters pass false.
        std::string code;
        optional_text(custom, code);
        s.set_custom(code, builtin_preference);
    });
}

void style_call_000_SetTwoColorGradient(void* self, const ShlColorObject* c1, const ShlColorObject* c2, int32_t style,
                                        int32_t variant) {
    style_do(self, [&](Style& s) {
        s.set_gradient(color_of(c1, "color1"), color_of(c2, "color2"), static_cast<::engine::GradientStyle>(style),
                       variant);
    });
}

// The inputs of the by-reference parameters are not read: every output is written.
void style_call_000_GetTwoColorGradient(void* self, const ShlColorObject*, ShlColorObject* c1, const ShlColorObject*,
                                        ShlColorObject* c2, int32_t, int32_t* style, int32_t, int32_t* variant) {
    call_void([&] {
        auto receiver = receiver_as<StyleObject>(self);
        StyleObject& object = *receiver;
        // A reference is enough here because nothing is altered; GetTwoColorGradientSetting takes
        // a copy since it rewrites the colours.
        const ::engine::Gradient& g = object.style().fill.gradient;
        // All four outputs are tested before the first write, so a null one cannot leave some of
        // them filled. With no gradient on, the outputs are two automatic colours, style 0 and
        // variant 0; variant 0 lies outside the 1 to 4 that a gradient object accepts, so it
        // cannot be mistaken for a real one.
        if (c1 == nullptr || c2 == nullptr || style == nullptr || variant == nullptr)
            clr::throw_null_reference();
        *c1 = color_record(g.on ? g.color1 : Color::automatic(), object.book());
        *c2 = color_record(g.on ? g.color2 : Color::automatic(), object.book());
        *style = g.on ? int32_t(g.style) : 0;
        *variant = g.on ? g.variant : 0;
    });
}

void* style_call_000_GetTwoColorGradientSetting(void* self) {
    return call<void*>(nullptr, [&]() -> void* {
        auto receiver = receiver_as<StyleObject>(self);
        StyleObject& object = *receiver;
        ::engine::Gradient g = object.style().fill.gradient;
        // None tells the caller there is no gradient. `g` is a copy, so turning its colours into
        // RGB below leaves the style's theme or indexed colours as they are.
        if (!g.on)
            return nullptr;
        // The setting stands alone: its colours are the ones the style's workbook shows.
        for (Color* c : {&g.color1, &g.color2})
            if (!c->is_automatic())
                *c = Color::rgb(object.book().shown_argb(*c));
        // The setting shares ownership of the style object, so the style stays alive as long as
        // the setting does and gradient_do can write changes back to it.
        return handle_of(std::make_shared<TwoColorGradientObject>(g, receiver.shared()));
    });
}

PyRef style_call_000_ToJson(void* self) {
    return call<PyRef>(PyRef(nullptr), [&] {
        auto receiver = receiver_as<StyleObject>(self);
        StyleObject& object = *receiver;
        // The workbook goes along with the style because colours kept as an index or a theme type
        // mean nothing without its palette and theme.
        return new_text(::engine::style_json(object.style(), object.book()));
    });
}

void* style_get_BackgroundThemeColor(void* self) {
    return style_get(self, static_cast<void*>(nullptr), [](Style& s) { return theme_handle(s.fill.background); });
}

void style_set_BackgroundThemeColor(void* self, void* value) {
    style_do(self, [&](Style& s) { set_theme(s.fill.background, value); });
}

void* style_get_ForegroundThemeColor(void* self) {
    return style_get(self, static_cast<void*>(nullptr), [](Style& s) { return theme_handle(s.fill.foreground); });
}

void style_set_ForegroundThemeColor(void* self, void* value) {
    style_do(self, [&](Style& s) { set_theme(s.fill.foreground, value); });
}

PyRef style_get_Name(void* self) {
    // An empty name and no name are the same thing here: both read as None, and the setter turns
    // None into an empty name.
    return style_get(self, PyRef(nullptr), [](Style& s) { return s.name.empty() ? py_none() : new_text(s.name); });
}

// Changes the name on this object only. For a style with no origin in a real workbook, this is the
// name Update will register it under; for one read as a named style, Update keeps to the name it
// was read by.
void style_set_Name(void* self, const StringArg* value) {
    style_do(self, [&](Style& s) {
        if (!optional_text(value, s.name))
            s.name.clear();
    });
}

int32_t style_get_Pattern(void* self) {
    return style_get(self, 0, [](Style& s) { return int32_t(s.fill.pattern); });
}

void style_set_Pattern(void* self, int32_t value) {
    style_do(self, [&](Style& s) {
        // The enum conversion comes first, so a bad number throws with the pattern and gradient
        // unchanged.
        s.fill.pattern = enum_value<::engine::FillPattern>(value, "Orvane.Tabrix.BackgroundType", "value");
        // A gradient lasts only under the Solid pattern. Only the switch is cleared: the
        // gradient's style and variant stay stored, and IsGradient uses them again when it is
        // turned back on.
        if (s.fill.pattern != ::engine::FillPattern::Solid)
            s.fill.gradient.on = false;
    });
}

void* style_get_Borders(void* self) {
    return call<void*>(nullptr, [&] {
        // Each read makes a new view, but all views of one style object share that object, so a
        // border changed through one shows in the others.
        return handle_of(std::make_shared<BorderCollectionObject>(receiver_as<StyleObject>(self)));
    });
}

void style_get_BackgroundColor(void* self, ShlColorObject* out) {
    call_void([&] {
        // The object itself is needed, not just its Style, because its workbook's palette and
        // theme decide the ARGB shown.
        auto style = receiver_as<StyleObject>(self);
        fill_color(out, style->style().fill.background, style->book());
    });
}

void style_set_BackgroundColor(void* self, const ShlColorObject* value) {
    style_do(self, [&](Style& s) { s.fill.background = color_of(value, "value"); });
}

int32_t style_get_BackgroundArgbColor(void* self) {
    return call<int32_t>(0, [&] {
        auto style = receiver_as<StyleObject>(self);
        return argb_int(style->style().fill.background, style->book());
    });
}

// The signed number is read as its bits: -16777216 sets opaque black. 0 makes the colour
// automatic, not transparent black.
void style_set_BackgroundArgbColor(void* self, int32_t value) {
    style_do(self, [&](Style& s) { s.fill.background = color_of_argb(static_cast<uint32_t>(value)); });
}

void style_get_ForegroundColor(void* self, ShlColorObject* out) {
    call_void([&] {
        auto style = receiver_as<StyleObject>(self);
        fill_color(out, style->style().fill.foreground, style->book());
    });
}

void style_set_ForegroundColor(void* self, const ShlColorObject* value) {
    style_do(self, [&](Style& s) { s.fill.foreground = color_of(value, "value"); });
}

int32_t style_get_ForegroundArgbColor(void* self) {
    return call<int32_t>(0, [&] {
        auto style = receiver_as<StyleObject>(self);
        return argb_int(style->style().fill.foreground, style->book());
    });
}

// Follows the same rule as the background: 0 means automatic, and any other value is taken as
// exact ARGB bits.
void style_set_ForegroundArgbColor(void* self, int32_t value) {
    style_do(self, [&](Style& s) { s.fill.foreground = color_of_argb(static_cast<uint32_t>(value)); });
}

bool style_get_HasBorders(void* self) {
    return style_get(self, false, [](Style& s) { return s.has_borders(); });
}

void* style_get_ParentStyle(void* self) {
    return call<void*>(nullptr, [&]() -> void* {
        auto object = receiver_as<StyleObject>(self);
        // The parent is kept by name and looked up on each read, so the result follows later
        // updates of the named style. An empty name, or one the workbook no longer has, gives
        // None.
        const std::string& parent = object->style().parent_name;
        const Style* named = parent.empty() ? nullptr : object->book().find_named_style(parent);
        if (named == nullptr)
            return nullptr;
        // The named origin makes the returned parent writable: editing it and calling Update
        // changes the named style itself. Without it, Update would go by whatever name the copy
        // carries at that moment.
        StyleOrigin origin;
        origin.kind = StyleOrigin::Kind::Named;
        origin.name = named->name;
        return new_style_handle(object->root(), *named, origin);
    });
}

int32_t style_get_IndentLevel(void* self) {
    return style_get(self, 0, [](Style& s) { return int32_t(s.alignment.indent); });
}

void style_set_IndentLevel(void* self, int32_t value) {
    // Goes through the engine's setter and not straight to the field, so what is accepted is
    // decided in one place. Rotation and number format do the same.
    style_do(self, [&](Style& s) { s.set_indent(value); });
}

void* style_get_Font(void* self) {
    // The font is a view like the borders: each read makes a new one over the same style object,
    // and a change through it changes this style.
    return call<void*>(nullptr,
                       [&] { return handle_of(std::make_shared<FontObject>(receiver_as<StyleObject>(self))); });
}

int32_t style_get_RotationAngle(void* self) {
    return style_get(self, 0, [](Style& s) { return int32_t(s.alignment.rotation); });
}

void style_set_RotationAngle(void* self, int32_t value) {
    style_do(self, [&](Style& s) { s.set_rotation(value); });
}

int32_t style_get_HorizontalAlignment(void* self) {
    return style_get(self, 0, [](Style& s) { return int32_t(s.alignment.horizontal); });
}

// The alignments a file holds on each axis (a save writes another as the axis' default).
bool holds_horizontal(::engine::TextAlignment a) {
    using A = ::engine::TextAlignment;
    // This lists what is refused, so an alignment added to the enum later would be accepted here
    // until it is named. The vertical test below works the other way round.
    return a != A::Bottom && a != A::Top && a != A::JustifiedLow && a != A::ThaiDistributed;
}
bool holds_vertical(::engine::TextAlignment a) {
    using A = ::engine::TextAlignment;
    // This lists what is accepted, so General and any alignment added later are refused on the
    // vertical axis.
    return a == A::Bottom || a == A::Top || a == A::Center || a == A::Justify || a == A::Distributed;
}

void style_set_HorizontalAlignment(void* self, int32_t value) {
    style_do(self, [&](Style& s) {
        // Two tests in turn: the number must convert to an alignment, and the alignment must suit
        // this axis. The field is written after both, so a refusal keeps the old value.
        const auto a = enum_value<::engine::TextAlignment>(value, kAlignment, "value");
        if (!holds_horizontal(a))
            throw_argument("Style.HorizontalAlignment: a file holds no horizontal alignment " + std::to_string(value) +
                           " (Bottom, Top, JustifiedLow and ThaiDistributed are not horizontal).");
        s.alignment.horizontal = a;
    });
}

int32_t style_get_VerticalAlignment(void* self) {
    return style_get(self, 0, [](Style& s) { return int32_t(s.alignment.vertical); });
}

void style_set_VerticalAlignment(void* self, int32_t value) {
    style_do(self, [&](Style& s) {
        // General, for example, is a real alignment and passes the conversion, but is then refused
        // because a vertical alignment cannot hold it.
        const auto a = enum_value<::engine::TextAlignment>(value, kAlignment, "value");
        if (!holds_vertical(a))
            throw_argument(
                "Style.VerticalAlignment: a file holds a vertical alignment of Top, Center, Bottom, Justify or "
                "Distributed, not " +
                std::to_string(value) + ".");
        s.alignment.vertical = a;
    });
}

bool style_get_IsTextWrapped(void* self) {
    return style_get(self, false, [](Style& s) { return s.alignment.wrap_text; });
}

void style_set_IsTextWrapped(void* self, bool value) {
    style_do(self, [&](Style& s) { s.alignment.wrap_text = value; });
}

int32_t style_get_Number(void* self) {
    // A custom code outranks the built-in number. While one is set this reads 0, whatever number
    // the style still stores, so a number other than 0 means the built-in format is in use.
    return style_get(self, 0, [](Style& s) { return int32_t(s.custom.empty() ? s.number : 0); });
}

void style_set_Number(void* self, int32_t value) {
    style_do(self, [&](Style& s) { s.set_number(value); });
}

bool style_get_IsLocked(void* self) {
    return style_get(self, false, [](Style& s) { return s.locked; });
}

void style_set_IsLocked(void* self, bool value) {
    style_do(self, [&](Style& s) { s.locked = value; });
}

PyRef style_get_Custom(void* self) {
    // Gives the stored custom code only. A style that uses a built-in number reads as empty text
    // here, while InvariantCustom gives the code in effect.
    return style_get(self, PyRef(nullptr), [](Style& s) { return new_text(s.custom); });
}

void style_set_Custom(void* self, const StringArg* value) {
    style_do(self, [&](Style& s) {
        std::string code;
        optional_text(value, code);
        // The code replaces any earlier one without asking for a matching built-in format;
        // SetCustom is the member that offers that choice.
        s.set_custom(code, false);
    });
}

PyRef style_get_CultureCustom(void* self) {
    // Reads the same stored code as Custom; no conversion for a culture takes place, in this
    // getter or in its setter.
    return style_get(self, PyRef(nullptr), [](Style& s) { return new_text(s.custom); });
}

void style_set_CultureCustom(void* self, const StringArg* value) {
    style_do(self, [&](Style& s) {
        std::string code;
        optional_text(value, code);
        s.set_custom(code, false);
    });
}

PyRef style_get_InvariantCustom(void* self) {
    // Uses the format in effect, custom or built-in, so it never gives empty text: a style with
    // format 0 reads \"General\" here and empty text from Custom.
    return style_get(self, PyRef(nullptr), [](Style& s) { return new_text(shown_code(s)); });
}

bool style_get_IsFormulaHidden(void* self) {
    return style_get(self, false, [](Style& s) { return s.formula_hidden; });
}

void style_set_IsFormulaHidden(void* self, bool value) {
    style_do(self, [&](Style& s) { s.formula_hidden = value; });
}

bool style_get_ShrinkToFit(void* self) {
    return style_get(self, false, [](Style& s) { return s.alignment.shrink_to_fit; });
}

void style_set_ShrinkToFit(void* self, bool value) {
    style_do(self, [&](Style& s) { s.alignment.shrink_to_fit = value; });
}

int32_t style_get_TextDirection(void* self) {
    return style_get(self, 0, [](Style& s) { return int32_t(s.alignment.direction); });
}

void style_set_TextDirection(void* self, int32_t value) {
    style_do(self, [&](Style& s) {
        s.alignment.direction =
            enum_value<::engine::TextDirection>(value, "Orvane.Tabrix.TextDirectionType", "value");
    });
}

bool style_get_IsJustifyDistributed(void* self) {
    return style_get(self, false, [](Style& s) { return s.alignment.justify_distributed; });
}

void style_set_IsJustifyDistributed(void* self, bool value) {
    style_do(self, [&](Style& s) { s.alignment.justify_distributed = value; });
}

bool style_get_QuotePrefix(void* self) {
    return style_get(self, false, [](Style& s) { return s.quote_prefix; });
}

void style_set_QuotePrefix(void* self, bool value) {
    style_do(self, [&](Style& s) { s.quote_prefix = value; });
}

bool style_get_IsGradient(void* self) {
    return style_get(self, false, [](Style& s) { return s.fill.gradient.on; });
}

// Turning the gradient on runs it from the foreground to the background colour.
void style_set_IsGradient(void* self, bool value) {
    style_do(self, [&](Style& s) {
        // Without this early return, setting True on a gradient that is already on would replace
        // its two colours with the fill's foreground and background.
        if (value == s.fill.gradient.on)
            return;
        // Turning it on uses the gradient style and variant still stored from before. Turning it
        // off clears only the switch, so they are there for the next time.
        if (value)
            s.set_gradient(s.fill.foreground, s.fill.background, s.fill.gradient.style, s.fill.gradient.variant);
        else
            s.fill.gradient.on = false;
    });
}

bool style_get_IsPercent(void* self) {
    return style_get(self, false, [](Style& s) { return s.is_percent(); });
}

bool style_get_IsDateTime(void* self) {
    return style_get(self, false, [](Style& s) { return s.is_date_time(); });
}

// Ties each API slot to its function. Overloads differ by the number in the slot:
// call_000_SetBorder takes a colour record and call_001_SetBorder a TabrixColor object, so
// swapping the two would misread the colour pointer.
const EngineClass<api::Style::type> kStyle = {
    ENGINE_STATIC(api::Style::ctor_000_Style, style_ctor_000_Style),
    ENGINE_METHOD(api::Style::call_000_SetBorder, style_call_000_SetBorder),
    ENGINE_METHOD(api::Style::call_001_SetBorder, style_call_001_SetBorder),
    ENGINE_METHOD(api::Style::call_000_SetPatternColor, style_call_000_SetPatternColor),
    ENGINE_METHOD(api::Style::call_000_Copy, style_call_000_Copy),
    ENGINE_METHOD(api::Style::call_000_Update, style_call_000_Update),
    ENGINE_METHOD(api::Style::call_000_IsModified, style_call_000_IsModified),
    ENGINE_METHOD(api::Style::call_000_SetCustom, style_call_000_SetCustom),
    ENGINE_METHOD(api::Style::call_000_SetTwoColorGradient, style_call_000_SetTwoColorGradient),
    ENGINE_METHOD(api::Style::call_000_GetTwoColorGradient, style_call_000_GetTwoColorGradient),
    ENGINE_METHOD(api::Style::call_000_GetTwoColorGradientSetting, style_call_000_GetTwoColorGradientSetting),
    ENGINE_METHOD(api::Style::call_000_ToJson, style_call_000_ToJson),
    ENGINE_METHOD(api::Style::get_BackgroundThemeColor, style_get_BackgroundThemeColor),
    ENGINE_METHOD(api::Style::set_BackgroundThemeColor, style_set_BackgroundThemeColor),
    ENGINE_METHOD(api::Style::get_ForegroundThemeColor, style_get_ForegroundThemeColor),
    ENGINE_METHOD(api::Style::set_ForegroundThemeColor, style_set_ForegroundThemeColor),
    ENGINE_METHOD(api::Style::get_Name, style_get_Name),
    ENGINE_METHOD(api::Style::set_Name, style_set_Name),
    ENGINE_METHOD(api::Style::get_Pattern, style_get_Pattern),
    ENGINE_METHOD(api::Style::set_Pattern, style_set_Pattern),
    ENGINE_METHOD(api::Style::get_Borders, style_get_Borders),
    ENGINE_METHOD(api::Style::get_BackgroundColor, style_get_BackgroundColor),
    ENGINE_METHOD(api::Style::set_BackgroundColor, style_set_BackgroundColor),
    ENGINE_METHOD(api::Style::get_BackgroundArgbColor, style_get_BackgroundArgbColor),
    ENGINE_METHOD(api::Style::set_BackgroundArgbColor, style_set_BackgroundArgbColor),
    ENGINE_METHOD(api::Style::get_ForegroundColor, style_get_ForegroundColor),
    ENGINE_METHOD(api::Style::set_ForegroundColor, style_set_ForegroundColor),
    ENGINE_METHOD(api::Style::get_ForegroundArgbColor, style_get_ForegroundArgbColor),
    ENGINE_METHOD(api::Style::set_ForegroundArgbColor, style_set_ForegroundArgbColor),
    ENGINE_METHOD(api::Style::get_HasBorders, style_get_HasBorders),
    ENGINE_METHOD(api::Style::get_ParentStyle, style_get_ParentStyle),
    ENGINE_METHOD(api::Style::get_IndentLevel, style_get_IndentLevel),
    ENGINE_METHOD(api::Style::set_IndentLevel, style_set_IndentLevel),
    ENGINE_METHOD(api::Style::get_Font, style_get_Font),
    ENGINE_METHOD(api::Style::get_RotationAngle, style_get_RotationAngle),
    ENGINE_METHOD(api::Style::set_RotationAngle, style_set_RotationAngle),
    ENGINE_METHOD(api::Style::get_HorizontalAlignment, style_get_HorizontalAlignment),
    ENGINE_METHOD(api::Style::set_HorizontalAlignment, style_set_HorizontalAlignment),
    ENGINE_METHOD(api::Style::get_VerticalAlignment, style_get_VerticalAlignment),
    ENGINE_METHOD(api::Style::set_VerticalAlignment, style_set_VerticalAlignment),
    ENGINE_METHOD(api::Style::get_IsTextWrapped, style_get_IsTextWrapped),
    ENGINE_METHOD(api::Style::set_IsTextWrapped, style_set_IsTextWrapped),
    ENGINE_METHOD(api::Style::get_Number, style_get_Number),
    ENGINE_METHOD(api::Style::set_Number, style_set_Number),
    ENGINE_METHOD(api::Style::get_IsLocked, style_get_IsLocked),
    ENGINE_METHOD(api::Style::set_IsLocked, style_set_IsLocked),
    ENGINE_METHOD(api::Style::get_Custom, style_get_Custom),
    ENGINE_METHOD(api::Style::set_Custom, style_set_Custom),
    ENGINE_METHOD(api::Style::get_CultureCustom, style_get_CultureCustom),
    ENGINE_METHOD(api::Style::set_CultureCustom, style_set_CultureCustom),
    ENGINE_METHOD(api::Style::get_InvariantCustom, style_get_InvariantCustom),
    ENGINE_METHOD(api::Style::get_IsFormulaHidden, style_get_IsFormulaHidden),
    ENGINE_METHOD(api::Style::set_IsFormulaHidden, style_set_IsFormulaHidden),
    ENGINE_METHOD(api::Style::get_ShrinkToFit, style_get_ShrinkToFit),
    ENGINE_METHOD(api::Style::set_ShrinkToFit, style_set_ShrinkToFit),
    ENGINE_METHOD(api::Style::get_TextDirection, style_get_TextDirection),
    ENGINE_METHOD(api::Style::set_TextDirection, style_set_TextDirection),
    ENGINE_METHOD(api::Style::get_IsJustifyDistributed, style_get_IsJustifyDistributed),
    ENGINE_METHOD(api::Style::set_IsJustifyDistributed, style_set_IsJustifyDistributed),
    ENGINE_METHOD(api::Style::get_QuotePrefix, style_get_QuotePrefix),
    ENGINE_METHOD(api::Style::set_QuotePrefix, style_set_QuotePrefix),
    ENGINE_METHOD(api::Style::get_IsGradient, style_get_IsGradient),
    ENGINE_METHOD(api::Style::set_IsGradient, style_set_IsGradient),
    ENGINE_METHOD(api::Style::get_IsPercent, style_get_IsPercent),
    ENGINE_METHOD(api::Style::get_IsDateTime, style_get_IsDateTime),
};

// ---- Font ---------------------------------------------------------------------------------------

using ::engine::Font;

// Runs `f` on the font behind the receiver (font_do: with the style it belongs to, for the
// range-checked setters of the style).
template <class R, class F>
R font_get(void* self, R on_error, F f) {
    // For a held font, font() asks the holder each time, so a getter sees the holder's current
    // font and not one remembered from when the view was made.
    return call<R>(on_error, [&] { return f(receiver_as<FontObject>(self)->font()); });
}

// Each setter gets a font and a style and changes one of the two: plain fields go to the font,
// while name and size go through the style's setters. A setter must not change both, because for a
// held font only one of the results is kept.
template <class F>
void font_do(void* self, F f) {
    call_void([&] {
        auto object = receiver_as<FontObject>(self);
        ::engine::Style& style = object->style();
        // For a style's own font, the font passed is the one inside the style passed, so a change
        // through either lands in the same place and nothing has to be copied back.
        if (!object->holds())
            return f(object->font(), style);
        // A held font: the setter runs on each font the holder holds there (through the style for
        // the setters that check their value there), first on a copy, so that a refusal changes nothing.
        const auto change = [&](Font& font) {
            // The working style is loaded with the font being changed, so a setter that goes
            // through the style starts from that font's values and not from those of the font
            // handled before it.
            style.font = font;
            Font mine = font;
            f(mine, style);
            // Finds out which of the two the setter changed. Setting size 11 to 14 goes through
            // the style, so style.font differs from the original and is taken. Setting bold
            // changes only `mine`; style.font still equals the original, so `mine` is taken. If
            // nothing changed, `mine` equals the original and the assignment is harmless.
            font = style.font != font ? style.font : mine;
        };
        // The trial run on a copy lets a bad value throw before the holder is asked to do
        // anything. This matters when the holder has several fonts: an error partway through would
        // leave some changed and others not.
        Font probe = object->font();
        change(probe);
        // The holder may run `change` on several fonts, each from its own values, so setting bold
        // keeps their different sizes. Without a put function of its own, it runs once on the font
        // that `held` gives.
        object->put(change);
    });
}

// Superscript and subscript as a script offset, in percent of the font size.
constexpr double kSuperscriptOffset = 30;
// The ScriptOffset setter compares with these values exactly, so whatever the getter returns can
// be set back.
constexpr double kSubscriptOffset = -25;

bool font_call_000_Equals(void* self, void* other) {
    return call<bool>(false, [&] {
        auto mine = receiver_as<FontObject>(self);
        // None is allowed and compares as not equal. Otherwise the fonts are compared by value, so
        // views of two different styles can be equal.
        auto theirs = argument_as<FontObject>(other, "font", true);
        return theirs != nullptr && mine->font() == theirs->font();
    });
}

int32_t font_get_Charset(void* self) {
    return font_get(self, 0, [](Font& f) { return f.charset; });
}

void font_set_Charset(void* self, int32_t value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        // Both ends are allowed: 0 and 255 pass, -1 and 256 are refused.
        if (value < 0 || value > 255)
            throw_out_of_range("value", "A character set is between 0 and 255, not " + std::to_string(value) + ".");
        f.charset = value;
    });
}

bool font_get_IsItalic(void* self) {
    return font_get(self, false, [](Font& f) { return f.italic; });
}

void font_set_IsItalic(void* self, bool value) {
    font_do(self, [&](Font& f, ::engine::Style&) { f.italic = value; });
}

bool font_get_IsBold(void* self) {
    return font_get(self, false, [](Font& f) { return f.bold; });
}

void font_set_IsBold(void* self, bool value) {
    font_do(self, [&](Font& f, ::engine::Style&) { f.bold = value; });
}

int32_t font_get_CapsType(void* self) {
    return font_get(self, 0, [](Font& f) { return int32_t(f.caps); });
}

// A file's font (of a style, a rich text run or a differential format) holds no capitals, no
// double strike and no normalized heights: those setters refuse what a save would lose.
void font_set_CapsType(void* self, int32_t value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        // An unknown number is dealt with by the conversion, and a known kind of capitals by the
        // test after it, so the two cases give different messages.
        const auto caps = enum_value<::engine::CapsType>(value, "Orvane.Tabrix.TextCapsType", "value");
        if (caps != ::engine::CapsType::None)
            throw_argument("Font.CapsType: a file's font holds no capitals; only TextCapsType.None is kept.");
        f.caps = caps;
    });
}

int32_t font_get_StrikeType(void* self) {
    return font_get(self, 0, [](Font& f) { return int32_t(f.strike); });
}

void font_set_StrikeType(void* self, int32_t value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        const auto strike = enum_value<::engine::StrikeType>(value, "Orvane.Tabrix.TextStrikeType", "value");
        if (strike == ::engine::StrikeType::Double)
            throw_argument("Font.StrikeType: a file's font holds a single strike only, not TextStrikeType.Double.");
        f.strike = strike;
    });
}

bool font_get_IsStrikeout(void* self) {
    return font_get(self, false, [](Font& f) { return f.is_strikeout(); });
}

void font_set_IsStrikeout(void* self, bool value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        // Assigns only when the answer would change, so setting True on a font already struck out
        // keeps its present strike type and does not reset it to Single.
        if (value != f.is_strikeout())
            f.strike = value ? ::engine::StrikeType::Single : ::engine::StrikeType::None;
    });
}

double font_get_ScriptOffset(void* self) {
    return font_get(self, 0.0, [](Font& f) {
        return f.script == ::engine::ScriptType::Superscript ? kSuperscriptOffset
               : f.script == ::engine::ScriptType::Subscript ? kSubscriptOffset
                                                             : 0.0;
    });
}

// A file's font is raised (superscript), lowered (subscript) or neither: the offsets of those three
// are the ones kept.
void font_set_ScriptOffset(void* self, double value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        // The comparison is exact, so 29.9 is refused and not rounded to 30. NaN differs from all
        // three values and is refused too.
        if (value != kSuperscriptOffset && value != kSubscriptOffset && value != 0)
            throw_argument("Font.ScriptOffset: a file's font is raised (30), lowered (-25) or neither (0), not " +
                           ::engine::number_as_given(value) + ".");
        // After the test above, only 30, -25 and 0 can arrive, so the sign alone picks the script
        // type.
        f.script = value > 0   ? ::engine::ScriptType::Superscript
                   : value < 0 ? ::engine::ScriptType::Subscript
                               : ::engine::ScriptType::None;
    });
}

bool font_get_IsSuperscript(void* self) {
    return font_get(self, false, [](Font& f) { return f.script == ::engine::ScriptType::Superscript; });
}

void font_set_IsSuperscript(void* self, bool value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        // Superscript and subscript share one field, so turning this on replaces a subscript.
        // Turning it off clears only a superscript: IsSuperscript = False on a subscript font
        // leaves the subscript in place.
        if (value)
            f.script = ::engine::ScriptType::Superscript;
        else if (f.script == ::engine::ScriptType::Superscript)
            f.script = ::engine::ScriptType::None;
    });
}

bool font_get_IsSubscript(void* self) {
    return font_get(self, false, [](Font& f) { return f.script == ::engine::ScriptType::Subscript; });
}

void font_set_IsSubscript(void* self, bool value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        // The mirror of IsSuperscript: True replaces a superscript, and False leaves one alone.
        if (value)
            f.script = ::engine::ScriptType::Subscript;
        else if (f.script == ::engine::ScriptType::Subscript)
            f.script = ::engine::ScriptType::None;
    });
}

int32_t font_get_Underline(void* self) {
    return font_get(self, 0, [](Font& f) { return int32_t(f.underline); });
}

// A file's font is underlined once or twice, plainly or as accounting: those underlines are kept.
void font_set_Underline(void* self, int32_t value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        const auto underline = enum_value<::engine::Underline>(value, "Orvane.Tabrix.FontUnderlineType", "value");
        // Relies on the order of the enum: every underline a file can hold must be numbered at or
        // below DoubleAccounting, and every other one above it. A new value placed in between
        // would be let through.
        if (underline > ::engine::Underline::DoubleAccounting)
            throw_argument(
                "Font.Underline: a file's font is underlined single, double, single accounting or double "
                "accounting, not FontUnderlineType " +
                std::to_string(value) + ".");
        f.underline = underline;
    });
}

PyRef font_get_Name(void* self) {
    return font_get(self, PyRef(nullptr), [](Font& f) { return new_text(f.name); });
}

void font_set_Name(void* self, const StringArg* value) {
    // Works on the style, not on the font passed, so that the engine's own rule for font names
    // applies. For a held font, font_do notices the changed style font and hands it back to the
    // holder.
    font_do(self, [&](Font&, ::engine::Style& s) { s.set_font_name(text(value, "value")); });
}

double font_get_DoubleSize(void* self) {
    return font_get(self, 0.0, [](Font& f) { return f.size; });
}

void font_set_DoubleSize(void* self, double value) {
    // The size check sits in the style's setter, so this too goes through the style. Size and
    // DoubleSize both set the same engine field.
    font_do(self, [&](Font&, ::engine::Style& s) { s.set_font_size(value); });
}

// The size in whole points (a size of 10.5 reads as 10).
int32_t font_get_Size(void* self) {
    return font_get(self, 0, [](Font& f) { return static_cast<int32_t>(std::trunc(f.size)); });
}

// Writing back what Size returned loses a fraction: a font of 10.5 reads as 10, and setting 10
// makes it exactly 10. Use DoubleSize to keep half points.
void font_set_Size(void* self, int32_t value) {
    font_do(self, [&](Font&, ::engine::Style& s) { s.set_font_size(value); });
}

void* font_get_ThemeColor(void* self) {
    return font_get(self, static_cast<void*>(nullptr), [](Font& f) { return theme_handle(f.color); });
}

void font_set_ThemeColor(void* self, void* value) {
    // Follows the rule of set_theme: None turns a theme colour into automatic and leaves an RGB or
    // indexed font colour unchanged.
    font_do(self, [&](Font& f, ::engine::Style&) { set_theme(f.color, value); });
}

void font_get_Color(void* self, ShlColorObject* out) {
    call_void([&] {
        // Like the fill colours, the font's colour is resolved through the workbook the view
        // belongs to; for a held font, that is the owner's workbook.
        auto font = receiver_as<FontObject>(self);
        fill_color(out, font->font().color, font->book());
    });
}

void font_set_Color(void* self, const ShlColorObject* value) {
    font_do(self, [&](Font& f, ::engine::Style&) { f.color = color_of(value, "value"); });
}

int32_t font_get_ArgbColor(void* self) {
    return call<int32_t>(0, [&] {
        auto font = receiver_as<FontObject>(self);
        return argb_int(font->font().color, font->book());
    });
}

void font_set_ArgbColor(void* self, int32_t value) {
    font_do(self, [&](Font& f, ::engine::Style&) { f.color = color_of_argb(static_cast<uint32_t>(value)); });
}

bool font_get_IsNormalizeHeights(void* self) {
    return font_get(self, false, [](Font& f) { return f.normalize_heights; });
}

void font_set_IsNormalizeHeights(void* self, bool value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        if (value)
            throw_argument("Font.IsNormalizeHeights: a file's font holds no normalized heights; only False is kept, not True.");
        f.normalize_heights = value;
    });
}

int32_t font_get_SchemeType(void* self) {
    return font_get(self, 0, [](Font& f) { return int32_t(f.scheme); });
}

void font_set_SchemeType(void* self, int32_t value) {
    font_do(self, [&](Font& f, ::engine::Style&) {
        f.scheme = enum_value<::engine::FontScheme>(value, "Orvane.Tabrix.FontSchemeType", "value");
    });
}

const EngineClass<api::Font::type> kFont = {
    ENGINE_METHOD(api::Font::call_000_Equals, font_call_000_Equals),
    ENGINE_METHOD(api::Font::get_Charset, font_get_Charset),
    ENGINE_METHOD(api::Font::set_Charset, font_set_Charset),
    ENGINE_METHOD(api::Font::get_IsItalic, font_get_IsItalic),
    ENGINE_METHOD(api::Font::set_IsItalic, font_set_IsItalic),
    ENGINE_METHOD(api::Font::get_IsBold, font_get_IsBold),
    ENGINE_METHOD(api::Font::set_IsBold, font_set_IsBold),
    ENGINE_METHOD(api::Font::get_CapsType, font_get_CapsType),
    ENGINE_METHOD(api::Font::set_CapsType, font_set_CapsType),
    ENGINE_METHOD(api::Font::get_StrikeType, font_get_StrikeType),
    ENGINE_METHOD(api::Font::set_StrikeType, font_set_StrikeType),
    ENGINE_METHOD(api::Font::get_IsStrikeout, font_get_IsStrikeout),
    ENGINE_METHOD(api::Font::set_IsStrikeout, font_set_IsStrikeout),
    ENGINE_METHOD(api::Font::get_ScriptOffset, font_get_ScriptOffset),
    ENGINE_METHOD(api::Font::set_ScriptOffset, font_set_ScriptOffset),
    ENGINE_METHOD(api::Font::get_IsSuperscript, font_get_IsSuperscript),
    ENGINE_METHOD(api::Font::set_IsSuperscript, font_set_IsSuperscript),
    ENGINE_METHOD(api::Font::get_IsSubscript, font_get_IsSubscript),
    ENGINE_METHOD(api::Font::set_IsSubscript, font_set_IsSubscript),
    ENGINE_METHOD(api::Font::get_Underline, font_get_Underline),
    ENGINE_METHOD(api::Font::set_Underline, font_set_Underline),
    ENGINE_METHOD(api::Font::get_Name, font_get_Name),
    ENGINE_METHOD(api::Font::set_Name, font_set_Name),
    ENGINE_METHOD(api::Font::get_DoubleSize, font_get_DoubleSize),
    ENGINE_METHOD(api::Font::set_DoubleSize, font_set_DoubleSize),
    ENGINE_METHOD(api::Font::get_Size, font_get_Size),
    ENGINE_METHOD(api::Font::set_Size, font_set_Size),
    ENGINE_METHOD(api::Font::get_ThemeColor, font_get_ThemeColor),
    ENGINE_METHOD(api::Font::set_ThemeColor, font_set_ThemeColor),
    ENGINE_METHOD(api::Font::get_Color, font_get_Color),
    ENGINE_METHOD(api::Font::set_Color, font_set_Color),
    ENGINE_METHOD(api::Font::get_ArgbColor, font_get_ArgbColor),
    ENGINE_METHOD(api::Font::set_ArgbColor, font_set_ArgbColor),
    ENGINE_METHOD(api::Font::get_IsNormalizeHeights, font_get_IsNormalizeHeights),
    ENGINE_METHOD(api::Font::set_IsNormalizeHeights, font_set_IsNormalizeHeights),
    ENGINE_METHOD(api::Font::get_SchemeType, font_get_SchemeType),
    ENGINE_METHOD(api::Font::set_SchemeType, font_set_SchemeType),
};

// ---- BorderCollection ---------------------------------------------------------------------------

// The four sides a cell's outline has.
const ::engine::BorderSide kOutline[] = {::engine::BorderSide::Left, ::engine::BorderSide::Right,
                                         ::engine::BorderSide::Top, ::engine::BorderSide::Bottom};

// The colour of every side (the lines keep their styles).
void borders_call_000_SetColor(void* self, const ShlColorObject* color) {
    call_void([&] {
        // The colour is converted before the borders are fetched, so a missing colour throws with
        // no side recoloured.
        Color c = color_of(color, "color");
        for (auto& line : receiver_as<BorderCollectionObject>(self)->borders().sides)
            line.color = c;
    });
}

// The style of the four outline sides.
void borders_call_000_SetStyle(void* self, int32_t style) {
    call_void([&] {
        auto line = enum_value<::engine::LineStyle>(style, kLineStyle, "style");
        ::engine::Borders& borders = receiver_as<BorderCollectionObject>(self)->borders();
        // Only the line style is written, so each side keeps its colour. The diagonals are left
        // out because DiagonalStyle sets them.
        for (::engine::BorderSide side : kOutline)
            borders[side].style = line;
    });
}

// The diagonal's colour is its drawn line's, or while none is drawn the colour of the line a file
// keeps without a direction.
void borders_get_DiagonalColor(void* self, ShlColorObject* out) {
    call_void([&] {
        auto object = receiver_as<BorderCollectionObject>(self);
        const ::engine::Borders& borders = object->borders();
        const ::engine::BorderLine& down = borders[::engine::BorderSide::DiagonalDown];
        const ::engine::BorderLine& up = borders[::engine::BorderSide::DiagonalUp];
        // The downward line wins when both are drawn: with red down and blue up, the result is
        // red. The upward one counts only when no downward line is drawn, and the separate
        // diagonal entry only when neither is.
        fill_color(out, down.is_set() ? down.color : up.is_set() ? up.color
                                                                 : borders.diagonal.color,
                   object->book());
    });
}

void borders_set_DiagonalColor(void* self, const ShlColorObject* value) {
    call_void([&] {
        Color c = color_of(value, "value");
        ::engine::Borders& borders = receiver_as<BorderCollectionObject>(self)->borders();
        // All three places are written because the getter may read any of them, depending on which
        // lines are drawn. Skipping one would let DiagonalColor return an old colour after a line
        // is added or removed.
        borders[::engine::BorderSide::DiagonalDown].color = c;
        borders[::engine::BorderSide::DiagonalUp].color = c;
        borders.diagonal.color = c;
    });
}

int32_t borders_get_DiagonalStyle(void* self) {
    return call<int32_t>(0, [&] {
        // Reads the downward diagonal. The setter gives both diagonals one style, so after it has
        // run the answer holds for both.
        return int32_t(receiver_as<BorderCollectionObject>(self)->borders()[::engine::BorderSide::DiagonalDown].style);
    });
}

void borders_set_DiagonalStyle(void* self, int32_t value) {
    call_void([&] {
        auto line = enum_value<::engine::LineStyle>(value, kLineStyle, "value");
        ::engine::Borders& borders = receiver_as<BorderCollectionObject>(self)->borders();
        // Only the styles change; colours set earlier through DiagonalColor stay. Setting a colour
        // first and a style second therefore works as well as the other order.
        borders[::engine::BorderSide::DiagonalDown].style = line;
        borders[::engine::BorderSide::DiagonalUp].style = line;
    });
}

const EngineClass<api::BorderCollection::type> kBorders = {
    ENGINE_METHOD(api::BorderCollection::call_000_SetColor, borders_call_000_SetColor),
    ENGINE_METHOD(api::BorderCollection::call_000_SetStyle, borders_call_000_SetStyle),
    ENGINE_METHOD(api::BorderCollection::get_DiagonalColor, borders_get_DiagonalColor),
    ENGINE_METHOD(api::BorderCollection::set_DiagonalColor, borders_set_DiagonalColor),
    ENGINE_METHOD(api::BorderCollection::get_DiagonalStyle, borders_get_DiagonalStyle),
    ENGINE_METHOD(api::BorderCollection::set_DiagonalStyle, borders_set_DiagonalStyle),
};

// ---- StyleFlag ----------------------------------------------------------------------------------

template <bool ::engine::StyleFlags::*M>
bool flag_get(void* self) {
    // The field is a template argument, so each flag gets a function of its own with the plain
    // signature the table needs, and one body serves them all.
    return call<bool>(false, [&] { return receiver_as<StyleFlagObject>(self)->flags.*M; });
}

// Writes the one switch it was made for. Setting All does not turn on the other switches in the
// object, so they still read as they were set.
template <bool ::engine::StyleFlags::*M>
void flag_set(void* self, bool value) {
    call_void([&] { receiver_as<StyleFlagObject>(self)->flags.*M = value; });
}

void* flag_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<StyleFlagObject>()); });
}

// One use makes two table entries, the getter and the setter, from the API name and the engine's
// field name. The comma between the two is part of the macro; the one after them belongs to the
// table.
#define FLAG(Name, member)                                                              \
    ENGINE_METHOD(api::StyleFlag::get_##Name, flag_get<&::engine::StyleFlags::member>), \
        ENGINE_METHOD(api::StyleFlag::set_##Name, flag_set<&::engine::StyleFlags::member>)

const EngineClass<api::StyleFlag::type> kStyleFlag = {
    ENGINE_METHOD(api::StyleFlag::ctor_000_StyleFlag, flag_new),
    FLAG(All, all),
    FLAG(Borders, borders),
    FLAG(LeftBorder, left_border),
    FLAG(RightBorder, right_border),
    FLAG(TopBorder, top_border),
    FLAG(BottomBorder, bottom_border),
    FLAG(DiagonalDownBorder, diagonal_down_border),
    FLAG(DiagonalUpBorder, diagonal_up_border),
    FLAG(Font, font),
    FLAG(FontSize, font_size),
    FLAG(FontName, font_name),
    FLAG(FontColor, font_color),
    FLAG(FontBold, font_bold),
    FLAG(FontItalic, font_italic),
    FLAG(FontUnderline, font_underline),
    FLAG(FontStrike, font_strike),
    FLAG(FontScript, font_script),
    FLAG(NumberFormat, number_format),
    FLAG(Alignments, alignments),
    FLAG(HorizontalAlignment, horizontal_alignment),
    FLAG(VerticalAlignment, vertical_alignment),
    FLAG(Indent, indent),
    FLAG(Rotation, rotation),
    FLAG(WrapText, wrap_text),
    FLAG(ShrinkToFit, shrink_to_fit),
    FLAG(TextDirection, text_direction),
    FLAG(CellShading, cell_shading),
    FLAG(Locked, locked),
    FLAG(HideFormula, hide_formula),
    FLAG(QuotePrefix, quote_prefix),
};

#undef FLAG

// ---- ThemeColor ---------------------------------------------------------------------------------

void* theme_color_ctor_000_ThemeColor(int32_t type, double tint) {
    return call<void*>(nullptr, [&] {
        auto kind = enum_value<::engine::ThemeColorType>(type, "Orvane.Tabrix.ThemeColorType", "type");
        Color::theme_color(kind, tint);  // checks the tint
        return handle_of(std::make_shared<ThemeColorObject>(kind, tint));
    });
}

int32_t theme_color_get_ColorType(void* self) {
    return call<int32_t>(0, [&] { return int32_t(receiver_as<ThemeColorObject>(self)->type); });
}

void theme_color_set_ColorType(void* self, int32_t value) {
    call_void([&] {
        auto object = receiver_as<ThemeColorObject>(self);
        // The tint is kept when the type changes, and the conversion runs before the assignment,
        // so a bad number leaves the old type.
        object->type = enum_value<::engine::ThemeColorType>(value, "Orvane.Tabrix.ThemeColorType", "value");
    });
}

double theme_color_get_Tint(void* self) {
    return call<double>(0, [&] { return receiver_as<ThemeColorObject>(self)->tint; });
}

void theme_color_set_Tint(void* self, double value) {
    call_void([&] {
        auto object = receiver_as<ThemeColorObject>(self);
        // Called only for its check of the tint; the colour it makes is dropped. It must come
        // before the assignment, so that a refused tint leaves the object with its old one.
        Color::theme_color(object->type, value);
        object->tint = value;
    });
}

const EngineClass<api::ThemeColor::type> kThemeColor = {
    ENGINE_STATIC(api::ThemeColor::ctor_000_ThemeColor, theme_color_ctor_000_ThemeColor),
    ENGINE_METHOD(api::ThemeColor::get_ColorType, theme_color_get_ColorType),
    ENGINE_METHOD(api::ThemeColor::set_ColorType, theme_color_set_ColorType),
    ENGINE_METHOD(api::ThemeColor::get_Tint, theme_color_get_Tint),
    ENGINE_METHOD(api::ThemeColor::set_Tint, theme_color_set_Tint),
};

// ---- TabrixColor --------------------------------------------------------------------------------

// A theme colour takes the tint; any other colour is lightened or darkened to an RGB colour.
void tabrix_color_call_000_SetTintOfShapeColor(void* self, double tint) {
    call_void([&] {
        auto object = receiver_as<TabrixColorObject>(self);
        // A reference, so the assignments below change the colour inside the object.
        Color& c = object->color;
        // The new tint replaces the old one and does not add to it, so calling this twice with the
        // same tint gives the same colour.
        if (c.kind == ColorKind::Theme)
            c = Color::theme_color(c.theme, tint);
        else {
            // The theme type passed here is only a filler, since the colour is not a theme colour.
            Color::theme_color(c.theme, tint);  // checks the tint
            // The tint is applied to the ARGB the workbook shows, and the result is stored as RGB.
            // An indexed colour loses its index by this, so ColorIndex reads -1 afterwards, and a
            // second call tints the already tinted colour.
            c = Color::rgb(::engine::apply_tint(book_of(*object).shown_argb(c), tint));
        }
    });
}

bool tabrix_color_get_IsShapeColor(void* self) {
    return call<bool>(false, [&] { return receiver_as<TabrixColorObject>(self)->shape_color; });
}

void tabrix_color_set_IsShapeColor(void* self, bool value) {
    call_void([&] { receiver_as<TabrixColorObject>(self)->shape_color = value; });
}

int32_t tabrix_color_get_Type(void* self) {
    // The kind is passed on as its number, so the engine's ColorKind must be numbered like the
    // API's colour type.
    return call<int32_t>(0, [&] { return int32_t(receiver_as<TabrixColorObject>(self)->color.kind); });
}

void* tabrix_color_get_ThemeColor(void* self) {
    return call<void*>(nullptr, [&] { return theme_handle(receiver_as<TabrixColorObject>(self)->color); });
}

void tabrix_color_set_ThemeColor(void* self, void* value) {
    call_void([&] { set_theme(receiver_as<TabrixColorObject>(self)->color, value); });
}

// The palette index of an indexed colour, -1 for any other.
int32_t tabrix_color_get_ColorIndex(void* self) {
    return call<int32_t>(-1, [&] {
        // Only an indexed colour has an index. 0 could be a real index, so -1 marks the absence of
        // one.
        const Color& c = receiver_as<TabrixColorObject>(self)->color;
        return c.kind == ColorKind::Indexed ? int32_t(c.index) : -1;
    });
}

void tabrix_color_set_ColorIndex(void* self, int32_t value) {
    // Replaces the whole colour, so a theme type and tint held before are gone. Transparency is a
    // field of its own and stays.
    call_void([&] { receiver_as<TabrixColorObject>(self)->color = Color::indexed(value); });
}

void tabrix_color_get_Color(void* self, ShlColorObject* out) {
    call_void([&] {
        auto object = receiver_as<TabrixColorObject>(self);
        fill_color(out, object->color, book_of(*object));
    });
}

void tabrix_color_set_Color(void* self, const ShlColorObject* value) {
    // The alpha of the record becomes part of the colour and does not touch the transparency
    // field; the two are set and read separately.
    call_void([&] { receiver_as<TabrixColorObject>(self)->color = color_of(value, "value"); });
}

int32_t tabrix_color_get_Argb(void* self) {
    return call<int32_t>(0, [&] {
        auto object = receiver_as<TabrixColorObject>(self);
        return argb_int(object->color, book_of(*object));
    });
}

void tabrix_color_set_Argb(void* self, int32_t value) {
    call_void([&] { receiver_as<TabrixColorObject>(self)->color = color_of_argb(static_cast<uint32_t>(value)); });
}

double tabrix_color_get_Transparency(void* self) {
    return call<double>(0, [&] { return receiver_as<TabrixColorObject>(self)->transparency; });
}

void tabrix_color_set_Transparency(void* self, double value) {
    call_void([&] {
        auto object = receiver_as<TabrixColorObject>(self);
        // Written as a negated range so that NaN is refused: every comparison with NaN is false,
        // and a test for below 0 or above 1 would let it through. 0 and 1 themselves are allowed.
        if (!(value >= 0 && value <= 1))
            throw_out_of_range("value", "A transparency is between 0 and 1, not " + ::engine::number_as_given(value) + ".");
        object->transparency = value;
    });
}

const EngineClass<api::TabrixColor::type> kTabrixColor = {
    ENGINE_METHOD(api::TabrixColor::call_000_SetTintOfShapeColor, tabrix_color_call_000_SetTintOfShapeColor),
    ENGINE_METHOD(api::TabrixColor::get_IsShapeColor, tabrix_color_get_IsShapeColor),
    ENGINE_METHOD(api::TabrixColor::set_IsShapeColor, tabrix_color_set_IsShapeColor),
    ENGINE_METHOD(api::TabrixColor::get_Type, tabrix_color_get_Type),
    ENGINE_METHOD(api::TabrixColor::get_ThemeColor, tabrix_color_get_ThemeColor),
    ENGINE_METHOD(api::TabrixColor::set_ThemeColor, tabrix_color_set_ThemeColor),
    ENGINE_METHOD(api::TabrixColor::get_ColorIndex, tabrix_color_get_ColorIndex),
    ENGINE_METHOD(api::TabrixColor::set_ColorIndex, tabrix_color_set_ColorIndex),
    ENGINE_METHOD(api::TabrixColor::get_Color, tabrix_color_get_Color),
    ENGINE_METHOD(api::TabrixColor::set_Color, tabrix_color_set_Color),
    ENGINE_METHOD(api::TabrixColor::get_Argb, tabrix_color_get_Argb),
    ENGINE_METHOD(api::TabrixColor::set_Argb, tabrix_color_set_Argb),
    ENGINE_METHOD(api::TabrixColor::get_Transparency, tabrix_color_get_Transparency),
    ENGINE_METHOD(api::TabrixColor::set_Transparency, tabrix_color_set_Transparency),
};

// ---- TwoColorGradient ---------------------------------------------------------------------------

void check_gradient(int32_t style, int32_t variant) {
    // The upper end comes from the enum but the message says 5, so a style added after FromCenter
    // needs the text changed as well. Style 5 passes, 6 and -1 are refused.
    if (style < 0 || style > int32_t(::engine::GradientStyle::FromCenter))
        throw_out_of_range("gradientStyleType",
                           "A gradient style is between 0 and 5, not " + std::to_string(style) + ".");
    // Variants count from 1, unlike styles. The 0 that GetTwoColorGradient reports for no gradient
    // is therefore refused here.
    if (variant < 1 || variant > 4)
        throw_out_of_range("variant", "A gradient variant is between 1 and 4, not " + std::to_string(variant) + ".");
}

void* two_color_gradient_ctor_000_TwoColorGradient(const ShlColorObject* c1, const ShlColorObject* c2, int32_t style,
                                                   int32_t variant) {
    return call<void*>(nullptr, [&] {
        // The numbers are checked before the colours are read, and this check is what makes the
        // plain cast of the style below valid. The object made here has no style behind it, so its
        // setters change only the object.
        check_gradient(style, variant);
        ::engine::Gradient g{true, color_of(c1, "color1"), color_of(c2, "color2"),
                             static_cast<::engine::GradientStyle>(style), variant};
        return handle_of(std::make_shared<TwoColorGradientObject>(g));
    });
}

// Changes the setting (and the fill of the style that handed it out).
template <class F>
void gradient_do(void* self, F f) {
    call_void([&] {
        auto object = receiver_as<TwoColorGradientObject>(self);
        // The change is made on the setting first. The setters convert or check their value before
        // assigning, so when one throws, neither the setting nor the style has changed.
        f(object->gradient);
        // All four values are written to the style, not just the changed one. That replaces any
        // gradient edits made on the style since the setting was read, and puts the setting's RGB
        // colours where the style may have held theme or indexed ones.
        if (object->style) {
            ::engine::Style& s = object->style->style();
            s.set_gradient(object->gradient.color1, object->gradient.color2, object->gradient.style, object->gradient.variant);
        }
    });
}

void two_color_gradient_get_Color1(void* self, ShlColorObject* out) {
    // No real workbook is needed: the colours came from ARGB records or were turned into RGB when
    // the setting was read from a style, so none depends on a theme or palette.
    call_void([&] { fill_color(out, receiver_as<TwoColorGradientObject>(self)->gradient.color1, no_book()); });
}

void two_color_gradient_set_Color1(void* self, const ShlColorObject* value) {
    gradient_do(self, [&](::engine::Gradient& g) { g.color1 = color_of(value, "value"); });
}

void two_color_gradient_get_Color2(void* self, ShlColorObject* out) {
    call_void([&] { fill_color(out, receiver_as<TwoColorGradientObject>(self)->gradient.color2, no_book()); });
}

void two_color_gradient_set_Color2(void* self, const ShlColorObject* value) {
    gradient_do(self, [&](::engine::Gradient& g) { g.color2 = color_of(value, "value"); });
}

int32_t two_color_gradient_get_GradientStyleType(void* self) {
    return call<int32_t>(0, [&] { return int32_t(receiver_as<TwoColorGradientObject>(self)->gradient.style); });
}

void two_color_gradient_set_GradientStyleType(void* self, int32_t value) {
    gradient_do(self, [&](::engine::Gradient& g) {
        // The new style is checked together with the variant already held, before the assignment,
        // so a refused number keeps the old style. The cast below relies on this check.
        check_gradient(value, g.variant);
        g.style = static_cast<::engine::GradientStyle>(value);
    });
}

int32_t two_color_gradient_get_Variant(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<TwoColorGradientObject>(self)->gradient.variant; });
}

void two_color_gradient_set_Variant(void* self, int32_t value) {
    gradient_do(self, [&](::engine::Gradient& g) {
        // The same check the other way round: the held style with the new variant, before anything
        // is stored.
        check_gradient(int32_t(g.style), value);
        g.variant = value;
    });
}

const EngineClass<api::TwoColorGradient::type> kTwoColorGradient = {
    ENGINE_STATIC(api::TwoColorGradient::ctor_000_TwoColorGradient, two_color_gradient_ctor_000_TwoColorGradient),
    ENGINE_METHOD(api::TwoColorGradient::get_Color1, two_color_gradient_get_Color1),
    ENGINE_METHOD(api::TwoColorGradient::set_Color1, two_color_gradient_set_Color1),
    ENGINE_METHOD(api::TwoColorGradient::get_Color2, two_color_gradient_get_Color2),
    ENGINE_METHOD(api::TwoColorGradient::set_Color2, two_color_gradient_set_Color2),
    ENGINE_METHOD(api::TwoColorGradient::get_GradientStyleType, two_color_gradient_get_GradientStyleType),
    ENGINE_METHOD(api::TwoColorGradient::set_GradientStyleType, two_color_gradient_set_GradientStyleType),
    ENGINE_METHOD(api::TwoColorGradient::get_Variant, two_color_gradient_get_Variant),
    ENGINE_METHOD(api::TwoColorGradient::set_Variant, two_color_gradient_set_Variant),
};

// ---- TabrixFactory ------------------------------------------------------------------------------

// Any factory object makes styles (the factory keeps nothing).
void* tabrix_factory_call_000_CreateStyle(void* self) {
    return call<void*>(nullptr, [&] {
        // Called only to check that the receiver is a factory; the result is dropped because the
        // factory holds no state.
        receiver_as<clr::Object>(self, type_index("Orvane.Tabrix.TabrixFactory"));
        WorkbookObject& root = detached_root();
        // Gives the same result as the Style constructor: a style of the detached workbook with no
        // origin.
        return new_style_handle(root, root.engine().create_style());
    });
}

// Uses ENGINE_ANY where the other tables here use ENGINE_METHOD, as the function accepts a general
// object and does its own type check.
const EngineClass<api::TabrixFactory::type> kTabrixFactory = {
    ENGINE_ANY(api::TabrixFactory::call_000_CreateStyle, tabrix_factory_call_000_CreateStyle),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
