// Comments over the engine: Comment and CommentCollection (a sheet's, reached through
// Worksheet.comments).
#include <cmath>

#include "engine/html_text.h"
#include "engine/number_format.h"
#include "engine_cells.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

// The raw self pointer is resolved to a WorksheetObject, comments_of supplies the collection that
// belongs to that sheet, and handle_of turns it into the handle passed back to the caller.
void* worksheet_get_comments(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(comments_of(*receiver_as<WorksheetObject>(self))); });
}

const EngineClass<api::Worksheet::type> kWorksheetComments = {
    ENGINE_METHOD(api::Worksheet::get_Comments, worksheet_get_comments),
};

// ---- comments -----------------------------------------------------------------------------------

int32_t comments_add(void* self, int32_t row, int32_t column) {
    // -1 is given to call as the fallback because 0 would look like an ordinary result. The work
    // itself is left to the sheet's add_comment, whose result is narrowed to the 32-bit integer of
    // the API.
    return call<int32_t>(-1, [&] {
        auto comments = receiver_as<CommentCollectionObject>(self);
        return static_cast<int32_t>(comments->sheet().add_comment(row, column));
    });
}
// The overload by name differs only in how it finds the cell: the name is parsed into a row and a
// column, and the same add_comment is then used, so both overloads follow the same rules.
int32_t comments_add_named(void* self, const StringArg* cell_name) {
    return call<int32_t>(-1, [&] {
        auto comments = receiver_as<CommentCollectionObject>(self);
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        return static_cast<int32_t>(comments->sheet().add_comment(pos.row, pos.column));
    });
}
// RemoveAt(cell): the comment of the cell goes; System.ArgumentException when it has none.
void remove_comment_at(CommentCollectionObject& comments, int32_t row, int32_t column) {
    ::engine::check_cell(row, column);
    // comment_index gives the comment's place in the sheet's list, with a negative number meaning
    // that the cell has none. The result has to stay signed until it is tested: cast to size_t
    // first, -1 would become a huge index and the test below could never be true.
    long index = comments.sheet().comment_index(row, column);
    if (index < 0)
        throw_argument("Cell " + ::engine::cell_name(row, column) + " has no comment.");
    comments.sheet().remove_comment(static_cast<size_t>(index));
}
void comments_remove_named(void* self, const StringArg* cell_name) {
    call_void([&] {
        auto comments = receiver_as<CommentCollectionObject>(self);
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        // Both RemoveAt overloads end in this helper, so a cell without a comment gives the same
        // error whether it was named or given by numbers.
        remove_comment_at(*comments, pos.row, pos.column);
    });
}
void comments_remove_at(void* self, int32_t row, int32_t column) {
    call_void([&] { remove_comment_at(*receiver_as<CommentCollectionObject>(self), row, column); });
}

// The numbering of the overloads is not parallel: for Add, 000 takes row and column and 001 the
// cell name, while for RemoveAt 000 takes the name and 001 the numbers. Each function's parameters
// must match the entry it is bound to.
const EngineClass<api::CommentCollection::type> kCommentCollection = {
    ENGINE_METHOD(api::CommentCollection::call_000_Add, comments_add),
    ENGINE_METHOD(api::CommentCollection::call_001_Add, comments_add_named),
    ENGINE_METHOD(api::CommentCollection::call_000_RemoveAt, comments_remove_named),
    ENGINE_METHOD(api::CommentCollection::call_001_RemoveAt, comments_remove_at),
};

PyRef comment_get_note(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<CommentObject>(self)->comment().note); });
}
void comment_set_note(void* self, const StringArg* value) {
    call_void([&] {
        auto comment = receiver_as<CommentObject>(self);
        // The text is read into a local that starts empty. If optional_text writes nothing, the
        // note is therefore cleared and does not keep its old text, and if reading the text
        // throws, the comment has not been touched yet.
        std::string note;
        optional_text(value, note);
        comment->comment().note = note;
    });
}
PyRef comment_get_author(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<CommentObject>(self)->comment().author); });
}
void comment_set_author(void* self, const StringArg* value) {
    call_void([&] {
        auto comment = receiver_as<CommentObject>(self);
        // Same order as for the note: the author is replaced only once the text has been read, and
        // becomes empty when optional_text leaves the local alone.
        std::string author;
        optional_text(value, author);
        comment->comment().author = author;
    });
}
// Row and column come from the cell stored in the comment. The table below binds getters only for
// them, so a comment is not moved to another cell through these properties.
int32_t comment_get_row(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<CommentObject>(self)->comment().cell.row; });
}
int32_t comment_get_column(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<CommentObject>(self)->comment().cell.column; });
}
bool comment_get_visible(void* self) {
    return call<bool>(false, [&] { return receiver_as<CommentObject>(self)->comment().visible; });
}
void comment_set_visible(void* self, bool visible) {
    call_void([&] { receiver_as<CommentObject>(self)->comment().visible = visible; });
}

