// A helper of the file tests: writes the sample workbook to a path, or opens a workbook and prints
// what it holds as tab-separated records, for other programs to check.
//
//   engine_xlsx_tool write PATH     the sample workbook (format by extension)
//   engine_xlsx_tool read PATH      records: sheet, cell, style, merge, width, height, hidden, name,
//                                   link, comment (one per line, fields separated by tabs)
//   engine_xlsx_tool resave PATH OUT   the workbook at PATH saved again to OUT
//   engine_xlsx_tool dump PATH      every stored cell as a JSON object a line: value, type, formula,
//                                   the parts of its style and its rich text runs; then the warnings
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/file_formats.h"
#include "engine/files.h"
#include "engine/json_text.h"
#include "engine_sample.h"

using namespace engine;

namespace {

// A tab separates fields and a line feed ends a record, so neither may stand raw in a name, a text
// or a formula. The backslash is doubled so that a reader can undo the change without doubt: a tab
// comes out as \t, while a typed backslash followed by t comes out as \\t.
std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// The switch has no default, so a compiler that warns of unhandled enumerators can point here when
// a cell type is added; "?" is left for a value that matches none of them.
const char* type_name(CellType t) {
  switch (t) {
  case CellType::Empty: return "empty";
  case CellType::Bool: return "bool";
  case CellType::Int: return "int";
  case CellType::Double: return "double";
  case CellType::String: return "string";
  case CellType::DateTime: return "datetime";
  case CellType::Error: return "error";
  }
  return "?";
}

// A text is already escaped when it leaves here, and dump passes the result through json as well.
// An empty value and an empty text both give "", so a reader tells them apart by the type printed
// beside the value.
std::string value_text(const CellValue& v) {
  char buf[64];
  switch (v.type()) {
  case CellType::Empty: return "";
  case CellType::Bool: return v.as_bool() ? "TRUE" : "FALSE";
  case CellType::Int: return std::to_string(v.as_int());
  case CellType::Double:
  // A date is written as its plain number, not as a calendar date. Seventeen significant digits
  // bring a finite double back exactly: 0.1 prints as 0.10000000000000001.
  case CellType::DateTime: std::snprintf(buf, sizeof buf, "%.17g", v.as_double()); return buf;
  case CellType::String: return escape(v.as_string());
  case CellType::Error: return error_text(v.as_error());
  }
  return "";
}

// Pads to eight digits so that the alpha byte stays visible when it is zero: 0x0000FF00 gives
// 0000FF00, not FF00.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// "4:0.4" for a theme colour (its type and tint), "-" for any other.
std::string theme_of(const Color& c) {
  // The color field of the same record holds only an ARGB number, so this field is what tells a
  // theme colour from a fixed one that looks alike.
  if (c.kind != ColorKind::Theme) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d:%.17g", int(c.theme), c.tint);
  return buf;
}

// Records come in a fixed order: the sheet records first, then the contents of one sheet after
// another, then the defined names. A program that reads them therefore knows each sheet before its
// first cell.
void print(Workbook& wb) {
  for (size_t i = 0; i < wb.sheet_count(); ++i) {
    Worksheet& ws = wb.sheet(i);
    const char* vis = ws.visibility() == SheetVisibility::Visible  ? "visible"
                      : ws.visibility() == SheetVisibility::Hidden ? "hidden"
                                                                   : "veryhidden";
    // The fifth field stands only on the active sheet's record; the others end after the
    // visibility.
    std::cout << "sheet\t" << i << "\t" << escape(ws.name()) << "\t" << vis << (wb.active_sheet_index() == i ? "\tactive" : "")
              << "\n";
  }
  for (size_t i = 0; i < wb.sheet_count(); ++i) {
    Worksheet& ws = wb.sheet(i);
    const std::string sheet = escape(ws.name());
    // The area spans the whole sheet, and the callback gets rows and columns counted from 0.
    ws.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell& cell) {
      CellValue v = ws.value(r, c);
      // A formula whose result is empty still gets its record, while a cell that holds nothing but
      // a format gets a style record alone.
      if (!v.is_empty() || cell.has_formula())
        std::cout << "cell\t" << sheet << "\t" << cell_name(r, c) << "\t" << type_name(v.type()) << "\t" << value_text(v) << "\t"
                  << escape(ws.formula(r, c)) << "\n";
      const Style& s = ws.style(r, c);
      // Only a format that differs from the workbook's default is printed, so a cell without a
      // style record has the default one. Flags stream as 0 or 1 and enumerations as their
      // numbers, which ties the readers of this output to the order of the enumerators.
      if (!s.same_format(wb.default_style()))
        std::cout << "style\t" << sheet << "\t" << cell_name(r, c) << "\tfont=" << escape(s.font.name) << " size=" << s.font.size
                  << " bold=" << s.font.bold << " italic=" << s.font.italic << " color=" << hex(s.font.color.to_argb())
                  << " fill=" << int(s.fill.pattern) << ":" << hex(s.fill.foreground.to_argb())
                  << " left=" << int(s.borders[BorderSide::Left].style) << " bottom=" << int(s.borders[BorderSide::Bottom].style)
                  << " halign=" << int(s.alignment.horizontal) << " wrap=" << s.alignment.wrap_text
                  << " theme=" << theme_of(s.font.color) << " format=" << escape(s.format_code()) << "\n";
    });
    for (const Area& m : ws.merged_areas()) std::cout << "merge\t" << sheet << "\t" << area_name(m) << "\n";
    // The map's key is the first column of a run and run.last is its last, included. Runs are
    // spread into single columns, so a run from 2 to 4 with a width gives three width records and
    // readers need not know of runs.
    for (const auto& [first, run] : ws.column_infos())
      for (int32_t c = first; c <= run.last; ++c) {
        const ColumnInfo& info = run.info;
        // A negative width gives no record, but a width of 0 does; row heights below follow the
        // same rule.
        if (info.width >= 0) std::cout << "width\t" << sheet << "\t" << column_name(c) << "\t" << info.width << "\n";
        if (info.hidden) std::cout << "hidden\t" << sheet << "\tcolumn\t" << column_name(c) << "\n";
      }
    // Rows count from 0 in the engine and from 1 in the records, as they do in cell names.
    for (const auto& [r, info] : ws.row_infos()) {
      if (info.height >= 0) std::cout << "height\t" << sheet << "\t" << r + 1 << "\t" << info.height << "\n";
      if (info.hidden) std::cout << "hidden\t" << sheet << "\trow\t" << r + 1 << "\n";
    }
    for (const Hyperlink& l : ws.hyperlinks())
      std::cout << "link\t" << sheet << "\t" << area_name(l.area) << "\t" << escape(l.address) << "\n";
    for (const Comment& c : ws.comments())
      std::cout << "comment\t" << sheet << "\t" << cell_name(c.cell.row, c.cell.column) << "\t" << escape(c.author) << "\t"
                << escape(c.note) << "\n";
  }
  for (size_t i = 0; i < wb.name_count(); ++i)
    std::cout << "name\t" << escape(wb.name(i).name) << "\t" << escape(wb.refers_to(i)) << "\n";
}

