// Orvane.Tabrix.DefaultStyleSettings of the load options the engine reads: the default font name
// and size and the default alignments of a workbook a load makes. A workbook opened from text (CSV,
// TSV, tab-delimited), which carries no styles of its own, takes them as its default style; a file
// with styles of its own (XLSX) keeps the default style it declares.
#include <cmath>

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
    return call<R>(on_error, [&] { return f(*plain_receiver<DefaultStyleSettingsObject>(self)); });
}

template <class F>
void settings_do(void* self, F f) {
    call_void([&] { f(*plain_receiver<DefaultStyleSettingsObject>(self)); });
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
            throw_out_of_range("value", "A font size is more than 0 and at most 409 points.");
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

// The settings put on a style in the places where it shows `base` (the workbook's default before).
void take_settings(Style& s, const Style& base, const DefaultStyleSettingsObject& o) {
    if (o.has_font_name && s.font.name == base.font.name)
        s.set_font_name(o.font_name);
    if (s.font.size == base.font.size)
        s.set_font_size(o.font_size);
    if (s.alignment.horizontal == base.alignment.horizontal)
        s.alignment.horizontal = o.horizontal;
    if (s.alignment.vertical == base.alignment.vertical)
        s.alignment.vertical = o.vertical;
}

bool is_text_format(int32_t file_format_type) {
    const auto f = files::engine_format(file_format_type);
    return f == ::engine::FileFormat::Csv || f == ::engine::FileFormat::Tsv || f == ::engine::FileFormat::TabDelimited;
}

}  // namespace

namespace files {

// The default style takes the settings and the standard font of the options, and so do the styles the load gave cells (a date's number
// format, ...) where they show the old default's font and alignments.
void apply_style_settings(void* options, ::engine::Workbook& book, int32_t file_format_type) {
    if (!is_text_format(file_format_type))
        return;
    auto settings = std::dynamic_pointer_cast<DefaultStyleSettingsObject>(kept_style_settings(options, nullptr));
    const LoadSettings load = load_settings(options);
    if (!settings && load.standard_font.empty() && load.standard_font_size <= 0)
        return;
    const Style before = book.default_style();
    // The style settings first; the standard font where they leave the font as it was.
    const auto take = [&](Style& s) {
        if (settings)
            take_settings(s, before, *settings);
        if (!load.standard_font.empty() && s.font.name == before.font.name)
            s.set_font_name(load.standard_font);
        if (load.standard_font_size > 0 && s.font.size == before.font.size)
            s.set_font_size(load.standard_font_size);
    };
    Style after = before;
    take(after);
    if (after.same_format(before))
        return;
    book.set_default_style(after);
    ::engine::StylePool& pool = book.styles();
    for (size_t i = 0; i < book.sheet_count(); ++i) {
        ::engine::Worksheet& sheet = book.sheet(i);
        std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> changes;
        sheet.for_each_cell(::engine::Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn},
                            [&](int32_t r, int32_t c, const ::engine::Cell& cell) {
                                if (cell.style() == 0)
                                    return;
                                Style next = pool.get(cell.style());
                                take(next);
                                changes.push_back({{r, c}, pool.intern(next)});
                            });
        for (auto& change : changes)
            sheet.set_style_id(change.first.first, change.first.second, change.second);
    }
}

}  // namespace files
}  // namespace bridge
}  // namespace interop
