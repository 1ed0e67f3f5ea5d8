// Files: XLSX round trips of everything the model keeps, CSV and text with their quoting and
// encodings, streams, format detection, and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <dirent.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "engine/files.h"
#include "engine/number_format.h"
#include "engine_packages.h"
#include "engine_sample.h"
#include "support/packages.h"
#include "temp_tree.h"

using namespace engine;
using engine_test::edit_part;
using engine_test::replace;
using engine_test::slurp;

namespace {

// Opening in binary mode keeps NULs and line ends as given. The stream is a temporary, so the file
// is flushed and closed before the function returns, and the caller can open it by path at once.
void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Lists a folder without its "." and ".." entries, in whatever order readdir gives. A folder that
// cannot be opened yields an empty list: d is null, so the loop condition is null on its first
// test and closedir is skipped.
std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> out;
  DIR* d = opendir(folder.c_str());
  while (dirent* e = d ? readdir(d) : nullptr)
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
  if (d) closedir(d);
  return out;
}

// The error a call throws; fails the test when it throws none.
template <class F>
EngineError error_of(F&& f) {
  // Only EngineError is caught here. Another exception type passes through to the test, which is
  // why the cases expecting a plain std::runtime_error use EXPECT_THROW instead.
  try {
    f();
  } catch (const EngineError& e) {
    return e;
  }
  // ADD_FAILURE marks the test as failed without leaving it, so a value must still be returned.
  // The placeholder has kind InvalidOperation, which no caller here expects, so the check on the
  // kind fails as well.
  ADD_FAILURE() << "no EngineError";
  return EngineError(ErrorKind::InvalidOperation, "none");
}

// Takes a cell by its sheet name and turns it into the zero-based row and column the model uses:
// "B4" becomes row 3, column 1.
CellValue value(Worksheet& ws, const char* name) {
  CellPos p = parse_cell_name(name);
  return ws.value(p.row, p.column);
}

const Style& style(Worksheet& ws, const char* name) {
  CellPos p = parse_cell_name(name);
  return ws.style(p.row, p.column);
}

// What a cell shows of its style (files spell colours as ARGB and name the default font's scheme).
void expect_same_look(const Style& a, const Style& b, const char* what) {
  EXPECT_EQ(a.font.name, b.font.name) << what;
  EXPECT_EQ(a.font.size, b.font.size) << what;
  EXPECT_EQ(a.font.bold, b.font.bold) << what;
  EXPECT_EQ(a.font.italic, b.font.italic) << what;
  EXPECT_EQ(a.font.underline, b.font.underline) << what;
  EXPECT_EQ(a.font.is_strikeout(), b.font.is_strikeout()) << what;
  EXPECT_EQ(a.font.color.to_argb(), b.font.color.to_argb()) << what;
  EXPECT_EQ(a.fill.pattern, b.fill.pattern) << what;
  // Without a pattern no fill colour shows, so a difference in the stored colour is ignored. The
  // same holds for a border side that is not set.
  if (a.fill.pattern != FillPattern::None) {
    EXPECT_EQ(a.fill.foreground.to_argb(), b.fill.foreground.to_argb()) << what;
  }
  for (size_t i = 0; i < kCellBorderSides; ++i) {
    EXPECT_EQ(a.borders.sides[i].style, b.borders.sides[i].style) << what << " side " << i;
    if (a.borders.sides[i].is_set()) {
      EXPECT_EQ(a.borders.sides[i].color.to_argb(), b.borders.sides[i].color.to_argb()) << what << " side " << i;
    }
  }
  EXPECT_EQ(a.alignment, b.alignment) << what;
  EXPECT_EQ(a.format_code(), b.format_code()) << what;
  EXPECT_EQ(a.locked, b.locked) << what;
  EXPECT_EQ(a.formula_hidden, b.formula_hidden) << what;
}

using engine_test::MemorySink;