// The box's size: `width` and `height` in pixels (96 to the inch), the others in centimetres and
// inches, all over the points the engine keeps.
using ::engine::Comment;
using ::engine::kCommentHorizontal;
using ::engine::kCommentOrientation;
using ::engine::kCommentVertical;

// The enumerators are used as indexes into kPointsPer and kUnitNames, so all three lists must keep
// the same order, and a new unit needs an entry in each.
enum BoxUnit { kPixel,
               kCentimetre,
               kInch,
               kPoint };
// Points in one unit: 72 / 96 = 0.75 for a pixel, 72 / 2.54 or about 28.35 for a centimetre, 72
// for an inch. Multiplying by an entry gives points, dividing goes back.
constexpr double kPointsPer[] = {0.75, 72 / 2.54, 72, 1};
constexpr const char* kUnitNames[] = {"pixels", "centimetres", "inches", "points"};

// Picks the word for the range message at compile time. Any member other than width_pt reads as
// "height", so the template fits just these two sides.
template <double Comment::*Side>
constexpr const char* side_name() { return Side == &Comment::width_pt ? "width" : "height"; }

// The comment's shape (Comment.comment_shape): the box of the same comment, a view like it, whose
// size is the comment's.
class CommentShapeObject : public SheetItemObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Drawing.CommentShape";
    // The shape stores the sheet and a position, not a size or a pointer to the comment. comment()
    // looks the comment up again on each use, so a width set through the shape is the one the
    // comment reports, and the other way round.
    CommentShapeObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t position)
        : SheetItemObject(kClrName, root, std::move(sheet), position) {}
    ::engine::Comment& comment() const { return sheet().comment(position()); }

protected:
    // These two overrides tell the shared base which list the position counts into and what an
    // item of it is called.
    size_t list_size(const ::engine::Worksheet& sheet) const override { return sheet.comments().size(); }
    const char* what() const override { return "comment"; }
};

// O: the object the box is reached through, a comment or its shape.
template <double Comment::*Side, BoxUnit Unit, class O = CommentObject>
double box_length(void* self) {
    // The stored points are divided by the unit's size and not rounded: a side of 144 points reads
    // as 2 inches or 5.08 centimetres.
    return call<double>(0, [&] { return receiver_as<O>(self)->comment().*Side / kPointsPer[Unit]; });
}
template <double Comment::*Side, BoxUnit Unit, class O = CommentObject>
void set_box_length(void* self, double value) {
    call_void([&] {
        auto comment = receiver_as<O>(self);
        // The engine's limit is in points, so it is converted to the caller's unit. The comparison
        // and the message then speak of the same unit as the value that was passed.
        const double most = ::engine::kCommentMaxPt / kPointsPer[Unit];
        // Written as a negated range so that NaN is refused too: every comparison with NaN is
        // false, and a test for value < 0 or value > most would let it through. Zero and the limit
        // itself are accepted.
        if (!(value >= 0 && value <= most))
            throw_out_of_range("value", std::string("A comment's ") + side_name<Side>() + " is between 0 and " +
                                            ::engine::number_to_text(most) + " " + kUnitNames[Unit] + ", not " +
                                            ::engine::number_as_given(value) + ".");
        // Reached only by a value within the range, so a refused one leaves the box as it was. 100
        // pixels are stored as 75 points, 2 inches as 144.
        comment->comment().*Side = value * kPointsPer[Unit];
    });
}
template <double Comment::*Side, class O = CommentObject>
int32_t box_pixels(void* self) {
    // Pixels are whole numbers here, so the quotient is rounded to the nearest: 100 points are
    // 133.33 pixels and read as 133. Writing that 133 back stores 99.75 points, so reading and
    // rewriting a size can shift it slightly.
    return call<int32_t>(0, [&] { return int32_t(std::lround(receiver_as<O>(self)->comment().*Side / kPointsPer[kPixel])); });
}
// The integer widens to double exactly and goes through the common setter, so negative or too
// large pixel counts meet the same check and are reported in pixels.
template <double Comment::*Side, class O = CommentObject>
void set_box_pixels(void* self, int32_t value) { set_box_length<Side, kPixel, O>(self, value); }

// Builds a new view on each call from the comment's root, sheet and position; no size is copied
// into it.
void* comment_shape_get(void* self) {
    return call<void*>(nullptr, [&] {
        auto comment = receiver_as<CommentObject>(self);
        return handle_of(std::make_shared<CommentShapeObject>(comment->root(), comment->sheet_ref(), comment->position()));
    });
}
// The way back from shape to comment. It makes another CommentObject for the same position, not
// the object the shape was obtained from.
void* shape_comment_get(void* self) {
    return call<void*>(nullptr, [&] {
        auto shape = receiver_as<CommentShapeObject>(self);
        return handle_of(std::make_shared<CommentObject>(shape->root(), shape->sheet_ref(), shape->position()));
    });
}