// The result carries its own quotes, so callers add none around it.
std::string json(const std::string& s) { return engine::json_text(s); }

// Unlike std::to_string, which stops at six decimals and would turn 0.0000001 into 0.000000, this
// keeps every digit needed to read the double back.
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// "auto", "rgb:AARRGGBB", "theme:N:tint" or "indexed:N".
std::string color_text(const Color& c) {
  // Each kind reads only the member that belongs to it, so the colour is shown as stored and not
  // resolved to ARGB. The text comes back quoted, ready to stand as a JSON value.
  switch (c.kind) {
  case ColorKind::Rgb: return json("rgb:" + hex(c.argb));
  case ColorKind::Theme: return json("theme:" + std::to_string(int(c.theme)) + ":" + number(c.tint));
  case ColorKind::Indexed: return json("indexed:" + std::to_string(c.index));
  default: return json("auto");
  }
}

// Returns a whole object, braces included, because it serves both as the font of a style and as
// the second element of a text run.
std::string font_json(const Font& f) {
  return "{\"name\":" + json(f.name) + ",\"size\":" + number(f.size) + ",\"bold\":" + (f.bold ? "true" : "false") +
         ",\"italic\":" + (f.italic ? "true" : "false") + ",\"underline\":" + std::to_string(int(f.underline)) +
         ",\"strike\":" + std::to_string(int(f.strike)) + ",\"script\":" + std::to_string(int(f.script)) +
         ",\"color\":" + color_text(f.color) + "}";
}

std::string line_json(const BorderLine& l) { return "[" + std::to_string(int(l.style)) + "," + color_text(l.color) + "]"; }

// Returns bare members without braces, so that a caller can splice them after its own keys; the
// caller must supply the braces and the comma. The arrays are read by position: borders run left,
// right, top, bottom, and alignment runs horizontal, vertical, wrap, indent, rotation, shrink.
std::string style_json(const Style& s) {
  return "\"font\":" + font_json(s.font) + ",\"fill\":[" + std::to_string(int(s.fill.pattern)) + "," +
         color_text(s.fill.foreground) + "," + color_text(s.fill.background) + "],\"border\":[" +
         line_json(s.borders[BorderSide::Left]) + "," + line_json(s.borders[BorderSide::Right]) + "," +
         line_json(s.borders[BorderSide::Top]) + "," + line_json(s.borders[BorderSide::Bottom]) +
         "],\"format\":" + json(s.format_code()) + ",\"alignment\":[" + std::to_string(int(s.alignment.horizontal)) + "," +
         std::to_string(int(s.alignment.vertical)) + "," + (s.alignment.wrap_text ? "true" : "false") + "," +
         std::to_string(s.alignment.indent) + "," + std::to_string(s.alignment.rotation) + "," +
         (s.alignment.shrink_to_fit ? "true" : "false") + "],\"protection\":[" + (s.locked ? "true" : "false") + "," +
         (s.formula_hidden ? "true" : "false") + "]";
}