// Hands out its bytes a few at a time, as a slow stream does.
class ChunkSource : public ByteSource {
 public:
  explicit ChunkSource(std::string b, size_t chunk = 7) : bytes_(std::move(b)), chunk_(chunk) {}
  size_t read(char* buffer, size_t size) override {
    // The smallest of the caller's buffer, the chunk and what is left. For 10 bytes and a chunk of
    // 7 the reads return 7, 3 and then 0, and the 0 is how the reader learns that the data has
    // ended.
    size_t n = std::min({size, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t at_ = 0;
};

// Saves to memory through the same entry point that streams use, with the format set explicitly
// because a sink has no file extension to take it from.
std::string csv_of(Workbook& wb, TextOptions o = {}) {
  MemorySink sink;
  SaveOptions so;
  so.format = FileFormat::Csv;
  so.text = o;
  save_workbook(wb, sink, so);
  return sink.bytes;
}

// With the default Unknown format the bytes themselves must tell that they are text and which
// separator they use. Tests that pass Csv or Tsv leave that detection out.
std::unique_ptr<Workbook> open_text(const std::string& bytes, TextOptions o = {}, FileFormat f = FileFormat::Unknown) {
  LoadOptions lo;
  lo.format = f;
  lo.text = o;
  return open_workbook_from_memory(bytes, lo);
}

}  // namespace

// Saves the sample to disk, opens it again and compares the two models. Cells are compared against
// the original object, while names, links, comments and sizes are checked against literal values,
// so a change to the sample has to be followed here.
TEST(EngineFiles, XlsxRoundTripKeepsWhatTheModelHolds) {
  TempTree tmp;
  Workbook original;
  build_sample(original);
  const std::string path = tmp.root() + "/sample.xlsx";
  save_workbook(original, path);
  ASSERT_EQ(detect_file_format(path), FileFormat::Xlsx);

  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  auto wb = open_workbook(path, lo);
  // The message after << is evaluated only when the check fails, that is when the list holds
  // something, so front() is never called on an empty vector.
  EXPECT_TRUE(warnings.empty()) << warnings.front().description;
  // An ASSERT rather than an EXPECT, because the lines below index sheets 1 and 2 and must not run
  // when fewer came back.
  ASSERT_EQ(wb->sheet_count(), 3u);
  EXPECT_EQ(wb->sheet(0).name(), "Data");
  EXPECT_EQ(wb->sheet(1).name(), "Second");
  EXPECT_EQ(wb->sheet(2).name(), "Hidden");
  EXPECT_EQ(wb->sheet(2).visibility(), SheetVisibility::Hidden);
  EXPECT_EQ(wb->active_sheet_index(), 0u);

  // Every stored value and formula comes back with its type.
  for (size_t i = 0; i < original.sheet_count(); ++i) {
    Worksheet& a = original.sheet(i);
    Worksheet& b = wb->sheet(i);
    a.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell&) {
      std::string where = a.name() + "!" + cell_name(r, c);
      CellValue va = a.value(r, c);
      // The walk also reaches cells that have no value, such as ones that carry only a style. They
      // are left out here, since styles are compared separately further down.
      if (va.is_empty()) return;
      EXPECT_EQ(b.value(r, c), va) << where;
      EXPECT_EQ(b.formula(r, c), a.formula(r, c)) << where;
      EXPECT_EQ(b.string_value(r, c), a.string_value(r, c)) << where;
    });
  }
  Worksheet& ws = wb->sheet(0);
  EXPECT_EQ(value(ws, "A3").as_string(), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(value(ws, "D2").type(), CellType::DateTime);
  EXPECT_EQ(value(ws, "E2"), CellValue::error(ErrorValue::NA));
  EXPECT_EQ(value(ws, "E4"), CellValue::boolean(true));
  EXPECT_EQ(value(ws, "F4"), CellValue::error(ErrorValue::Div0));

  Worksheet& os = original.sheet(0);
  // These cells are compared by what they show, not by equality of the Style objects, because the
  // loaded style may spell the same colour another way.
  for (const char* cell : {"A1", "B1", "C1", "C2", "D2", "B3"}) expect_same_look(style(ws, cell), style(os, cell), cell);

  ASSERT_EQ(ws.merged_areas().size(), 1u);
  EXPECT_EQ(area_name(ws.merged_areas()[0]), "A10:C11");
  EXPECT_DOUBLE_EQ(ws.column_width(1), 20);
  EXPECT_DOUBLE_EQ(ws.row_height(2), 30);
  EXPECT_TRUE(ws.is_row_hidden(5));
  EXPECT_TRUE(ws.is_column_hidden(6));
  EXPECT_FALSE(ws.is_row_hidden(4));

  ASSERT_EQ(wb->name_count(), 2u);
  long rate = wb->find_name("Rate");
  // find_name gives a negative index for a name it does not find. The test has to stop there,
  // since the cast to size_t below would turn -1 into a huge index.
  ASSERT_GE(rate, 0);
  EXPECT_EQ(wb->refers_to(size_t(rate)), "=Data!$C$2");
  long local = wb->find_name("Local", 1);
  ASSERT_GE(local, 0);
  EXPECT_EQ(wb->refers_to(size_t(local)), "=Second!$B$2");

  ASSERT_EQ(ws.hyperlinks().size(), 2u);
  EXPECT_EQ(ws.hyperlinks()[0].address, "https://example.com/");
  EXPECT_EQ(ws.hyperlinks()[0].screen_tip, "a tip");
  EXPECT_EQ(ws.hyperlinks()[1].address, "Second!B2");
  EXPECT_EQ(ws.hyperlinks()[1].link_type(), LinkType::CellReference);
  EXPECT_EQ(ws.hyperlinks()[1].text_to_display, "To Second");
  ASSERT_EQ(ws.comments().size(), 1u);
  EXPECT_EQ(ws.comments()[0].author, "Ann");
  EXPECT_EQ(ws.comments()[0].note, "Checked by Ann");

  // Formulas still calculate after a change.
  ws.set_value(1, 1, CellValue::integer(100));
  EXPECT_EQ(value(ws, "B4"), CellValue::number(92.5));
  EXPECT_EQ(wb->sheet(1).value(2, 1), CellValue::number(103.25));
}

// Puts the less common style attributes on one cell, then a style on a whole row and one on a
// whole column, and checks that each is found again after a save and an open.
TEST(EngineFiles, XlsxKeepsRowAndColumnStylesAndTheOtherStyleParts) {
  TempTree tmp;
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Style s = wb.create_style();
  s.font.underline = Underline::Single;
  s.font.strike = StrikeType::Single;
  s.font.script = ScriptType::Subscript;
  s.set_pattern(FillPattern::ThinDiagonalCrosshatch, Color::rgb(0xFF00B050), Color::rgb(0xFF7030A0));
  s.borders[BorderSide::DiagonalUp] = {LineStyle::MediumDashed, Color::rgb(0xFF112233)};
  // A theme colour with a tint. After the load it is compared through to_argb, so what has to
  // survive is the colour it resolves to.
  s.borders[BorderSide::Top] = {LineStyle::Hair, Color::theme_color(ThemeColorType::Accent1, -0.25)};
  s.alignment.horizontal = TextAlignment::Right;
  s.alignment.vertical = TextAlignment::Center;
  s.set_indent(2);
  s.set_rotation(-30);
  s.alignment.shrink_to_fit = true;
  s.locked = false;
  s.formula_hidden = true;
  // Number 4 is the built-in format with a thousands separator and two decimals, which is why
  // 1234.5 must show as "1,234.50" after the load.
  s.set_number(4);
  ws.set_value(0, 0, CellValue::number(1234.5));
  ws.set_style(0, 0, s);
  Style vertical = wb.create_style();
  vertical.set_rotation(kVerticalText);
  ws.set_style(1, 0, vertical);
  Style row_style = wb.create_style();
  row_style.font.italic = true;
  ws.set_row_style(4, row_style);
  Style col_style = wb.create_style();
  // Number 14 is the built-in short date, so any cell that takes this column's style reports
  // itself as a date.
  col_style.set_number(14);
  ws.set_column_style(3, col_style);
  const std::string path = tmp.root() + "/styles.xlsx";
  save_workbook(wb, path);

  auto back = open_workbook(path);
  Worksheet& bs = back->sheet(0);
  expect_same_look(bs.style(0, 0), s, "A1");
  expect_same_look(bs.style(1, 0), vertical, "A2");
  EXPECT_EQ(bs.string_value(0, 0), "1,234.50");
  // No value was put at row 4, column 7 or at row 300, column 3. Their styles can therefore come
  // only from the row and the column. Row 3, column 2 lies just outside both and must stay plain.
  EXPECT_TRUE(bs.style(4, 7).font.italic);       // the row's style
  EXPECT_TRUE(bs.style(300, 3).is_date_time());  // the column's style
  EXPECT_FALSE(bs.style(3, 2).font.italic);
}

// Checks which results a load keeps and when they are given up. B3 is given 99 where 3*2 is 6, so
// each later check can tell a kept result from a calculated one.
TEST(EngineFiles, XlsxCachedResultsAreKeptAndSharedFormulasRead) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  for (int r = 0; r < 3; ++r) {
    ws.set_value(r, 0, CellValue::integer(r + 1));
    // Row 0 gets "=A1*2", row 1 "=A2*2" and row 2 "=A3*2". The replacements below look for exactly
    // these formulas and their results 2, 4 and 6 in the saved sheet.
    ws.set_formula(r, 1, "=A" + std::to_string(r + 1) + "*2");
  }
  ws.set_formula(0, 2, "=A1>0");
  ws.set_formula(0, 3, "=A1/0");
  wb.calc_settings().full_calc_on_load = false;  // its results current, as Excel's say
  MemorySink sink;
  save_workbook(wb, sink);
  // As another program writes them: a shared formula and one result that a calculation would not
  // give (so reading it shows the file's result was kept); the logical and error results are the
  // engine's own.
  std::string xlsx = edit_part(sink.bytes, "xl/worksheets/sheet1.xml", [](std::string x) {
    // B1 becomes the master of shared formula 0 over B1:B3. B2 and B3 then hold only the index,
    // and the reader must shift the master's A1 by the distance in rows, giving A2*2 and A3*2.
    x = replace(x, "<c r=\"B1\"><f>A1*2</f><v>2</v></c>", "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>2</v></c>");
    x = replace(x, "<c r=\"B2\"><f>A2*2</f><v>4</v></c>", "<c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c>");
    x = replace(x, "<c r=\"B3\"><f>A3*2</f><v>6</v></c>", "<c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>99</v></c>");
    return x;
  });
  std::vector<FileWarning> warnings;
  LoadOptions lo;
  lo.warnings = &warnings;
  auto back = open_workbook_from_memory(xlsx, lo);
  EXPECT_TRUE(warnings.empty()) << warnings.front().description;
  Worksheet& bs = back->sheet(0);
  EXPECT_EQ(bs.formula(1, 1), "=A2*2");
  EXPECT_EQ(bs.formula(2, 1), "=A3*2");
  EXPECT_EQ(bs.value(2, 1), CellValue::number(99));  // the file's result
  EXPECT_EQ(bs.value(0, 2), CellValue::boolean(true));
  EXPECT_EQ(bs.value(0, 3), CellValue::error(ErrorValue::Div0));
  bs.set_value(0, 0, CellValue::integer(10));  // a change calculates what reads it
  EXPECT_EQ(bs.value(0, 1), CellValue::number(20));
  // B3 reads A3, not the changed A1, so its 99 stays. Only B1 was evaluated again, giving 10*2 =
  // 20.
  EXPECT_EQ(bs.value(2, 1), CellValue::number(99));
  back->calc_settings().force_full_calc = true;
  back->calculate();  // a full calculation, everything
  // The full calculation drops the file's 99 and gives 3*2 = 6, while B1 stays at 20 because A1 is
  // still 10.
  EXPECT_EQ(bs.value(2, 1), CellValue::number(6));
  EXPECT_EQ(bs.value(0, 1), CellValue::number(20));
}

