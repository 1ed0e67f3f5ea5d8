// A sheet's comments as its parts hold them: the notes (xl/commentsN.xml) with the boxes the legacy
// drawing gives them, and the threads of threaded comments with the persons who wrote them.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

#include "engine/ascii.h"
#include "engine/comment_box.h"
#include "engine/datetime.h"
#include "engine/errors.h"
#include "engine/number_format.h"
#include "engine/worksheet.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/cell_bindings.h"
#include "engine/xlsx/part_references.h"
#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// Notes in `out` what a note carries that its declaration does not take: its attributes, its
// children, those of its text and of the text's runs.
void survey_note(const XmlNode& c, std::map<std::string, std::string>& out) {
  survey_attributes(
    kCommentsSurvey[0], c.attrs.size(), [&](size_t i) { return std::pair<sv, sv>(c.attrs[i].first, c.attrs[i].second); },
    "", out);
  const auto children = [&](const XmlNode& n) {
    const SurveyedElement* e = n.name == cell_names::kNoteElement ? &kCommentsChildren[0] : surveyed(kTextChildren, n.name);
    survey_children(
      *e, n.children.size(), [&](size_t i) { return sv(n.children[i].name); }, [](size_t) { return true; }, "", out);
  };
  children(c);
  if (const XmlNode* t = c.child(cell_names::kNoteText)) {
    children(*t);
    for (const XmlNode& run : t->children)
      if (run.name == cell_names::kTextRun) children(run);
  }
}

void read_notes(const Package& pkg, const std::string& part, Worksheet& ws, std::vector<FileWarning>* warnings) {
  auto x = pkg.xml(part);
  if (!x) return;
  const auto warn = [&](WarningKind kind, const std::string& w) { add_warning(warnings, kind, w); };
  // A value of the part read otherwise than written (as many as a list of warnings shows).
  size_t corrected = 0;
  auto correct = [&](const std::string& what) {
    if (corrected++ < kMaxCorrected) warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\": " + what);
  };
  std::vector<std::string> authors;
  if (const XmlNode* a = x->child("authors"))
    for (const XmlNode& n : a->children) authors.push_back(n.text);
  const XmlNode* list = x->child("commentList");
  if (!list) return;
  std::map<std::string, std::string> unmodelled;
  for (const XmlNode& c : list->children) {
    if (c.name != cell_names::kNoteElement) continue;
    survey_note(c, unmodelled);
    CellPos p;
    if (!try_parse_cell_name(c.get(cell_names::kNoteRef), p)) {
      correct("the comment ref=\"" + c.get(cell_names::kNoteRef).substr(0, 64) + "\" is no cell of the sheet and is left out");
      continue;
    }
    std::string text;
    const XmlNode* t = c.child(cell_names::kNoteText);
    if (t) t->collect_text(text);
    decode_escapes(text, true);
    size_t author = size_t(std::max<int64_t>(0, integer_of(c.get(cell_names::kNoteAuthor, "0"))));
    if (const std::string* id = c.attr(cell_names::kNoteAuthor); id && !checked_integer(*id, 0, int64_t(authors.size()) - 1))
      correct("the comment of " + cell_name(p.row, p.column) + " authorId=\"" + id->substr(0, 64) +
              "\" is not " + index_rule("an author of the part", authors.size()) + ": " + (author < authors.size() ? "the author " + std::to_string(author) : std::string("no author")) +
              " is read");
    if (ws.comment_index(p.row, p.column) >= 0) {
      correct("the comment of " + cell_name(p.row, p.column) + " is the second of its cell and is left out");
      continue;
    }
    Comment& added = ws.comment(ws.add_comment(p.row, p.column, text, author < authors.size() ? authors[author] : ""));
    // The note's font: its first run's (a note of plain text has the default font). A later run
    // in a font of its own is named, as are the run properties without a model.
    static const std::vector<XmlNode> kNoRuns;
    bool first = true;
    for (const XmlNode& run : t ? t->children : kNoRuns) {
      if (run.name != cell_names::kTextRun) continue;
      const XmlNode* props = run.child("rPr");
      Font font = comment_font();
      if (props) {
        survey_run_properties(*props, "", unmodelled);
        font = Font();
        read_font(*props).apply(font);
      }
      if (first) {
        if (props) added.font = font;
      } else if (font != added.font) {
        unmodelled.emplace("fonts of a note's runs after its first", "the note's text is in one font");
      }
      first = false;
    }
  }
  for (const auto& [item, kind] : unmodelled)
    warn(WarningKind::Limitation, "the comments part \"" + part + "\": the " + item + " (" + kind + ") is not kept: a save leaves it out");
}

