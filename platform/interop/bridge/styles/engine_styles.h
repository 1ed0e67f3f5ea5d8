#pragma once
// Style objects over the engine: the parts of a style (its font and borders) as views of a style
// object, the free-standing colour and flag objects, and the conversions the style members share.
//
// A Style read from a cell, row, column, range or the workbook is a copy: changing it changes
// nothing until it is set or applied again, and it stays usable when its sheet is removed. A named
// style (or the default style) read from the workbook goes back with Style.update, which also
// brings the cells that showed the named style unchanged up to date; a style of a workbook with a
// name of its own becomes a named style by update. Its Font and BorderCollection are views of that copy,
// so `style.font.is_bold = True` changes the style they were read from. Styles made outside any
// workbook (`Style()`, `TabrixFactory.create_style()`) belong to a detached workbook kept for the
// process, whose default style is the built-in Normal.

#include <functional>
#include <memory>

#include "engine_bridge.h"

namespace interop {
namespace bridge {

// The workbook object that styles made outside any workbook belong to.
WorkbookObject& detached_root();

// Orvane.Tabrix.Font: the font of a style object, or one another object holds (a comment's),
// found by `held` on every use (a view).
class FontObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Font";
    // How a setter reaches a held font: the holder runs `change` on each font it holds there.
    using Change = std::function<void(::engine::Font&)>;
    using Put = std::function<void(const Change& change)>;
    explicit FontObject(std::shared_ptr<StyleObject> style);
    // `put` hands a setter to the holder (none: it changes the font `held` gives).
    FontObject(std::shared_ptr<EngineObject> owner, std::function<::engine::Font&()> held, Put put = nullptr);
    ~FontObject() override;
    ::engine::Font& font() const { return m_held ? m_held() : m_style->style().font; }
    // The style the font belongs to; for a held font, a style of its own, whose font the setters
    // that go through a style change and font_do hands back to the holder.
    ::engine::Style& style() const { return m_style->style(); }
    bool holds() const { return static_cast<bool>(m_held); }
    void put(const Change& change) const { m_put ? m_put(change) : change(m_held()); }
    void check_usable() const override { m_owner ? m_owner->check_usable() : m_style->check_usable(); }

private:
    std::shared_ptr<StyleObject> m_style;
    std::shared_ptr<EngineObject> m_owner;
    std::function<::engine::Font&()> m_held;
    Put m_put;
};

// Orvane.Tabrix.BorderCollection: the borders of a style object (a view).
class BorderCollectionObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.BorderCollection";
    explicit BorderCollectionObject(std::shared_ptr<StyleObject> style);
    ~BorderCollectionObject() override;
    ::engine::Borders& borders() const { return m_style->style().borders; }
    void check_usable() const override { m_style->check_usable(); }

private:
    std::shared_ptr<StyleObject> m_style;
};

// Orvane.Tabrix.StyleFlag: the switches of applying a style.
class StyleFlagObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.StyleFlag";
    StyleFlagObject();
    ~StyleFlagObject() override;
    ::engine::StyleFlags flags;
};

// Orvane.Tabrix.ThemeColor: a theme colour type and its tint.
class ThemeColorObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ThemeColor";
    ThemeColorObject(::engine::ThemeColorType type, double tint);
    ~ThemeColorObject() override;
    ::engine::ThemeColorType type;
    double tint;
};

// Orvane.Tabrix.TabrixColor: a colour as a style keeps it, with a transparency.
class TabrixColorObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.TabrixColor";
    TabrixColorObject();
    ~TabrixColorObject() override;
    // The workbook that made it (create_tabrix_color), whose theme and palette show it while it
    // lives; otherwise it shows as a new workbook shows it.
    std::weak_ptr<WorkbookObject> owner;
    ::engine::Color color;
    double transparency = 0;
    bool shape_color = false;
};

// Orvane.Tabrix.TwoColorGradient: two colours, a gradient style and a variant; one a style handed
// out (`style`) sets its changes on that style's fill too.
class TwoColorGradientObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.TwoColorGradient";
    TwoColorGradientObject(const ::engine::Gradient& gradient, std::shared_ptr<StyleObject> style = nullptr);
    ~TwoColorGradientObject() override;
    ::engine::Gradient gradient;
    const std::shared_ptr<StyleObject> style;
};

// Colours through the pictora record: automatic is the empty colour (ARGB 0), any other colour its
// ARGB as the workbook that holds it shows it (Workbook::shown_argb: one given by its index through
// the workbook's palette, a theme colour through its theme); the empty colour sets automatic, any
// other value that exact ARGB.
ShlColorObject color_record(const ::engine::Color& color, const ::engine::Workbook& book);
::engine::Color color_of(const ShlColorObject* record, const char* parameter);
::engine::Color color_of_argb(uint32_t argb);

// A new style object of the workbook (no origin: a copy).
void* new_style_handle(WorkbookObject& root, const ::engine::Style& style, StyleOrigin origin = {});
// The style a Style argument holds (System.ArgumentNullException naming the parameter for None).
const ::engine::Style& style_argument(void* handle, const char* parameter);
// The flags a StyleFlag argument holds (None: System.ArgumentNullException).
const ::engine::StyleFlags& flag_argument(void* handle, const char* parameter);

}  // namespace bridge
}  // namespace interop