// A relationship target may be relative to the part that owns it or start with "/" and count from
// the package root. This test rewrites the targets of the workbook and of the package itself to
// the second form.
TEST(EngineFiles, XlsxWithAbsolutePartTargetsOpens) {
  Workbook wb;
  build_sample(wb);
  MemorySink sink;
  save_workbook(wb, sink);
  // Some writers name parts from the package root ("/xl/worksheets/sheet1.xml").
  std::string xlsx = edit_part(sink.bytes, "xl/_rels/workbook.xml.rels", [](std::string x) {
    for (const char* part : {"worksheets/sheet1.xml", "worksheets/sheet2.xml", "styles.xml", "sharedStrings.xml"})
      x = replace(x, std::string("Target=\"") + part, std::string("Target=\"/xl/") + part);
    return x;
  });
  xlsx = edit_part(xlsx, "_rels/.rels", [](std::string x) { return replace(x, "Target=\"xl/", "Target=\"/xl/"); });
  auto back = open_workbook_from_memory(xlsx);
  // The checks go through different targets: a text and a font on the first sheet, then a number
  // on the second. The comment hangs from the sheet's own relationships, which were not rewritten,
  // so they must still resolve when the sheet was reached by a rooted path.
  EXPECT_EQ(back->sheet(0).value(1, 0), CellValue::string("Tea, green"));
  EXPECT_EQ(back->sheet(0).style(0, 0).font.name, "Arial");
  EXPECT_EQ(back->sheet(1).value(1, 1), CellValue::number(3.25));
  EXPECT_EQ(back->sheet(0).comments().size(), 1u);
}

// A date is stored as a day count from the workbook's epoch, and the 1904 epoch lies 1462 days
// after the 1900 one. The file must therefore carry the date system along with the number.
TEST(EngineFiles, Date1904WorkbooksKeepTheirDates) {
  TempTree tmp;
  Workbook wb;
  wb.set_date_system(DateSystem::D1904);
  DateTimeParts p;
  p.year = 2024, p.month = 3, p.day = 1;
  wb.sheet(0).set_value(0, 0, CellValue::date_time(serial_from_parts(p, DateSystem::D1904)));
  save_workbook(wb, tmp.root() + "/d.xlsx");
  auto back = open_workbook(tmp.root() + "/d.xlsx");
  DateTimeParts q;
  // The date system is taken from the loaded workbook, not from the constant. Had the file lost
  // it, the same serial would be read from the 1900 epoch and give 29 February 2020 in place of 1
  // March 2024.
  ASSERT_TRUE(parts_from_serial(back->sheet(0).value(0, 0).as_double(), back->date_system(), q));
  EXPECT_EQ(q.year, 2024);
  EXPECT_EQ(q.month, 3);
  EXPECT_EQ(q.day, 1);
}

// Covers the stream entry points: saving to a sink, opening from a source that gives seven bytes
// at a time, loading over an existing workbook, and what a caller sees when the stream itself
// throws.
TEST(EngineFiles, StreamsSaveAndOpenAndTheirFailuresAreReported) {
  Workbook wb;
  build_sample(wb);
  wb.book_view().tab_ratio = 321;
  wb.book_options().crash_save = true;
  MemorySink sink;
  save_workbook(wb, sink);  // XLSX by default
  ASSERT_GT(sink.bytes.size(), 100u);
  EXPECT_EQ(sink.bytes.substr(0, 2), "PK");
  EXPECT_EQ(detect_format(sink.bytes), FileFormat::Xlsx);
  ChunkSource source(sink.bytes);
  auto back = open_workbook(source);
  EXPECT_EQ(back->sheet(0).value(1, 1), CellValue::integer(42));

  // Loading into an existing workbook replaces its content.
  Workbook target;
  // Holding the pointer keeps the old sheet object alive past the load, so the test can ask it
  // afterwards whether it still belongs to a workbook. It must report that it does not.
  auto old_sheet = target.sheet_ptr(0);
  ChunkSource again(sink.bytes, 4096);
  load_workbook(target, again);
  EXPECT_EQ(target.sheet_count(), 3u);
  EXPECT_EQ(target.sheet(1).value(1, 1), CellValue::number(3.25));
  EXPECT_EQ(target.book_view().tab_ratio, 321);
  EXPECT_TRUE(target.book_options().crash_save);
  EXPECT_FALSE(old_sheet->is_attached());

  // Throws on the first write. The save must turn that into an EngineError of kind IO and still
  // carry the stream's own text, "disk full", in its message.
  struct FailingSink : ByteSink {
    void write(const char*, size_t) override { throw std::runtime_error("disk full"); }
  } failing_sink;
  EngineError e = error_of([&] { save_workbook(wb, failing_sink); });
  EXPECT_EQ(e.kind(), ErrorKind::IO);
  EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();

  struct FailingSource : ByteSource {
    size_t read(char*, size_t) override { throw std::runtime_error("connection reset"); }
  } failing_source;
  e = error_of([&] { open_workbook(failing_source); });
  EXPECT_EQ(e.kind(), ErrorKind::IO);
  // A stream has no path to name, so the message says "the stream" where an open by path would
  // name the file.
  EXPECT_NE(std::string(e.what()).find("the stream"), std::string::npos) << e.what();
}

