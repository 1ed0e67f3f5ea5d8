// Orvane.Tabrix.DefaultStyleSettings of the load options the engine reads: the default font name
// and size and the default alignments of a workbook a load makes. A workbook opened from text (CSV,
// TSV, tab-delimited), which carries no styles of its own, takes them as its default style; a file
// with styles of its own (XLSX) keeps the default style it declares.
#include <cmath>

#include "engine/number_format.h"
#include "engine_files.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Style;

const char* const kAlignment = "Orvane.Tabrix.TextAlignmentType";

class DefaultStyleSettingsObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.DefaultStyleSettings";
    DefaultStyleSettingsObject() : ModelObject(bridge::bound_type_of<DefaultStyleSettingsObject>()) {}
    ~DefaultStyleSettingsObject() override = default;

    // No name (None): the workbook keeps the font name of its own default style.
    bool has_font_name = true;
    std::string font_name = "Calibri";
    double font_size = 11;
    ::engine::TextAlignment horizontal = ::engine::TextAlignment::General;
    ::engine::TextAlignment vertical = ::engine::TextAlignment::Bottom;
};

clr::ObjectRef make_settings() { return std::make_shared<DefaultStyleSettingsObject>(); }

// ---- LoadOptions.default_style_settings ---------------------------------------------------------

// The same settings object on every read of one options object.
void* load_options_get_DefaultStyleSettings(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(files::kept_style_settings(self, &make_settings)); });
}

const EngineClass<api::LoadOptions::type> kLoadOptionsSettings = {
    ENGINE_METHOD(api::LoadOptions::get_DefaultStyleSettings, load_options_get_DefaultStyleSettings),
};

// ---- DefaultStyleSettings -----------------------------------------------------------------------

template <class R, class F>
R settings_get(void* self, R on_error, F f) {
    return call<R>(on_error, [&] { return f(*receiver_as<DefaultStyleSettingsObject>(self)); });
}

template <class F>
void settings_do(void* self, F f) {
    call_void([&] { f(*receiver_as<DefaultStyleSettingsObject>(self)); });
}

PyRef settings_get_FontName(void* self) {
    return settings_get<PyRef>(self, nullptr, [](DefaultStyleSettingsObject& o) {
        return new_text_or_none(o.has_font_name ? &o.font_name : nullptr);
    });
}

// None: no name of the settings' own; an empty name is refused as a style refuses it.
void settings_set_FontName(void* self, const StringArg* value) {
    settings_do(self, [&](DefaultStyleSettingsObject& o) {
        std::string name;
        if (!optional_text(value, name)) {
            o.has_font_name = false;
            return;
        }
        Style probe;
        probe.set_font_name(name);
        o.font_name = probe.font.name;
        o.has_font_name = true;
    });
}

double settings_get_FontSize(void* self) {
    return settings_get(self, 0.0, [](DefaultStyleSettingsObject& o) { return o.font_size; });
}

void settings_set_FontSize(void* self, double value) {
    settings_do(self, [&](DefaultStyleSettingsObject& o) {
        if (!std::isfinite(value) || !(value > 0 && value <= 409))
            throw_out_of_range("value", "A font size is more than 0 and at most 409 points, not " + ::engine::number_as_given(value) + ".");
        Style probe;
        probe.set_font_size(value);
        o.font_size = probe.font.size;
    });
}

int32_t settings_get_HorizontalAlignment(void* self) {
    return settings_get(self, 0, [](DefaultStyleSettingsObject& o) { return int32_t(o.horizontal); });
}

void settings_set_HorizontalAlignment(void* self, int32_t value) {
    settings_do(self, [&](DefaultStyleSettingsObject& o) {
        o.horizontal = static_cast<::engine::TextAlignment>(enum_arg(value, kAlignment, "value"));
    });
}

int32_t settings_get_VerticalAlignment(void* self) {
    return settings_get(self, 0, [](DefaultStyleSettingsObject& o) { return int32_t(o.vertical); });
}

void settings_set_VerticalAlignment(void* self, int32_t value) {
    settings_do(self, [&](DefaultStyleSettingsObject& o) {
        o.vertical = static_cast<::engine::TextAlignment>(enum_arg(value, kAlignment, "value"));
    });
}

const EngineClass<api::DefaultStyleSettings::type> kDefaultStyleSettings = {
    ENGINE_METHOD(api::DefaultStyleSettings::get_FontName, settings_get_FontName),
    ENGINE_METHOD(api::DefaultStyleSettings::set_FontName, settings_set_FontName),
    ENGINE_METHOD(api::DefaultStyleSettings::get_FontSize, settings_get_FontSize),
    ENGINE_METHOD(api::DefaultStyleSettings::set_FontSize, settings_set_FontSize),
    ENGINE_METHOD(api::DefaultStyleSettings::get_HorizontalAlignment, settings_get_HorizontalAlignment),
    ENGINE_METHOD(api::DefaultStyleSettings::set_HorizontalAlignment, settings_set_HorizontalAlignment),
    ENGINE_METHOD(api::DefaultStyleSettings::get_VerticalAlignment, settings_get_VerticalAlignment),
    ENGINE_METHOD(api::DefaultStyleSettings::set_VerticalAlignment, settings_set_VerticalAlignment),
};

}  // namespace

namespace files {

void take_style_settings(void* options, ::engine::LoadOptions::TextStyle& out) {
    auto settings = std::dynamic_pointer_cast<DefaultStyleSettingsObject>(kept_style_settings(options, nullptr));
    if (!settings)
        return;
    out.settings = true;
    out.has_font_name = settings->has_font_name;
    out.font_name = settings->font_name;
    out.font_size = settings->font_size;
    out.horizontal = settings->horizontal;
    out.vertical = settings->vertical;
}

}  // namespace files
}  // namespace bridge
}  // namespace interop