// Each stored cell; the styles of rows and columns and the default style, which cells the sheet
// does not store show.
void dump(Workbook& wb) {
  std::cout << "{\"default\":true," << style_json(wb.default_style()) << "}\n";
  for (size_t i = 0; i < wb.sheet_count(); ++i) {
    Worksheet& ws = wb.sheet(i);
    std::cout << "{\"sheet\":" << json(ws.name()) << "}\n";
    // info.style is a key into the workbook's style table, and 0 means that the row has no style
    // of its own.
    for (const auto& [r, info] : ws.row_infos())
      if (info.style) std::cout << "{\"sheet\":" << json(ws.name()) << ",\"row\":" << r + 1 << "," << style_json(wb.styles().get(info.style)) << "}\n";
    // The style test sits in the loop's condition, so a run without a style ends at once; a styled
    // run gives one line per column.
    for (const auto& [first, run] : ws.column_infos())
      for (int32_t c = first; c <= run.last && run.info.style; ++c)
        std::cout << "{\"sheet\":" << json(ws.name()) << ",\"column\":" << json(column_name(c)) << ","
                  << style_json(wb.styles().get(run.info.style)) << "}\n";
    for (const Area& m : ws.merged_areas()) std::cout << "{\"sheet\":" << json(ws.name()) << ",\"merge\":" << json(area_name(m)) << "}\n";
    // The key is row_of, not row, so that these lines do not mix with the row styles above; one
    // row may give both. A row that is only hidden still prints its height, even a negative one.
    for (const auto& [r, info] : ws.row_infos())
      if (info.height >= 0 || info.hidden)
        std::cout << "{\"sheet\":" << json(ws.name()) << ",\"row_of\":" << r + 1 << ",\"height\":" << number(info.height)
                  << ",\"hidden\":" << (info.hidden ? "true" : "false") << "}\n";
    // Nothing is filtered here, unlike in print: a stored cell without value or formula appears
    // with the type "empty" and its style.
    ws.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell& cell) {
      const CellValue v = ws.value(r, c);
      // A text value is escaped twice, by value_text and then by json, so after parsing the JSON a
      // line feed in a cell still reads as a backslash and an n. Sheet names and formulas pass
      // through json alone.
      std::string line = "{\"sheet\":" + json(ws.name()) + ",\"cell\":" + json(cell_name(r, c)) + ",\"type\":" +
                         json(type_name(v.type())) + ",\"value\":" + json(value_text(v)) +
                         ",\"formula\":" + json(cell.has_formula() ? ws.formula(r, c) : "") + "," + style_json(ws.style(r, c)) +
                         ",\"runs\":[";
      // The pointer is null when the cell has no runs, which leaves the array empty. The comma
      // goes before each run but the first, so two runs give two pairs of text and font with one
      // comma between them.
      if (const std::vector<TextRun>* runs = ws.text_runs(r, c))
        for (size_t k = 0; k < runs->size(); ++k)
          line += (k ? ",[" : "[") + json((*runs)[k].text) + "," + font_json((*runs)[k].font) + "]";
      std::cout << line << "]}\n";
    });
  }
}
}  // namespace

int main(int argc, char** argv) {
  // With fewer than two arguments the mode stays empty, matches no command and ends in the usage
  // text.
  const std::string mode = argc >= 3 ? argv[1] : "";
  // Counts must match exactly, so a surplus argument is refused too. Exit code 2 means wrong usage
  // and 1 a failure of the engine.
  if (!((mode == "write" || mode == "read" || mode == "dump") && argc == 3) && !(mode == "resave" && argc == 4)) {
    std::cerr << "usage: engine_xlsx_tool write|read|dump PATH, engine_xlsx_tool resave PATH OUT\n";
    return 2;
  }
  try {
    if (mode == "write") {
      Workbook wb;
      build_sample(wb);
      save_workbook(wb, argv[2]);
    } else {
      std::vector<FileWarning> warnings;
      LoadOptions options;
      // The options keep a pointer to the vector, so it has to outlive the call that opens the
      // workbook.
      options.warnings = &warnings;
      auto wb = open_workbook(argv[2], options);
      if (mode == "resave") {
        save_workbook(*wb, argv[3]);
      } else if (mode == "dump") {
        dump(*wb);
        for (const FileWarning& w : warnings) std::cout << "{\"warning\":" << json(w.description) << "}\n";
      } else {
        print(*wb);
        for (const FileWarning& w : warnings) std::cout << "warning\t" << escape(w.description) << "\n";
      }
    }
  } catch (const EngineError& e) {
    // Errors go to the error stream, so they never mix with records on standard output. Callers
    // should go by the exit code.
    std::cerr << e.clr_type() << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