// With clear_data set, a save empties the cells as its last act. The order matters: if the cells
// went before the output was complete, a failed save would lose the only copy of the data.
TEST(EngineFiles, ClearDataClearsTheCellsOnlyOnceTheFileIsWritten) {
  TempTree tmp;
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::string("kept"));
  wb.add_sheet("Other").set_value(2, 1, CellValue::integer(7));
  SaveOptions options;
  options.clear_data = true;
  options.format = FileFormat::Csv;
  struct Kept : ByteSink {
    void write(const char* data, size_t size) override { bytes.append(data, size); }
    // Fails at the very end, after the bytes were accepted by write. Unlike an exception from
    // write, which is wrapped in an EngineError, one from finish reaches the caller unchanged.
    void finish() override {
      if (fail) throw std::runtime_error("the stream is closed");
      finished = true;
    }
    bool fail = false, finished = false;
    std::string bytes;
  } sink;
  sink.fail = true;
  EXPECT_THROW(save_workbook(wb, sink, options), std::runtime_error) << "what finish throws reaches the caller as it is";
  EXPECT_EQ(wb.sheet(0).value(0, 0), CellValue::string("kept"));
  EXPECT_THROW(save_workbook(wb, tmp.root() + "/missing/book.xlsx", options), EngineError);
  EXPECT_EQ(wb.sheet(1).value(2, 1), CellValue::integer(7)) << "a failed save clears nothing";

  sink.fail = false;
  // The failed attempt had already written into the sink. Without this the check of the first four
  // bytes would look at that attempt's output and not at the one under test.
  sink.bytes.clear();
  save_workbook(wb, sink, options);
  EXPECT_TRUE(sink.finished);
  EXPECT_EQ(sink.bytes.substr(0, 4), "kept");
  EXPECT_EQ(wb.sheet(0).find_cell(0, 0), nullptr);
  EXPECT_EQ(wb.sheet_count(), 2u) << "the sheets stay";

  wb.sheet(1).set_value(2, 1, CellValue::integer(8));
  const std::string path = tmp.root() + "/book.xlsx";
  // Unknown lets the extension choose, so this save writes XLSX. The memory is empty afterwards
  // while the file holds the 8, which shows that the clearing did not reach the output.
  options.format = FileFormat::Unknown;
  save_workbook(wb, path, options);
  EXPECT_EQ(wb.sheet(1).cell_count(), 0u);
  EXPECT_EQ(open_workbook(path)->sheet(1).value(2, 1), CellValue::integer(8));
}

// A field is quoted when it holds the separator, a quote or a line break, or begins with a space,
// and a quote inside it is doubled. Numbers are written as the cell shows them, so 0.25 with the
// format "0%" comes out as 25%.
TEST(EngineFiles, CsvWritesWhatCellsShowWithQuotingWhereNeeded) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, CellValue::string("plain"));
  ws.set_value(0, 1, CellValue::string("a,b"));
  ws.set_value(0, 2, CellValue::string("say \"hi\""));
  ws.set_value(0, 3, CellValue::string("two\nlines"));
  ws.set_value(0, 4, CellValue::string(" padded"));
  ws.set_value(1, 0, CellValue::number(0.25));
  ws.set_number_format(1, 0, "0%");
  ws.set_value(1, 2, CellValue::integer(7));
  ws.set_formula(1, 3, "=C2*2");
  ws.set_value(2, 1, CellValue::boolean(false));
  // Each line is as wide as the used area, here A to E. Row 2 holds A, C and D, so B and E become
  // empty fields: "25%,,7,14,". Row 3 holds only B and still gets its four separators.
  EXPECT_EQ(csv_of(wb), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" padded\"\r\n25%,,7,14,\r\n,FALSE,,,\r\n");

  TextOptions raw;
  // The stored value is written instead of the shown one, so the same cell gives 0.25. Quoting
  // always still leaves a missing cell as nothing between two separators, not as a pair of quotes.
  raw.displayed_text = false;
  raw.quote_mode = QuoteMode::Always;
  raw.separator = ";";
  const std::string quoted = "\"plain\";\"a,b\";\"say \"\"hi\"\"\";\"two\nlines\";\" padded\"\r\n\"0.25\";;\"7\";\"14\";\r\n";
  EXPECT_EQ(csv_of(wb, raw).substr(0, quoted.size()), quoted);
  TextOptions never;
  never.quote_mode = QuoteMode::Never;
  // Without quoting, the comma in "a,b" and the quotes in the next field are written bare. Such
  // output does not read back into the same fields.
  EXPECT_EQ(csv_of(wb, never).substr(0, 20), "plain,a,b,say \"hi\",t");

  Workbook empty;
  // A workbook without cells writes no bytes at all, not even a line break.
  EXPECT_EQ(csv_of(empty), "");
}

// Loads one text that mixes the kinds of fields a spreadsheet recognises and checks both the
// stored value and, for dates, times and percentages, the format the cell was given.
TEST(EngineFiles, CsvReadsFieldsAsASpreadsheetDoes) {
  std::string text =
    "name,count,price,when,ok,share,code,note\r\n"
    "\"Smith, J\",12,3.5,2024-03-01,TRUE,50%,00012345678901234567,\"said \"\"yes\"\"\nthen left\"\r\n"
    "\n"
    "last,-4,1e3,13:30,false,,#N/A,\n";
  auto wb = open_text(text);
  Worksheet& ws = wb->sheet(0);
  EXPECT_EQ(ws.name(), "Sheet1");
  EXPECT_EQ(value(ws, "A2"), CellValue::string("Smith, J"));
  EXPECT_EQ(value(ws, "B2"), CellValue::integer(12));
  EXPECT_EQ(value(ws, "C2"), CellValue::number(3.5));
  EXPECT_EQ(value(ws, "D2").type(), CellType::DateTime);
  EXPECT_EQ(ws.string_value(1, 3), "3/1/2024");
  EXPECT_EQ(value(ws, "E2"), CellValue::boolean(true));
  EXPECT_EQ(value(ws, "F2"), CellValue::number(0.5));
  EXPECT_EQ(ws.string_value(1, 5), "50%");
  // The leading zeros go and the number stays exact as an integer. It lies above 2^53, so passing
  // through a double would change its last digit from 7 to 8.
  EXPECT_EQ(value(ws, "G2"), CellValue::integer(12345678901234567));  // every digit
  EXPECT_EQ(value(ws, "H2"), CellValue::string("said \"yes\"\nthen left"));
  // The empty line still takes a row. If it were skipped, the line beginning with "last" would
  // land in row 3 and the checks on row 4 would find nothing.
  EXPECT_TRUE(value(ws, "A3").is_empty());  // the empty line
  EXPECT_EQ(value(ws, "B4"), CellValue::integer(-4));
  EXPECT_EQ(value(ws, "C4"), CellValue::number(1000));
  EXPECT_EQ(ws.string_value(3, 3), "13:30:00");
  EXPECT_EQ(value(ws, "E4"), CellValue::boolean(false));
  EXPECT_EQ(value(ws, "G4"), CellValue::error(ErrorValue::NA));
  Area used;
  ASSERT_TRUE(ws.used_area(used));
  // The width comes from the eight fields of the first lines. The last line ends with an empty
  // field, which adds no cell of its own but lies within H.
  EXPECT_EQ(area_name(used), "A1:H4");

  TextOptions plain;
  // With conversion off even a plain 12 arrives as text.
  plain.convert_values = false;
  EXPECT_EQ(open_text(text, plain)->sheet(0).value(1, 1), CellValue::string("12"));
  TextOptions formulas;
  formulas.formulas = true;
  auto f = open_text("1,2,=A1+B1\n", formulas);
  EXPECT_EQ(f->sheet(0).value(0, 2), CellValue::number(3));
  EXPECT_EQ(f->sheet(0).formula(0, 2), "=A1+B1");

  // Separators: tabs are told from the content, others are given.
  auto tabs = open_text("a\tb,c\t1\n");
  // Two tabs and one comma stand in this line. The tab is taken as the separator, so the comma
  // stays inside the second field.
  EXPECT_EQ(tabs->sheet(0).value(0, 1), CellValue::string("b,c"));
  TextOptions semi;
  semi.separator = ";";
  // With ";" given, the comma is ordinary text, and "2,5" is not read as a number with a decimal
  // comma.
  EXPECT_EQ(open_text("1;2,5\n", semi)->sheet(0).value(0, 1), CellValue::string("2,5"));

  // Text after a closing quote goes on with the field; a quote inside an unquoted field is its own.
  auto pieced = open_text("\"ab\"cd,\"\"\"\",x\"\"y,\"\"\n");
  // Traced by field: "ab" followed by cd joins to abcd, four quotes are a quoted field holding one
  // quote, x""y starts without a quote and so keeps both, and an empty pair of quotes leaves the
  // cell empty.
  EXPECT_EQ(pieced->sheet(0).value(0, 0), CellValue::string("abcd"));
  EXPECT_EQ(pieced->sheet(0).value(0, 1), CellValue::string("\""));
  EXPECT_EQ(pieced->sheet(0).value(0, 2), CellValue::string("x\"\"y"));
  EXPECT_TRUE(pieced->sheet(0).value(0, 3).is_empty());

  // The closing quote never comes, so the field would swallow the rest of the text. The load
  // refuses it and names the line.
  EngineError e = error_of([&] { open_text("a,\"never closed\n"); });
  EXPECT_EQ(e.kind(), ErrorKind::FileFormat);
  EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
}