using Shape = CommentShapeObject;
// clang-format off
const EngineClass<api::CommentShape::type> kCommentShape = {
    ENGINE_METHOD(api::CommentShape::get_Comment, shape_comment_get),
};
// The size of a shape the engine stands behind: a comment's box.
const EngineClass<api::Shape::type> kShapeSize = {
    ENGINE_METHOD(api::Shape::get_Width, (box_pixels<&Comment::width_pt, Shape>)),
    ENGINE_METHOD(api::Shape::set_Width, (set_box_pixels<&Comment::width_pt, Shape>)),
    ENGINE_METHOD(api::Shape::get_Height, (box_pixels<&Comment::height_pt, Shape>)),
    ENGINE_METHOD(api::Shape::set_Height, (set_box_pixels<&Comment::height_pt, Shape>)),
    ENGINE_METHOD(api::Shape::get_WidthPt, (box_length<&Comment::width_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::set_WidthPt, (set_box_length<&Comment::width_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::get_HeightPt, (box_length<&Comment::height_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::set_HeightPt, (set_box_length<&Comment::height_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::get_WidthCM, (box_length<&Comment::width_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::set_WidthCM, (set_box_length<&Comment::width_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::get_HeightCM, (box_length<&Comment::height_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::set_HeightCM, (set_box_length<&Comment::height_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::get_WidthInch, (box_length<&Comment::width_pt, kInch, Shape>)),
    ENGINE_METHOD(api::Shape::set_WidthInch, (set_box_length<&Comment::width_pt, kInch, Shape>)),
    ENGINE_METHOD(api::Shape::get_HeightInch, (box_length<&Comment::height_pt, kInch, Shape>)),
    ENGINE_METHOD(api::Shape::set_HeightInch, (set_box_length<&Comment::height_pt, kInch, Shape>)),
};
// clang-format on

bool comment_get_auto_size(void* self) {
    return call<bool>(false, [&] { return receiver_as<CommentObject>(self)->comment().auto_size; });
}
// Only the flag is stored; width and height keep their values when it changes.
void comment_set_auto_size(void* self, bool value) {
    call_void([&] { receiver_as<CommentObject>(self)->comment().auto_size = value; });
}

// The text's alignments and orientation: the values the box's drawing has names for.
template <int8_t Comment::*Field>
int32_t box_setting(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<CommentObject>(self)->comment().*Field; });
}
// The table of allowed values is a template argument, so each field is tied to its own table where
// it is bound, and one body serves all three settings.
template <int8_t Comment::*Field, const auto& Table>
void set_box_setting(void* self, int32_t value) {
    call_void([&] {
        auto comment = receiver_as<CommentObject>(self);
        // The value is looked up at its full 32 bits, before the narrowing below. Narrowed first,
        // 257 would turn into 1 and could pass as an allowed value.
        if (::engine::comment_box_entry(Table, value) == nullptr) {
            // Collects the table's values for the message; a table holding 1, 2 and 3 would give
            // "1, 2, 3". The separator is left out while the string is still empty.
            std::string names;
            for (const ::engine::CommentBoxName& e : Table)
                names += (names.empty() ? "" : ", ") + std::to_string(e.value);
            throw_argument("A comment's text takes " + names + " here, not " + std::to_string(value) + ".");
        }
        // The cast loses nothing as long as each value in the table fits in an int8_t.
        comment->comment().*Field = int8_t(value);
    });
}

// The parentheses around templates with several arguments are needed because the preprocessor
// would otherwise split the macro's arguments at their commas; box_setting with its single
// argument does without. The box templates default to CommentObject here, while the shape's table
// names Shape explicitly.
const EngineClass<api::Comment::type> kCommentBox = {
    ENGINE_METHOD(api::Comment::get_CommentShape, comment_shape_get),
    ENGINE_METHOD(api::Comment::get_Width, (box_pixels<&Comment::width_pt>)),
    ENGINE_METHOD(api::Comment::set_Width, (set_box_pixels<&Comment::width_pt>)),
    ENGINE_METHOD(api::Comment::get_Height, (box_pixels<&Comment::height_pt>)),
    ENGINE_METHOD(api::Comment::set_Height, (set_box_pixels<&Comment::height_pt>)),
    ENGINE_METHOD(api::Comment::get_WidthCM, (box_length<&Comment::width_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::set_WidthCM, (set_box_length<&Comment::width_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::get_HeightCM, (box_length<&Comment::height_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::set_HeightCM, (set_box_length<&Comment::height_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::get_WidthInch, (box_length<&Comment::width_pt, kInch>)),
    ENGINE_METHOD(api::Comment::set_WidthInch, (set_box_length<&Comment::width_pt, kInch>)),
    ENGINE_METHOD(api::Comment::get_HeightInch, (box_length<&Comment::height_pt, kInch>)),
    ENGINE_METHOD(api::Comment::set_HeightInch, (set_box_length<&Comment::height_pt, kInch>)),
    ENGINE_METHOD(api::Comment::get_AutoSize, comment_get_auto_size),
    ENGINE_METHOD(api::Comment::set_AutoSize, comment_set_auto_size),
    ENGINE_METHOD(api::Comment::get_TextHorizontalAlignment, box_setting<&Comment::text_horizontal>),
    ENGINE_METHOD(api::Comment::set_TextHorizontalAlignment, (set_box_setting<&Comment::text_horizontal, kCommentHorizontal>)),
    ENGINE_METHOD(api::Comment::get_TextVerticalAlignment, box_setting<&Comment::text_vertical>),
    ENGINE_METHOD(api::Comment::set_TextVerticalAlignment, (set_box_setting<&Comment::text_vertical, kCommentVertical>)),
    ENGINE_METHOD(api::Comment::get_TextOrientationType, box_setting<&Comment::text_orientation>),
    ENGINE_METHOD(api::Comment::set_TextOrientationType, (set_box_setting<&Comment::text_orientation, kCommentOrientation>)),
};

// The note as HTML, in its font.
PyRef comment_get_html_note(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto comment = receiver_as<CommentObject>(self);
        const ::engine::Comment& c = comment->comment();
        // An empty note is returned as it is, so it yields empty text with no markup around it.
        // Otherwise the whole note becomes one run in the comment's single font.
        return new_text(c.note.empty() ? c.note : ::engine::runs_html({::engine::TextRun{c.note, c.font}}, comment->book(), false));
    });
}

// The note's font (a view of the comment's).
void* comment_get_font(void* self) {
    return call<void*>(nullptr, [&] {
        std::shared_ptr<CommentObject> comment = receiver_as<CommentObject>(self);
        // The font is fetched through the comment at each use instead of being kept as a
        // reference, which could dangle if the sheet's comments moved in memory. Capturing the
        // shared pointer by value keeps the comment object alive as long as the font view. The
        // explicit Font& return type matters: without it the lambda would return a copy, and
        // changes would not reach the comment.
        auto held = [comment]() -> ::engine::Font& { return comment->comment().font; };
        return handle_of(std::make_shared<FontObject>(comment, held));
    });
}

// A note is one plain string with one font, so there is nowhere to store formatting for parts of
// it. Reading it as HTML still works, because that can be built from the string and the font.
constexpr char kSetHtmlNote[] = "Comment.html_note cannot be set: the engine keeps a comment's note as plain text (set note).";
constexpr char kCommentCharacters[] = "Comment.characters is not supported: the engine keeps a comment's note as plain text.";
constexpr char kCommentGetCharacters[] = "Comment.get_characters is not supported: the engine keeps a comment's note as plain text.";
constexpr char kCommentFormatCharacters[] = "Comment.format_characters is not supported: the engine keeps a comment's note as plain text.";

const EngineClass<api::Comment::type> kCommentText = {
    ENGINE_METHOD(api::Comment::get_HtmlNote, comment_get_html_note),
    ENGINE_REFUSED(api::Comment::set_HtmlNote, kSetHtmlNote),
    ENGINE_METHOD(api::Comment::get_Font, comment_get_font),
    ENGINE_REFUSED(api::Comment::call_000_Characters, kCommentCharacters),
    ENGINE_REFUSED(api::Comment::call_000_GetCharacters, kCommentGetCharacters),
    ENGINE_REFUSED(api::Comment::call_000_FormatCharacters, kCommentFormatCharacters),
};

// The members of api::Comment are spread over three tables, for the box, the text and these plain
// fields, so look in all of them before adding an entry.
const EngineClass<api::Comment::type> kComment = {
    ENGINE_METHOD(api::Comment::get_Note, comment_get_note),
    ENGINE_METHOD(api::Comment::set_Note, comment_set_note),
    ENGINE_METHOD(api::Comment::get_Author, comment_get_author),
    ENGINE_METHOD(api::Comment::set_Author, comment_set_author),
    ENGINE_METHOD(api::Comment::get_Row, comment_get_row),
    ENGINE_METHOD(api::Comment::get_Column, comment_get_column),
    ENGINE_METHOD(api::Comment::get_IsVisible, comment_get_visible),
    ENGINE_METHOD(api::Comment::set_IsVisible, comment_set_visible),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
