// The runs of a cell's rich text as FontSetting objects: Cell.characters, get_characters and
// set_characters over the engine's runs (engine/rich_text.h). A FontSetting a cell hands out is a
// view of a run of its text, whose font reads the run's first character and whose setters change
// the font of the whole run (splitting the runs it cuts); one made from Python holds a font of its
// own until set_characters lays it over a cell's text.
#include <memory>
#include <string>
#include <vector>

#include "engine/rich_text.h"
#include "engine/text_limits.h"
#include "engine_cells.h"
#include "engine_enumerators.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {

namespace {

constexpr const char kFontSettingName[] = "Orvane.Tabrix.FontSetting";

// Orvane.Tabrix.FontSetting: a run of characters of a cell's text (`sheet` set), or one made from
// Python with a font of its own.
class FontSettingObject : public EngineObject {
public:
    static constexpr const char* kClrName = kFontSettingName;
    FontSettingObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, int32_t row, int32_t column,
                      size_t start, size_t length)
        : EngineObject(bound_type_of<FontSettingObject>(), root, false),
          m_sheet(std::move(sheet)),
          m_row(row),
          m_column(column),
          m_start(start),
          m_length(length) {}
    FontSettingObject(WorkbookObject& root, size_t start, size_t length)
        : EngineObject(bound_type_of<FontSettingObject>(), root, false),
          m_start(start),
          m_length(length),
          m_font(root.engine().default_style().font) {}
    ~FontSettingObject() override = default;

    void check_usable() const override {
        root().check_usable();
        if (m_sheet && !m_sheet->is_attached())
            ::engine::throw_invalid("The worksheet of this run of characters was removed from its workbook");
    }
    size_t start() const { return m_start; }
    size_t length() const { return m_length; }
    // The font the run shows in: a cell's run, that of its first character.
    ::engine::Font font() const {
        return m_sheet ? ::engine::character_font(*m_sheet, m_row, m_column, m_start) : m_font;
    }

    // A view of the run's font.
    void* font_handle(const std::shared_ptr<FontSettingObject>& self) {
        if (!m_sheet)
            return handle_of(std::make_shared<FontObject>(self, [self]() -> ::engine::Font& { return self->m_font; }));
        auto held = [self]() -> ::engine::Font& { return self->m_shown = self->font(); };
        auto put = [self](const FontObject::Change& change) {
            ::engine::change_character_font(*self->m_sheet, self->m_row, self->m_column, self->m_start, self->m_length,
                                            change);
        };
        return handle_of(std::make_shared<FontObject>(self, held, put));
    }

private:
    std::shared_ptr<::engine::Worksheet> m_sheet;
    int32_t m_row = 0, m_column = 0;
    size_t m_start, m_length;
    ::engine::Font m_font;   // of a run made from Python
    ::engine::Font m_shown;  // what the font view of a cell's run read last
};

// A start and a length of characters as the API gives them (a negative one is refused).
size_t checked_count(int32_t value, const char* parameter) {
    if (value < 0)
        throw_out_of_range(parameter, std::string(parameter) + " must be 0 or more, not " + std::to_string(value) + ".");
    return static_cast<size_t>(value);
}

void* font_setting_new(int32_t start, int32_t length, void* sheets) {
    return call<void*>(nullptr, [&] {
        const size_t first = checked_count(start, "startIndex"), count = checked_count(length, "length");
        auto collection = argument_as<WorksheetCollectionObject>(sheets, "sheets", true);
        WorkbookObject& root = collection ? collection->root() : detached_root();
        return handle_of(std::make_shared<FontSettingObject>(root, first, count));
    });
}

int32_t font_setting_start(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(receiver_as<FontSettingObject>(self)->start()); });
}

int32_t font_setting_length(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(receiver_as<FontSettingObject>(self)->length()); });
}

void* font_setting_font(void* self) {
    return call<void*>(nullptr, [&] {
        std::shared_ptr<FontSettingObject> run = receiver_as<FontSettingObject>(self);
        return run->font_handle(run);
    });
}