// The dates and times a text load puts give the pool the styles their cells take and no other.
TEST(EngineFiles, CsvDatesAddOnlyTheStylesTheirCellsTake) {
  // Each count includes the workbook's default style. Two dates share one date style, giving 2,
  // while three times with different formats give 4.
  const std::pair<const char*, size_t> cases[] = {
    {"2024-03-01,2024-03-02\n", 2},
    {"12:30:45.25,13:45:30.5,25:00:00.25\n", 4},  // h:mm:ss.00, h:mm:ss.0, [h]:mm:ss.00
    {"2024-03-01 13:45:30\n", 2},                 // the short date with seconds
    {"2024-03-01 13:45:30.125,12:30,2024-03-01\n", 4},
  };
  for (const auto& [text, styles] : cases) {
    auto wb = open_text(text);
    EXPECT_EQ(wb->styles().size(), styles) << text;
    // Removing the unused styles must change nothing. An equal count before and after means no
    // format was added on the way to the final one and then left behind.
    wb->remove_unused_styles();
    EXPECT_EQ(wb->styles().size(), styles) << text;
  }
}

// Writes one text in each Unicode encoding and reads it back, then covers bytes that are not UTF-8
// and encodings given by name. The emoji lies outside the 16-bit range, so in UTF-16 it needs a
// surrogate pair.
TEST(EngineFiles, TextEncodingsRoundTrip) {
  const std::string word =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Grüße € 😀"
  struct Row {
    TextEncoding encoding;
    const char* prefix;
  } rows[] = {
    {TextEncoding::Utf8, "Gr"},
    {TextEncoding::Utf8Bom, "\xEF\xBB\xBF"},
    {TextEncoding::Utf16LE, "\xFF\xFE"},
    {TextEncoding::Utf16BE, "\xFE\xFF"},
  };
  for (const Row& r : rows) {
    Workbook wb;
    wb.sheet(0).set_value(0, 0, CellValue::string(word));
    wb.sheet(0).set_value(0, 1, CellValue::integer(5));
    TextOptions o;
    o.encoding = r.encoding;
    std::string bytes = csv_of(wb, o);
    EXPECT_EQ(bytes.substr(0, std::strlen(r.prefix)), r.prefix) << int(r.encoding);
    // Read back with the encoding told from the byte order mark (or the UTF-8 text).
    auto back = open_text(bytes, {}, FileFormat::Csv);
    EXPECT_EQ(back->sheet(0).value(0, 0), CellValue::string(word)) << int(r.encoding);
    EXPECT_EQ(back->sheet(0).value(0, 1), CellValue::integer(5)) << int(r.encoding);
  }
  // Bytes that are no UTF-8 read as Windows-1252, or as Latin-1 where they use a byte it leaves out.
  auto legacy = open_text("caf\xE9 \x80,na\xEFve\n");
  EXPECT_EQ(legacy->sheet(0).value(0, 0), CellValue::string("caf\xC3\xA9 \xE2\x82\xAC"));
  // Byte 0x81 has no character in Windows-1252, so the whole text is read as Latin-1, where it is
  // the control character U+0081, or C2 81 in UTF-8. In the case above, 0x80 is defined and gives
  // the euro sign.
  auto latin = open_text("caf\xE9 \x81\n");
  EXPECT_EQ(latin->sheet(0).value(0, 0), CellValue::string("caf\xC3\xA9 \xC2\x81"));
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::string("caf\xC3\xA9 \xE2\x82\xAC"));
  TextOptions latin1;
  latin1.encoding = TextEncoding::Latin1;
  EXPECT_EQ(csv_of(wb, latin1), "caf\xE9 ?\r\n");  // no euro sign in Latin-1
  TextOptions utf8;
  utf8.encoding = TextEncoding::Utf8;
  // The fallback applies only while the encoding is left open. Once UTF-8 is asked for, a byte
  // that does not fit is an error and not a guess.
  EXPECT_EQ(error_of([&] { open_text("caf\xE9\n", utf8); }).kind(), ErrorKind::FileFormat);

  // Any encoding iconv converts, by name, both ways.
  const struct {
    const char* name;
    std::string bytes;
  } named[] = {
    {"WINDOWS-1252", "caf\xE9 \x80"},
    {"cp1252", "caf\xE9 \x80"},
    {"KOI8-R", "caf? ?"},  // no é or € in KOI8-R: each is written as '?'
  };
  for (const auto& n : named) {
    TextOptions o;
    o.encoding = TextEncoding::Named;
    o.encoding_name = n.name;
    EXPECT_EQ(csv_of(wb, o), n.bytes + "\r\n") << n.name;
  }
  TextOptions cp1252;
  cp1252.encoding = TextEncoding::Named;
  cp1252.encoding_name = "windows-1252";
  // The name is written in lower case here and in upper case in the table above, and both must
  // find the same encoding.
  EXPECT_EQ(open_text("caf\xE9 \x80\n", cp1252, FileFormat::Csv)->sheet(0).value(0, 0), wb.sheet(0).value(0, 0));
  TextOptions sjis;
  sjis.encoding = TextEncoding::Named;
  sjis.encoding_name = "SHIFT_JIS";
  EXPECT_EQ(open_text("\x93\xfa\x96\x7b\n", sjis, FileFormat::Csv)->sheet(0).value(0, 0),
            CellValue::string("\xE6\x97\xA5\xE6\x9C\xAC"));  // 日本
  // The letters o and k and the comma are bytes 0 to 2, so the bad sequence starts at byte 3.
  // There 0x82 opens a two-byte character, and the line break after it cannot be its second byte.
  EngineError bad = error_of([&] { open_text("ok,\x82\n", sjis, FileFormat::Csv); });
  EXPECT_EQ(bad.kind(), ErrorKind::FileFormat);
  EXPECT_NE(std::string(bad.what()).find("not valid SHIFT_JIS (at byte 3)"), std::string::npos) << bad.what();
  TextOptions unknown;
  unknown.encoding = TextEncoding::Named;
  unknown.encoding_name = "no-such-encoding";
  bad = error_of([&] { open_text("a\n", unknown, FileFormat::Csv); });
  EXPECT_NE(std::string(bad.what()).find("the encoding \"no-such-encoding\" is not known"), std::string::npos) << bad.what();
}