// The colour of a shape's fillcolor ("#98fe97", "#98fe97 [42]"); the default note's for a named
// colour or none.
uint32_t fill_of(const std::string* fill) {
  if (!fill || fill->size() < 7 || (*fill)[0] != '#') return kCommentFillArgb;
  uint32_t rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char ch = (*fill)[i];
    const int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                                                 : -1;
    if (digit < 0) return kCommentFillArgb;
    rgb = rgb << 4 | uint32_t(digit);
  }
  return 0xFF000000u | rgb;
}

// The fillcolor as written when a save would write another for `argb` (a named colour,
// "infoBackground [80]", or an index after the colour): a colour's words and numbers only.
std::string fill_text_of(const std::string* fill, uint32_t argb) {
  if (!fill || fill->empty() || fill->size() > 64 || *fill == comment_fill_text(argb)) return {};
  for (char ch : *fill)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '#' || ch == ' ' || ch == '[' || ch == ']')) return {};
  return *fill;
}

// A length of a shape's style ("width:108pt", in pt, px, in, cm or mm; px without a unit) in points,
// `fallback` when the style has none or one no box can have (then its text in `refused`).
double style_length(sv style, sv key, double fallback, std::string& refused) {
  for (size_t at = style.find(key); at != sv::npos; at = style.find(key, at + 1)) {
    if (at > 0 && style[at - 1] != ';' && !xml_space(style[at - 1])) continue;
    size_t p = at + key.size();
    while (p < style.size() && xml_space(style[p])) ++p;
    if (p >= style.size() || style[p] != ':') continue;
    const std::string text(style.substr(p + 1, std::min<size_t>(32, style.size() - p - 1)));
    refused = text.substr(0, text.find(';'));
    char* unit = nullptr;
    double v = std::strtod(text.c_str(), &unit);
    while (*unit == ' ') ++unit;
    const sv u(unit, std::min<size_t>(2, std::strlen(unit)));
    if (u == "px" || u.empty() || u[0] == ';')
      v *= 0.75;
    else if (u == "in")
      v *= 72;
    else if (u == "cm")
      v *= 72 / 2.54;
    else if (u == "mm")
      v *= 72 / 25.4;
    else if (u != "pt")
      return fallback;
    if (unit == text.c_str() || !std::isfinite(v) || v < 0 || v > kCommentMaxPt) return fallback;
    refused.clear();
    return v;
  }
  return fallback;
}

// What a shape of the legacy drawing says of a note's box: the first of each element in it, and of
// its client data the elements from the first <x:ClientData> on.
struct ShapeRead {
  std::optional<std::string> style, fill;  // of the shape's start tag
  std::optional<std::string> box_style;    // of its text box
  std::optional<std::string> fill_kind;    // of its <v:fill>: its type, when it names a picture
  bool data = false, note = false, visible = false;
  std::optional<std::string> row, column, anchor, horizontal, vertical;  // the texts of the client data's elements
  std::string* text = nullptr;                                           // taking the text that follows its start tag
};

std::optional<std::string> attribute(const PartTokens& t, sv name) {
  const std::string* v = t.attr(name);
  return v ? std::optional<std::string>(*v) : std::nullopt;
}

// The client data's element whose text is kept in `Member`: its first start tag with content.
template <std::optional<std::string> ShapeRead::*Member>
void data_text(ShapeRead& s, const PartTokens& t) {
  if (s.data && !(s.*Member) && !t.self_closing()) s.text = &(s.*Member).emplace();
}