constexpr char kWordArt[] = "FontSetting.set_word_art_style is not supported: the runs of a cell's text hold no WordArt styles.";

const EngineClass<api::FontSetting::type> kFontSetting = {
    ENGINE_STATIC(api::FontSetting::ctor_000_FontSetting, font_setting_new),
    ENGINE_METHOD(api::FontSetting::get_StartIndex, font_setting_start),
    ENGINE_METHOD(api::FontSetting::get_Length, font_setting_length),
    ENGINE_METHOD(api::FontSetting::get_Font, font_setting_font),
    ENGINE_REFUSED(api::FontSetting::call_000_SetWordArtStyle, kWordArt),
};

// ---- Cell ---------------------------------------------------------------------------------------

// Characters(start, length): a view of that run of the cell's text.
void* cell_characters(void* self, int32_t start, int32_t length) {
    return call<void*>(nullptr, [&] {
        auto cell = receiver_as<CellObject>(self);
        const size_t first = checked_count(start, "startIndex"), count = checked_count(length, "length");
        ::engine::check_character_run(cell->sheet(), cell->row(), cell->column(), first, count);
        return handle_of(
            std::make_shared<FontSettingObject>(cell->root(), cell->sheet_ref(), cell->row(), cell->column(), first, count));
    });
}

// The runs of the cell's rich text, each a view; null when its text is of one font (or it holds
// none), unless `whole`: then a text of one font is one run.
void* characters_of(void* self, bool whole) {
    return call<void*>(nullptr, [&] {
        auto cell = receiver_as<CellObject>(self);
        std::vector<::engine::CharacterRun> runs = ::engine::character_runs(cell->sheet(), cell->row(), cell->column());
        const ::engine::Cell* stored = cell->sheet().find_cell(cell->row(), cell->column());
        if (runs.empty() && whole && stored && !stored->has_formula() && stored->value.type() == ::engine::CellType::String)
            runs.push_back({0, ::engine::utf16_units(stored->value.as_string()), {}});
        if (runs.empty())
            return static_cast<void*>(nullptr);
        std::vector<clr::ObjectRef> items;
        for (const ::engine::CharacterRun& run : runs)
            items.push_back(std::make_shared<FontSettingObject>(cell->root(), cell->sheet_ref(), cell->row(), cell->column(),
                                                                run.start, run.length));
        return typed_array_handle(kFontSettingName, std::move(items));
    });
}

void* cell_get_characters(void* self) { return characters_of(self, false); }

// GetCharacters(flag): with the flag, a text of one font gives one run over it.
void* cell_get_characters_flag(void* self, bool flag) { return characters_of(self, flag); }

// SetCharacters(runs): the cell's text in its own font, then each run in its font, in order (null:
// the text in the cell's font alone). Every run is read and checked before the first change.
void cell_set_characters(void* self, const VariantArg* value) {
    call_void([&] {
        auto cell = receiver_as<CellObject>(self);
        bool present = false;
        std::vector<::engine::CharacterRun> runs;
        for (const clr::ObjectRef& item : array_items(value, kFontSettingName, present)) {
            if (!item)
                throw_argument_null("characters");
            auto run = std::dynamic_pointer_cast<FontSettingObject>(item);
            if (!run)
                throw_argument("Cell.SetCharacters: a FontSetting the engine does not stand behind holds no run of characters.");
            run->check_usable();
            runs.push_back({run->start(), run->length(), run->font()});
        }
        ::engine::set_character_runs(cell->sheet(), cell->row(), cell->column(), runs);
    });
}

const EngineClass<api::Cell::type> kCellCharacters = {
    ENGINE_METHOD(api::Cell::call_000_Characters, cell_characters),
    ENGINE_METHOD(api::Cell::call_000_GetCharacters, cell_get_characters),
    ENGINE_METHOD(api::Cell::call_001_GetCharacters, cell_get_characters_flag),
    ENGINE_METHOD(api::Cell::call_000_SetCharacters, cell_set_characters),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