// Plain values are saved as the shortest text that reads back as the same double, and every
// decimal number text opens as the nearest double.
// A field ends at the first separator or line break, wherever it falls in the bytes scanned
// together; another format's separator is text.
TEST(EngineFiles, TextFieldsEndAtTheirSeparatorAtAnyLength) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  // Lengths 1 to 19 move the end of the field through successive byte positions, so a scan that
  // handles several bytes at a time meets the stop at different places in its block as well as
  // beyond the first one.
  for (size_t k = 1; k <= 19; ++k)
    for (const std::string stop : {",", "\r\n", "\n", "\r"}) {
      const std::string field = letters.substr(0, k);
      auto wb = open_text(field + stop + "z\n" + field + "," + field.substr(1) + "\n");
      Worksheet& ws = wb->sheet(0);
      // For k = 2 and a comma the text is "ab,z" and then "ab,b", so z sits in row 0 and the
      // second line is row 1. With a line break as the stop z moves to row 1 and the last line to
      // row 2. "\r\n" must count as one break, or z would land a row lower.
      const int32_t z_row = stop == "," ? 0 : 1, next = z_row + 1;
      EXPECT_EQ(ws.value(0, 0), CellValue::string(field)) << k << stop;
      EXPECT_EQ(ws.value(z_row, stop == "," ? 1 : 0), CellValue::string("z")) << k << stop;
      EXPECT_EQ(ws.value(next, 0), CellValue::string(field)) << k << stop;
      // With k = 1 nothing is left after the first letter, so the field is empty and the cell must
      // be empty too, not hold an empty text.
      EXPECT_EQ(ws.value(next, 1), k > 1 ? CellValue::string(field.substr(1)) : CellValue()) << k << stop;
    }
  auto tabs = open_text("abcdefghij,klm\tx\n", {}, FileFormat::Tsv);
  EXPECT_EQ(tabs->sheet(0).value(0, 0), CellValue::string("abcdefghij,klm"));
  EXPECT_EQ(tabs->sheet(0).value(0, 1), CellValue::string("x"));
}

// Writes doubles as text and reads them back to the same value. The cases include a sum that needs
// 17 digits, the smallest positive double and the largest finite one.
TEST(EngineFiles, CsvNumbersKeepEveryDigit) {
  // clang-format off
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0 / 3, "0.3333333333333333"},  {0.1 + 0.2, "0.30000000000000004"}, {12345678901234567.0, "12345678901234568"},
      {1e20, "1E+20"},                  {-2.5e-7, "-2.5E-07"},              {5e-324, "5E-324"},
      {123.456, "123.456"},             {1.7976931348623157e308, "1.7976931348623157E+308"},
  };
  // clang-format on
  TextOptions plain;
  // Writes the stored number and not what the cell shows, as a shown text may be rounded by its
  // format.
  plain.displayed_text = false;
  for (const auto& c : cases) {
    Workbook wb;
    wb.sheet(0).set_value(0, 0, CellValue::number(c.value));
    EXPECT_EQ(csv_of(wb, plain), std::string(c.text) + "\r\n") << c.text;
    // Compared through as_double because a text of digits alone, such as 12345678901234568, opens
    // as an integer and would not equal a number cell by type.
    EXPECT_EQ(open_text(std::string(c.text) + "\n")->sheet(0).value(0, 0).as_double(), c.value) << c.text;
  }
  // Numbers beyond a double stay text.
  EXPECT_EQ(open_text("1e999\n")->sheet(0).value(0, 0), CellValue::string("1e999"));
}

// Plain decimals are read at once; each field reads as the general reader of numbers takes it:
// a whole number's digits that Int64 holds, or a whole number below 2^53 without a point, as an
// integer, any other number as a double, and a text it refuses (out of range, or no number) as text.
TEST(EngineFiles, CsvDecimalsReadAsTheGeneralReaderTakesThem) {
  // One lies far above the largest double and the other far below the smallest. What becomes of
  // them is not written down here but taken from the general reader below.
  const std::string huge(400, '9'), tiny = "0." + std::string(400, '0') + "1";
  const std::string fields[] = {
    "0",
    "-0",
    "+7",
    "007",
    "123456789012345",
    "1234567890123456",
    "9007199254740993",
    "99999999999999999999",
    huge,
    tiny,
    "1.5",
    "-0.0",
    "0.1",
    "3.",
    ".5",
    "1.2.3",
    "12a",
    "- 5",
    "+-5",
    "-",
    "2.675",
    "-123456.7890123456789",
    "1 ",
    " 1",
  };
  for (const std::string& f : fields) {
    double v = 0;
    CellValue expected = CellValue::string(f);
    // A whole number's digits that Int64 holds are that Int, past 2^53 too.
    int64_t whole = 0;
    // std::from_chars does not accept a leading plus, so it is cut off, but only before a digit.
    // "+7" is tried as 7, while "+-5" keeps its plus and fails, instead of passing as -5.
    const std::string digits = f.substr(f.size() > 1 && f[0] == '+' && f[1] >= '0' && f[1] <= '9' ? 1 : 0);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
    // The whole text has to be consumed. For "12a" or "3." the parse stops early, and for twenty
    // nines it is out of range, so these go on to the general reader.
    if (ec == std::errc() && end == digits.data() + digits.size())
      expected = CellValue::integer(whole);
    else if (parse_number_text(f, DateSystem::D1900, v))
      expected = f.find('.') == std::string::npos && std::fabs(v) < 9007199254740992.0 ? CellValue::integer(int64_t(v))
                                                                                       : CellValue::number(v);
    // The field is put after "x," and is therefore read as the second column of a line.
    EXPECT_EQ(open_text("x," + f + "\n")->sheet(0).value(0, 1), expected) << f;
  }
  // Decimals of up to 17 digits with the point anywhere read as strtod rounds them.
  std::mt19937_64 random(76);
  std::string text;
  std::vector<std::string> decimals;
  for (int k = 0; k < 4000; ++k) {
    std::string d = std::to_string(random() % 100000000000000000ull).substr(0, 1 + random() % 17);
    // The position runs from 1 to the length, so at least one digit stands before the point. When
    // the point lands at the very end, a 5 is added after it.
    d.insert(1 + random() % d.size(), ".");
    if (d.back() == '.') d += '5';
    decimals.push_back(k % 2 ? "-" + d : d);
    text += decimals.back() + "\n";
  }
  auto read = open_text(text);
  for (size_t k = 0; k < decimals.size(); ++k)
    ASSERT_EQ(read->sheet(0).value(int32_t(k), 0), CellValue::number(std::strtod(decimals[k].c_str(), nullptr))) << decimals[k];
  // Dates read as that reader takes them; a date it refuses stays text.
  const std::string dates[] = {"2024-03-01", "2024/3/1", "2024-3-01", "1900-01-01", "1899-12-31",
                               "2024-02-30", "2024-01-005", "2024-13-01", "2024-1-1 ", "2024-01-01 12:30",
                               "2024-01/01", "20240-1-1", "224-01-01", "2024--1", "2024-01-"};
  for (const std::string& f : dates) {
    double v = 0;
    // The expected outcome is asked of the general reader and not listed by hand: what it accepts
    // must open as a date with the same serial, and what it refuses must stay the text as typed.
    const bool read = parse_number_text(f, DateSystem::D1900, v);
    EXPECT_EQ(open_text("x," + f + "\n")->sheet(0).value(0, 1), read ? CellValue::date_time(v) : CellValue::string(f)) << f;
  }
  // Keeping precision, a number of more than 15 significant digits stays text.
  TextOptions keep;
  keep.keep_precision = true;
  auto kept = open_text("000123456789012345,1234567890123456,-0.1234567890123456,0.000012345678901234\n", keep);
  // Leading zeros do not count: the first field has 15 significant digits and becomes a number,
  // the next two have 16 and stay text. In the last, the zeros after the point do not count
  // either, which leaves 14.
  EXPECT_EQ(kept->sheet(0).value(0, 0), CellValue::integer(123456789012345));
  EXPECT_EQ(kept->sheet(0).value(0, 1), CellValue::string("1234567890123456"));
  EXPECT_EQ(kept->sheet(0).value(0, 2), CellValue::string("-0.1234567890123456"));
  EXPECT_EQ(kept->sheet(0).value(0, 3), CellValue::number(0.000012345678901234));
}

