// A sheet's comments as its parts hold them: the notes (xl/commentsN.xml) with the boxes the legacy
// drawing gives them, and the threads of threaded comments with the persons who wrote them.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/comment_box.h"
#include "engine/worksheet.h"
#include "engine/xlsx/attribute_survey.h"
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
    const SurveyedElement* e = n.name == "comment" ? &kCommentsChildren[0] : surveyed(kTextChildren, n.name);
    survey_children(
      *e, n.children.size(), [&](size_t i) { return sv(n.children[i].name); }, [](size_t) { return true; }, "", out);
  };
  children(c);
  if (const XmlNode* t = c.child("text")) {
    children(*t);
    for (const XmlNode& run : t->children)
      if (run.name == "r") children(run);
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
    if (c.name != "comment") continue;
    survey_note(c, unmodelled);
    CellPos p;
    if (!try_parse_cell_name(c.get("ref"), p)) {
      correct("the comment ref=\"" + c.get("ref").substr(0, 64) + "\" is no cell of the sheet and is left out");
      continue;
    }
    std::string text;
    const XmlNode* t = c.child("text");
    if (t) t->collect_text(text);
    decode_escapes(text, true);
    size_t author = size_t(std::max<int64_t>(0, integer_of(c.get("authorId", "0"))));
    if (const std::string* id = c.attr("authorId"); id && !checked_integer(*id, 0, int64_t(authors.size()) - 1))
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
      if (run.name != "r") continue;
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
// `fallback` when the style has none or one no box can have.
double style_length(sv style, sv key, double fallback) {
  for (size_t at = style.find(key); at != sv::npos; at = style.find(key, at + 1)) {
    if (at > 0 && style[at - 1] != ';' && !xml_space(style[at - 1])) continue;
    size_t p = at + key.size();
    while (p < style.size() && xml_space(style[p])) ++p;
    if (p >= style.size() || style[p] != ':') continue;
    const std::string text(style.substr(p + 1, std::min<size_t>(32, style.size() - p - 1)));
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
    return std::isfinite(v) && v >= 0 && v <= kCommentMaxPt ? v : fallback;
  }
  return fallback;
}

// What a shape of the legacy drawing says of a note's box: the first of each element in it, and of
// its client data the elements from the first <x:ClientData> on.
struct ShapeRead {
  std::optional<std::string> style, fill;  // of the shape's start tag
  std::optional<std::string> box_style;    // of its text box
  bool data = false, note = false, visible = false;
  std::optional<std::string> row, column, horizontal, vertical;  // the texts of the client data's elements
  std::string* text = nullptr;                                   // taking the text that follows its start tag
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
     if (!s.box_style) s.box_style = attribute(t, "style").value_or("");
   }},
  {"ClientData", [](ShapeRead& s, const PartTokens& t) {
     if (s.data) return;
     s.data = true;
     const std::string* type = t.attr("ObjectType");
     s.note = type && *type == "Note";
   }},
  {"Visible", [](ShapeRead& s, const PartTokens&) { s.visible = s.visible || s.data; }},
  {"Row", data_text<&ShapeRead::row>},
  {"Column", data_text<&ShapeRead::column>},
  {"TextHAlign", data_text<&ShapeRead::horizontal>},
  {"TextVAlign", data_text<&ShapeRead::vertical>},
};