// What each element of a shape gives its box (by local name).
struct ShapeElement {
  sv name;
  void (*start)(ShapeRead&, const PartTokens&);
};
constexpr ShapeElement kShapeElements[] = {
  {"textbox", [](ShapeRead& s, const PartTokens& t) {
     if (!s.box_style) s.box_style = attribute(t, cell_names::kShapeStyle).value_or("");
   }},
  {"ClientData", [](ShapeRead& s, const PartTokens& t) {
     if (s.data) return;
     s.data = true;
     const std::string* type = t.attr("ObjectType");
     s.note = type && *type == "Note";
   }},
  // A fill of a picture (its relationship) or of a gradient, which a box does not keep.
  {"fill", [](ShapeRead& s, const PartTokens& t) {
     const std::string* type = t.attr(cell_names::kShapeType);
     if (!s.fill_kind && ((type && !type->empty() && *type != "solid") || t.attr("relid")))
       s.fill_kind = type && !type->empty() ? type->substr(0, 32) : std::string("solid");
   }},
  {"Visible", [](ShapeRead& s, const PartTokens&) { s.visible = s.visible || s.data; }},
  {"Anchor", data_text<&ShapeRead::anchor>},
  {"Row", data_text<&ShapeRead::row>},
  {"Column", data_text<&ShapeRead::column>},
  {"TextHAlign", data_text<&ShapeRead::horizontal>},
  {"TextVAlign", data_text<&ShapeRead::vertical>},
};

// Whether a note's x:Anchor is eight whole numbers of the sheet: its left column and offset, top
// row and offset, right column and offset, bottom row and offset (the offsets in pixels, within a
// cell). A save places the box anew from its cell and size.
bool anchor_within_sheet(sv anchor) {
  constexpr int32_t kMaxOffset = 65535;
  int32_t count = 0;
  for (size_t at = 0; at <= anchor.size(); ++count) {
    const size_t comma = std::min(anchor.find(',', at), anchor.size());
    const int32_t last = count == 8 ? -1 : count % 2      ? kMaxOffset
                                         : count % 4 == 0 ? kMaxColumn
                                                          : kMaxRow;
    if (last < 0 || !checked_integer(anchor.substr(at, comma - at), 0, last)) return false;
    at = comma + 1;
  }
  return count == 8;
}

// What a note's shape gives the note, or why it gives nothing: named in `warn`.
using BoxWarn = std::function<void(const std::string&)>;