// Without a format in the options the extension of the path decides. The same sheet gives commas
// for .csv, tabs for .tsv and a workbook package for an extension that is not known.
TEST(EngineFiles, SavingByPathPicksTheFormatAndNamesTheTextSheetAfterTheFile) {
  TempTree tmp;
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::string("a b"));
  wb.sheet(0).set_value(0, 1, CellValue::number(1.5));
  save_workbook(wb, tmp.root() + "/out.csv");
  EXPECT_EQ(slurp(tmp.root() + "/out.csv"), "a b,1.5\r\n");
  save_workbook(wb, tmp.root() + "/out.tsv");
  EXPECT_EQ(slurp(tmp.root() + "/out.tsv"), "a b\t1.5\r\n");
  save_workbook(wb, tmp.root() + "/out.data");  // no known extension: XLSX
  EXPECT_EQ(detect_file_format(tmp.root() + "/out.data"), FileFormat::Xlsx);
  auto csv = open_workbook(tmp.root() + "/out.csv");
  EXPECT_EQ(csv->sheet(0).name(), "out");
  EXPECT_EQ(csv->sheet(0).value(0, 1), CellValue::number(1.5));
  struct stat st;
  ASSERT_EQ(::stat((tmp.root() + "/out.csv").c_str(), &st), 0);
  // 0044 is the read permission of group and others. A file left with the owner-only mode of a
  // typical temporary file would fail here.
  EXPECT_NE(st.st_mode & 0044, 0u) << "a saved file is readable like any new file";
  // No entry with the temporary marker in its name may stay behind once the saves have returned.
  for (const std::string& e : folder_entries(tmp.root())) EXPECT_EQ(e.find(".tmp-"), std::string::npos) << e;
}