// A shape read to its end gives its note's box, when it is a note's shape whose cell has one.
void take_box(const ShapeRead& s, Worksheet& ws) {
  if (!s.note) return;
  const auto number = [](const std::optional<std::string>& v) -> long {
    return !v || v->empty() ? -1 : long(integer_in(sv(*v).substr(0, 12), -1, INT32_MAX));
  };
  const long row = number(s.row), column = number(s.column);
  if (row < 0 || column < 0) return;
  const long i = ws.comment_index(int32_t(row), int32_t(column));
  if (i < 0) return;
  Comment& c = ws.comment(size_t(i));
  c.visible = s.visible;
  const sv style = s.style ? sv(*s.style) : sv();
  const std::string* fill = s.fill ? &*s.fill : nullptr;
  c.fill_argb = fill_of(fill);
  c.fill_as_read = fill_text_of(fill, c.fill_argb);
  c.width_pt = style_length(style, "width", c.width_pt);
  c.height_pt = style_length(style, "height", c.height_pt);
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
void read_note_boxes(const Package& pkg, const PartReader& parts, const std::string& part, Worksheet& ws) {
  if (!pkg.has(part)) return;
  PartTokens tokens(parts, part, PartTokens::Markup);
  std::optional<ShapeRead> shape;
  for (PartTokens::Kind kind; (kind = tokens.next()) != PartTokens::End;) {
    std::string* text = shape ? std::exchange(shape->text, nullptr) : nullptr;
    if (kind == PartTokens::Text && text) *text = tokens.text();
    if (kind == PartTokens::Close && shape && tokens.name() == "shape") {
      take_box(*shape, ws);
      shape.reset();
    }
    if (kind != PartTokens::Start) continue;
    if (!shape) {
      if (tokens.name() == "shape" && !tokens.self_closing()) shape.emplace(ShapeRead{attribute(tokens, "style"), attribute(tokens, "fillcolor")});
      continue;
    }
    for (const ShapeElement& e : kShapeElements)
      if (tokens.name() == e.name) e.start(*shape, tokens);
  }
  if (shape) take_box(*shape, ws);  // a drawing that ends inside its last shape
}

// The threads of a sheet's comments, each entry after the one it answers (as the part lists them).
void read_threads(const Package& pkg, const std::string& part, const std::map<std::string, ThreadedNote>& persons,
                  DateSystem dates, Worksheet& ws) {
  auto x = pkg.xml(part);
  if (!x) return;
  for (const XmlNode& c : x->children) {
    CellPos p;
    if (c.name != "threadedComment" || !try_parse_cell_name(c.get("ref"), p)) continue;
    ThreadedNote note;
    auto person = persons.find(c.get("personId"));
    if (person != persons.end()) note = person->second;
    if (const XmlNode* t = c.child("text")) note.text = t->text;
    decode_escapes(note.text, true);
    int64_t seconds = 0;
    if (parse_w3cdtf(c.get("dT"), seconds)) {
      // The serial of the calendar's day (before March 1900 too, where the 1900 system counts a day that was not).
      constexpr int64_t kTicksPerSecond = 10000000, kSecondsBefore1970 = 62135596800;
      const double serial = serial_from_ticks((seconds + kSecondsBefore1970) * kTicksPerSecond, dates);
      // Hundredths of a second the time may give.
      const std::string dt = c.get("dT");
      const size_t dot = dt.find('.');
      double fraction = 0;
      if (dot != std::string::npos) fraction = std::atof(("0" + dt.substr(dot, dt.find_first_not_of("0123456789", dot + 1) - dot)).c_str());
      note.created = serial + fraction / 86400;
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
    if (p.name != "person" || p.get("id").empty()) continue;
    ThreadedNote& author = persons[p.get("id")];
    author.author_name = p.get("displayName");
    author.author_user_id = p.get("userId");
    author.author_provider_id = p.get("providerId") == "None" ? std::string() : p.get("providerId");
  }
}

void read_sheet_comments(const Package& pkg, const PartReader& parts, const std::map<std::string, Package::Rel>& rels,
                         const std::map<std::string, ThreadedNote>& persons, DateSystem dates, Worksheet& ws,
                         std::vector<FileWarning>* warnings) {
  for (auto& [id, rel] : rels)
    if (rel.kind == RelType::Comments) read_notes(pkg, rel.target, ws, warnings);
  for (auto& [id, rel] : rels)
    if (rel.kind == RelType::ThreadedComment) read_threads(pkg, rel.target, persons, dates, ws);
  for (auto& [id, rel] : rels)
    if (rel.kind == RelType::VmlDrawing && !ws.comments().empty()) read_note_boxes(pkg, parts, rel.target, ws);
}

}  // namespace engine::files::xlsx