// A shape read to its end gives its note's box, when it is a note's shape whose cell has one. A
// value of its drawing that no box or sheet holds is named: a cell past the sheet passes the box
// over (the note keeps its text), a size or an anchor is read as the default.
void take_box(const ShapeRead& s, Worksheet& ws, const BoxWarn& warn) {
  if (!s.note) return;
  const auto place = [&](const std::optional<std::string>& v, sv name, int32_t last) -> std::optional<int32_t> {
    std::optional<int64_t> n = v ? checked_integer(*v, 0, last) : std::nullopt;
    if (!n)
      warn("a note's box x:" + std::string(name) + (v ? "=\"" + v->substr(0, 64) + "\"" : std::string(" (none)")) +
           " is not a " + ascii_lower(name) + " of the sheet, from 0 to " + std::to_string(last) +
           ": the box is passed over, and its note keeps its text");
    return n ? std::optional<int32_t>(int32_t(*n)) : std::nullopt;
  };
  const std::optional<int32_t> row = place(s.row, "Row", kMaxRow);
  const std::optional<int32_t> column = row ? place(s.column, "Column", kMaxColumn) : std::nullopt;
  if (!row || !column) return;
  const std::string cell = cell_name(*row, *column);
  const long i = ws.comment_index(*row, *column);
  if (i < 0) {
    warn("the note's box of " + cell + " is of a cell without a note: it is passed over");
    return;
  }
  Comment& c = ws.comment(size_t(i));
  const auto named = [&](const std::string& what) { warn("the note's box of " + cell + " " + what); };
  if (s.anchor && !anchor_within_sheet(*s.anchor))
    named("x:Anchor=\"" + s.anchor->substr(0, 64) + "\" is not eight whole numbers of the sheet's columns, rows and offsets: a save places the box by its cell and size");
  if (s.fill_kind)
    named("is filled with a picture or a gradient (type \"" + *s.fill_kind + "\"), which is not kept: the box is filled with its colour");
  c.visible = s.visible;
  const sv style = s.style ? sv(*s.style) : sv();
  const std::string* fill = s.fill ? &*s.fill : nullptr;
  c.fill_argb = fill_of(fill);
  c.fill_as_read = fill_text_of(fill, c.fill_argb);
  if (fill && c.fill_as_read.empty() && *fill != comment_fill_text(c.fill_argb))
    named("fillcolor=\"" + fill->substr(0, 64) + "\" is no colour a box keeps: " + comment_fill_text(c.fill_argb) + " is read");
  for (auto [key, length] : {std::pair<sv, double*>(cell_names::kStyleWidth, &c.width_pt), std::pair<sv, double*>(cell_names::kStyleHeight, &c.height_pt)}) {
    std::string refused;
    *length = style_length(style, key, *length, refused);
    if (!refused.empty())
      named(std::string(key) + ":" + refused + " is not a length from 0 to " + number_to_text(kCommentMaxPt) + "pt: " +
            number_to_text(*length) + "pt is read");
  }
  if (s.box_style) {
    c.auto_size = s.box_style->find("mso-fit-shape-to-text:t") != std::string::npos;
    // The longer names hold the shorter: the last entries are tried first.
    for (size_t k = std::size(kCommentOrientation); k-- > 0;)
      if (s.box_style->find(kCommentOrientation[k].name) != std::string::npos) {
        c.text_orientation = kCommentOrientation[k].value;
        break;
      }
  }
  const auto align = [](const std::optional<std::string>& name, const auto& table, int8_t& out) {
    for (const CommentBoxName& e : table)
      if (name && *name == e.name) out = e.value;
  };
  align(s.horizontal, kCommentHorizontal, c.text_horizontal);
  align(s.vertical, kCommentVertical, c.text_vertical);
}

// The notes' boxes, from the legacy drawing: each note's shape has its size in its style, how its
// text flows and fits in its text box's, and client data that names its cell, says <x:Visible/>
// when shown and names the text's alignments. The drawing is read as markup (such drawings are
// often no well-formed XML), in one pass; shapes do not nest.
void read_note_boxes(const Package& pkg, const PartReader& parts, const std::string& part, Worksheet& ws,
                     std::vector<FileWarning>* warnings) {
  if (!pkg.has(part)) return;
  PartTokens tokens(parts, part, PartTokens::Markup);
  std::optional<ShapeRead> shape;
  size_t named = 0;  // as many as a list of warnings shows
  const BoxWarn warn = [&](const std::string& what) {
    if (named++ < kMaxCorrected) add_warning(warnings, WarningKind::InvalidData, "sheet \"" + ws.name() + "\": the VML drawing \"" + part + "\": " + what);
  };
  for (PartTokens::Kind kind; (kind = tokens.next()) != PartTokens::End;) {
    std::string* text = shape ? std::exchange(shape->text, nullptr) : nullptr;
    if (kind == PartTokens::Text && text) *text = tokens.text();
    if (kind == PartTokens::Close && shape && tokens.name() == "shape") {
      take_box(*shape, ws, warn);
      shape.reset();
    }
    if (kind != PartTokens::Start) continue;
    if (!shape) {
      if (tokens.name() == "shape" && !tokens.self_closing()) shape.emplace(ShapeRead{attribute(tokens, cell_names::kShapeStyle), attribute(tokens, cell_names::kShapeFill)});
      continue;
    }
    for (const ShapeElement& e : kShapeElements)
      if (tokens.name() == e.name) e.start(*shape, tokens);
  }
  if (shape) take_box(*shape, ws, warn);  // a drawing that ends inside its last shape
}