// Detection looks only at the bytes and gets no file name. Half a package is still called XLSX, so
// that opening it can report a damaged workbook and not an unknown kind of file.
TEST(EngineFiles, FormatsAreToldFromTheContent) {
  Workbook wb;
  MemorySink xlsx;
  save_workbook(wb, xlsx);
  struct Row {
    std::string bytes;
    FileFormat format;
  } rows[] = {
    {xlsx.bytes, FileFormat::Xlsx},
    {xlsx.bytes.substr(0, xlsx.bytes.size() / 2), FileFormat::Xlsx},  // damaged, still a workbook to report
    {"a,b\n1,2\n", FileFormat::Csv},
    {"a\tb\n1\t2\n", FileFormat::TabDelimited},
    {"\xFF\xFE"
     "a\0,\0b\0",
     FileFormat::Csv},
    {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'), FileFormat::Xls},
    {"%PDF-1.7\n", FileFormat::Pdf},
    {"<!DOCTYPE html><html></html>", FileFormat::Html},
    {std::string("\x01\x02\x00\x03binary", 10), FileFormat::Unknown},
  };
  for (const Row& r : rows) EXPECT_EQ(detect_format(r.bytes), r.format) << r.bytes.substr(0, 8);
  EXPECT_EQ(format_from_extension("/a/b/Report.XLSX"), FileFormat::Xlsx);
  // The dot belongs to the folder, not to the file name, so there is no extension to go by.
  EXPECT_EQ(format_from_extension("/a.b/c"), FileFormat::Unknown);
}

// A package's format comes from its directory, before any part is read: also where its local headers
// disagree with the directory, which only a workbook package is refused for (as damaged).
TEST(EngineFiles, PackagesAreToldByTheirDirectoryBeforeAnyPartIsRead) {
  using Parts = std::vector<std::pair<std::string, std::string_view>>;
  const Parts ods = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", "<office:document-content/>"}};
  const Parts xlsb = {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.bin", "\x83\x01"}};
  const Parts xlsx = {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook"}};
  // The first local header's name (at byte 30) spelled otherwise than the directory spells it.
  const auto headers_disagree = [](std::string zip) {
    // A local header has 30 fixed bytes before the name, and the package starts with one. The
    // flipped bit turns the m of mimetype into M and the [ of [Content_Types].xml into {, while
    // the directory at the end keeps the right spelling.
    zip[30] = char(zip[30] ^ 0x20);
    return zip;
  };
  struct Row {
    std::string bytes;
    FileFormat format;
    const char* says;  // the open's refusal
  } rows[] = {
    {test_support::stored_package(ods), FileFormat::Ods, "OpenDocument spreadsheet (ODS) file, a format"},
    {headers_disagree(test_support::stored_package(ods)), FileFormat::Ods, "OpenDocument spreadsheet (ODS) file, a format"},
    {test_support::stored_package(xlsb), FileFormat::Xlsb, "binary workbook (XLSB) file, a format"},
    {headers_disagree(test_support::stored_package(xlsx)), FileFormat::Xlsx, "damaged (truncated or corrupted): the zip archive cannot be read"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(detect_format(r.bytes), r.format) << r.says;
    FileFormat told = FileFormat::Unknown;
    try {
      // The detected format goes out through the last argument. It must be set even though the
      // call throws, which the check after the catch confirms.
      open_workbook_from_memory(r.bytes, {}, "book.xlsx", &told);
      ADD_FAILURE() << "opened: " << r.says;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::FileFormat);
      EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("book.xlsx"), std::string::npos) << e.what();
    }
    EXPECT_EQ(told, r.format) << r.says;
  }
}

// A package whose local headers repeat its directory field for field opens without libzip's check
// of them; any other is judged by that check as before: a local header of another time or CRC, or a
// name given twice, is refused, one setting only a flag the check does not compare opens.
TEST(EngineFiles, LocalHeadersAreJudgedAsLibzipJudgesThem) {
  Workbook wb;
  wb.sheet(0).set_value(0, 0, CellValue::number(4));
  engine_test::MemorySink sink;
  save_workbook(wb, sink);
  // In a local header the flags start at byte 6, the time at 10 and the CRC at 14. Only the first
  // header is changed, so the directory still describes the package as it was saved.
  const auto flipped = [&](size_t byte, int bits) {  // in the first local header
    std::string zip = sink.bytes;
    zip[byte] = char(zip[byte] ^ bits);
    return zip;
  };
  const std::string types = engine_test::package_parts(sink.bytes).at("[Content_Types].xml");
  struct Row {
    std::string bytes;
    bool opens;
  } rows[] = {
    {sink.bytes, true},
    {flipped(6, 0x08), true},    // sizes after the data, said by the local header only
    {flipped(10, 0x01), false},  // the time
    {flipped(14, 0x01), false},  // the CRC
    {test_support::stored_package({{"[Content_Types].xml", types}, {"[Content_Types].xml", types}}), false},
  };
  for (const Row& r : rows) {
    // Both ways out are checked: an open that was expected to fail is caught by the check inside
    // the try, and a refusal that was not expected by the first one in the catch.
    try {
      auto back = open_workbook_from_memory(r.bytes, {}, "book.xlsx");
      EXPECT_TRUE(r.opens) << r.bytes.size();
      EXPECT_EQ(back->sheet(0).value(0, 0).as_double(), 4);
    } catch (const EngineError& e) {
      EXPECT_FALSE(r.opens) << e.what();
      EXPECT_NE(std::string(e.what()).find("book.xlsx"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("the zip archive cannot be read"), std::string::npos) << e.what();
    }
  }
}

// Each bad input must give an error of the right kind that names the path and says what is wrong.
// The missing file, the missing folder and a folder given as the file are kept apart by kind.
TEST(EngineFiles, BadInputIsReportedNamingTheFileAndTheProblem) {
  TempTree tmp;
  Workbook sample;
  build_sample(sample);
  MemorySink good;
  save_workbook(sample, good);

  // A zip package that is no workbook.
  std::string other_zip;
  {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    // zip_close gives up the archive's hold on the source. The extra reference keeps it alive so
    // the finished bytes can be read from it, and zip_source_free then releases it.
    zip_source_keep(src);
    static const char text[] = "hello";
    // The last argument of zip_source_buffer is 0, so libzip does not free the text. It must stay
    // valid until zip_close, which is when the data is read.
    zip_file_add(za, "readme.txt", zip_source_buffer(za, text, 5, 0), 0);
    zip_close(za);
    zip_source_open(src);
    char buf[4096];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) other_zip.append(buf, size_t(n));
    zip_source_close(src);
    zip_source_free(src);
  }
  std::string corrupted = good.bytes;
  // The damage starts a third of the way in, so the signature at the front stays. The file is
  // still recognised as a package and has to be reported as damaged, not as unknown.
  for (size_t i = corrupted.size() / 3; i < corrupted.size() / 3 + 200; ++i) corrupted[i] = char(corrupted[i] ^ 0x5A);

  struct Row {
    const char* file;
    std::string bytes;
    ErrorKind kind;
    const char* says;
  } rows[] = {
    {"truncated.xlsx", good.bytes.substr(0, good.bytes.size() / 2), ErrorKind::FileFormat, "damaged"},
    {"corrupted.xlsx", corrupted, ErrorKind::FileFormat, "damaged"},
    {"random.bin", std::string("\x00\x01\x02\x03\xFF\xFE\x00junk", 11), ErrorKind::FileFormat, "not a spreadsheet"},
    {"other.zip", other_zip, ErrorKind::FileFormat, "not a spreadsheet"},
    {"old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'), ErrorKind::FileFormat,
     "does not open"},
    {"report.pdf", "%PDF-1.4\n", ErrorKind::FileFormat, "PDF"},
  };
  for (const Row& r : rows) {
    std::string path = tmp.root() + "/" + r.file;
    spit(path, r.bytes);
    EngineError e = error_of([&] { open_workbook(path); });
    EXPECT_EQ(e.kind(), r.kind) << r.file << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.clr_type()), "Orvane.Tabrix.TabrixException");
  }

  EngineError missing = error_of([&] { open_workbook(tmp.root() + "/nothing.xlsx"); });
  EXPECT_EQ(missing.kind(), ErrorKind::FileNotFound);
  EXPECT_NE(std::string(missing.what()).find("nothing.xlsx\": the file does not exist"), std::string::npos) << missing.what();
  EXPECT_EQ(std::string(missing.clr_type()), "System.IO.FileNotFoundException");
  // Here the folder is missing as well as the file, and that is reported as its own kind, unlike a
  // missing file in a folder that exists.
  EXPECT_EQ(error_of([&] { open_workbook(tmp.root() + "/no/such/folder/x.xlsx"); }).kind(), ErrorKind::DirectoryNotFound);
  EXPECT_EQ(error_of([&] { open_workbook(tmp.root()); }).kind(), ErrorKind::IO);

  EngineError nofolder = error_of([&] { save_workbook(sample, tmp.root() + "/no/such/out.xlsx"); });
  EXPECT_EQ(nofolder.kind(), ErrorKind::DirectoryNotFound);
  EXPECT_NE(std::string(nofolder.what()).find("does not exist"), std::string::npos) << nofolder.what();
  EXPECT_EQ(error_of([&] { save_workbook(sample, tmp.root()); }).kind(), ErrorKind::IO);
  SaveOptions pdf;
  pdf.format = FileFormat::Pdf;
  // PDF is a format that detection recognises, but asking to save as one is refused with a format
  // error.
  EXPECT_EQ(error_of([&] { save_workbook(sample, tmp.root() + "/x.pdf", pdf); }).kind(), ErrorKind::FileFormat);
}

// A save that fails must not touch the file already under that name, nor leave anything beside it.
TEST(EngineFiles, AFailedSaveLeavesTheTargetAsItWas) {
  TempTree tmp;
  const std::string target = tmp.root() + "/keep.xlsx";
  spit(target, "the old file");
  Workbook wb;
  // An XLSX cell holds at most 32,767 characters, so 40,000 cannot be written. The error names the
  // cell, A1, so the user can find it.
  wb.sheet(0).set_value(0, 0, CellValue::string(std::string(40000, 'x')));  // more than a file's cell holds
  EngineError e = error_of([&] { save_workbook(wb, target); });
  EXPECT_EQ(e.kind(), ErrorKind::IO);
  EXPECT_NE(std::string(e.what()).find("A1"), std::string::npos) << e.what();
  EXPECT_EQ(slurp(target), "the old file");
  // The folder holds the old file and nothing else, so whatever the save had begun to write was
  // removed.
  EXPECT_EQ(folder_entries(tmp.root()), std::vector<std::string>{"keep.xlsx"});
}