// The threads of a sheet's comments, each entry after the one it answers (as the part lists them).
void read_threads(const Package& pkg, const std::string& part, const std::map<std::string, ThreadedNote>& persons,
                  DateSystem dates, Worksheet& ws) {
  auto x = pkg.xml(part);
  if (!x) return;
  for (const XmlNode& c : x->children) {
    CellPos p;
    if (c.name != "threadedComment" || !try_parse_cell_name(c.get(cell_names::kThreadRef), p)) continue;
    ThreadedNote note;
    auto person = persons.find(c.get(cell_names::kThreadPerson));
    if (person != persons.end()) note = person->second;
    if (const XmlNode* t = c.child(cell_names::kThreadText)) note.text = t->text;
    decode_escapes(note.text, true);
    int64_t seconds = 0;
    if (parse_w3cdtf(c.get(cell_names::kThreadTime), seconds)) {
      // Hundredths of a second the time may give.
      const std::string dt = c.get(cell_names::kThreadTime);
      const size_t dot = dt.find('.');
      double fraction = 0;
      if (dot != std::string::npos) fraction = std::atof(("0" + dt.substr(dot, dt.find_first_not_of("0123456789", dot + 1) - dot)).c_str());
      // The day through the system's calendar (before 1900-03-01 one day less than its count from
      // 1970); a time before the system's first day is none.
      try {
        note.created = serial_from_ticks(seconds * kTicksPerSecond + kUnixEpochTicks + int64_t(std::llround(fraction * 1e6)) * 10, dates);
      } catch (const EngineError&) {
      }
    }
    long i = ws.comment_index(p.row, p.column);
    if (i < 0) i = long(ws.add_comment(p.row, p.column, "", note.author_name));
    ws.comment(size_t(i)).thread.push_back(std::move(note));
  }
  // A note that only shows its thread (as a save writes it) is no text of the comment's own.
  for (size_t i = 0; i < ws.comments().size(); ++i) {
    Comment& c = ws.comment(i);
    if (!c.thread.empty() && c.note == c.thread_text()) c.note.clear();
  }
}

}  // namespace

void read_persons(const Package& pkg, const std::string& part, std::map<std::string, ThreadedNote>& persons) {
  auto list = pkg.xml(part);
  if (!list) return;
  for (const XmlNode& p : list->children) {
    if (p.name != "person" || p.get(cell_names::kPersonId).empty()) continue;
    ThreadedNote& author = persons[p.get(cell_names::kPersonId)];
    author.author_name = p.get(cell_names::kPersonName);
    author.author_user_id = p.get(cell_names::kPersonUser);
    const std::string provider = p.get(cell_names::kPersonProvider);
    author.author_provider_id = provider == "None" ? std::string() : provider;
  }
}

void read_sheet_comments(const Package& pkg, const PartReader& parts, const std::map<std::string, Package::Rel>& rels,
                         const std::map<std::string, ThreadedNote>& persons, DateSystem dates, Worksheet& ws,
                         std::vector<FileWarning>* warnings) {
  // Each relationship of the kind that leads to its kind of part (of the VML drawings, those that
  // may place notes).
  const auto leads = [&](const std::string& id, const Package::Rel& rel, Referred what) {
    const std::string fault = reference_fault(pkg, rel, what);
    if (!fault.empty())
      add_warning(warnings, WarningKind::InvalidData,
                  reference_left_out(relationship_named(what, id, "the sheet \"" + ws.name() + "\""), what, fault));
    return fault.empty();
  };
  for (auto& [id, rel] : rels)
    if (rel.kind == RelType::Comments && leads(id, rel, Referred::Comments)) read_notes(pkg, rel.target, ws, warnings);
  for (auto& [id, rel] : rels)
    if (rel.kind == RelType::ThreadedComment && leads(id, rel, Referred::ThreadedComments)) read_threads(pkg, rel.target, persons, dates, ws);
  for (auto& [id, rel] : rels)
    if (rel.kind == RelType::VmlDrawing && !ws.comments().empty() && leads(id, rel, Referred::VmlDrawing))
      read_note_boxes(pkg, parts, rel.target, ws, warnings);
}

}  // namespace engine::files::xlsx
