// Small files that stand for large shapes: elements nested a million deep, a number spelled another
// way than the screen expects, indices past 32 bits, sources without end, workbooks past the
// writer's counts. Each case runs in a child process, since the fault it guards against is a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/workbook.h"
#include "engine_packages.h"

using namespace engine;

namespace {

using engine_test::MemorySink;

std::string repeated(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `open` and `close` nested n deep.
std::string nested(const std::string& open, const std::string& close, size_t n, const std::string& inside = "") {
  // All the openings come first, then `inside`, then as many closings, so the XML stays well
  // formed and its depth alone can be refused.
  return repeated(open, n) + inside + repeated(close, n);
}

// Built and saved once per process, at the first call. Its two cells fix the text the edits look
// for: A1 is shared string 0, and A2 holds 2 in cell style 1, the one with the format 0.0. A
// change to these cells must be carried into the `from` strings below.
const std::string& base_package() {
  static const std::string bytes = [] {
    Workbook wb;
    wb.sheet(0).set_value(0, 0, CellValue::string("text"));
    wb.sheet(0).set_value(1, 0, CellValue::number(2));
    wb.sheet(0).set_number_format(1, 0, "0.0");
    MemorySink sink;
    save_workbook(wb, sink);
    return sink.bytes;
  }();
  return bytes;
}

std::string edited(const char* part, const std::string& from, const std::string& to) {
  return engine_test::edit_part(base_package(), part, [&](std::string text) { return engine_test::replace(text, from, to); });
}

// Outcome of one open. `wb` is null whenever `error` is set, so a check must look at `error`
// before it touches `wb`; warnings gathered before a refusal are kept with it.
struct Opened {
  std::string error;  // "" when it opened
  std::vector<FileWarning> warnings;
  std::unique_ptr<Workbook> wb;
  bool warned(const std::string& text) const {
    for (const FileWarning& w : warnings)
      if (w.description.find(text) != std::string::npos) return true;
    return false;
  }
};

Opened open_bytes(const std::string& content) {
  Opened o;
  LoadOptions options;
  options.warnings = &o.warnings;
  try {
    o.wb = open_workbook_from_memory(content, options, "book.xlsx");
  } catch (const EngineError& e) {
    o.error = e.what();
  }
  return o;
}

// Runs `check` in a child process: it returns "" when the case holds, else what went wrong. A
// crash, or a case that does not hold, fails the test with the case's name.
void in_child(const std::string& name, const std::function<std::string()>& check) {
  // The child reports by its exit code: 0 when the case holds, 1 when it does not, while a crash
  // ends it by a signal. The empty pattern accepts anything on stderr. _Exit runs no exit handlers
  // and may leave streams unflushed, hence the flush before it.
  EXPECT_EXIT(
    {
      std::string problem = check();
      if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
      std::fflush(stderr);
      std::_Exit(problem.empty() ? 0 : 1);
    },
    ::testing::ExitedWithCode(0), "")
    << name;
}

std::string expect_error(const Opened& o, const std::string& text) {
  if (o.error.find(text) != std::string::npos) return "";
  return "expected an error holding <" + text + ">, got <" + o.error + ">";
}

class HostileShapes : public ::testing::Test {
 protected:
  // In this style the child starts the test program anew and runs the test again from its top up
  // to the death test it stands for. Code ahead of `in_child` therefore runs once more in each
  // child and must reach the same cases in the same order.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

const char kSheet[] = "xl/worksheets/sheet1.xml";
const char kStrings[] = "xl/sharedStrings.xml";

TEST_F(HostileShapes, DeepPartsAreRefusedNamingThePart) {
  struct Case {
    const char* name;
    const char* part;
    std::string from, to;
  } cases[] = {
    {"a million unknown elements in the relationships", "_rels/.rels", "<Relationship ",
     nested("<x>", "</x>", 1000000) + "<Relationship "},
    {"rich text runs nested 400,000 deep", kStrings, "<t>text</t>", nested("<r>", "</r>", 400000, "<t>deep</t>")},
    {"unknown elements nested in the cell data", kSheet, "<sheetData>", "<sheetData>" + nested("<x>", "</x>", 300000)},
    {"unknown elements nested in the styles", "xl/styles.xml", "<fonts", nested("<x>", "</x>", 300000) + "<fonts"},
    {"elements nested in the workbook part", "xl/workbook.xml", "<sheets>", "<sheets>" + nested("<x>", "</x>", 300000)},
  };
  for (const Case& c : cases) {
    in_child(c.name, [&] {
      return expect_error(open_bytes(edited(c.part, c.from, c.to)),
                          std::string("Cannot open \"book.xlsx\": the part \"") + c.part +
                            "\" nests elements more than 256 levels deep");
    });
  }
}

TEST_F(HostileShapes, NestingWithinTheLimitIsRead) {
  // The 250 nested runs, with the string table and its item around them and the text element
  // inside, come to 253 levels, just under the 256 allowed. The text must still be found at the
  // bottom.
  Opened o = open_bytes(edited(kStrings, "<t>text</t>", nested("<r>", "</r>", 250, "<t>deep</t>")));
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.wb->sheet(0).value(0, 0).as_string(), "deep");
}

// The screen clamps a column span to the sheet in every spelling a reader could take (an optional
// sign, digits, anything after them left unread).
TEST_F(HostileShapes, ColumnSpansAreClampedInEverySpelling) {
  // 2147483647 is the largest signed 32-bit number, so adding one to it would overflow. The long
  // row of nines passes 64 bits as well, and 4294967297 is 2^32 + 1, which cut to 32 bits would
  // read as 1 and shrink the span to column A.
  for (const char* max : {"2147483647", "+2147483647", "02147483647", "2147483647.5", "2147483647e0", "2147483647 ",
                          "99999999999999999999999", "+0004294967297"}) {
    in_child(max, [&]() -> std::string {
      Opened o = open_bytes(edited(kSheet, "<sheetData>",
                                   std::string("<cols><col min=\"1\" max=\"") + max +
                                     "\" width=\"30\" customWidth=\"1\"/></cols><sheetData>"));
      if (!o.error.empty()) return o.error;
      const Worksheet& ws = o.wb->sheet(0);
      // Equal widths alone would also hold if the span were dropped and both columns kept the
      // default, so the width must be near the 30 asked for as well.
      if (ws.column_width(kMaxColumn) != ws.column_width(0) || ws.column_width(0) < 29)
        return "the span did not reach the last column at its width";
      if (!o.warned("is clamped to the sheet's last column")) return "no warning";
      return "";
    });
  }
}

TEST_F(HostileShapes, ArrayFormulasOverTheSheetAreTakenOutInEverySpelling) {
  // Each spelling names the whole sheet: 16,384 columns by 1,048,576 rows, over 17 billion cells,
  // far too many to lay an array formula out cell by cell.
  for (const char* ref : {"A1:XFD1048576", "$A$1:$XFD$1048576", "a1:xfd1048576", "XFD1048576:A1", "A1:XFD1048576 ",
                          " A1:XFD1048576", "A1:xfd1048576", "A:XFD", "1:1048576"}) {
    in_child(ref, [&]() -> std::string {
      Opened o = open_bytes(edited(kSheet, "<c r=\"A2\" s=\"1\"><v>2</v></c>",
                                   std::string("<c r=\"A2\"><f t=\"array\" ref=\"") + ref + "\">1+1</f><v>2</v></c>"));
      // A ref with blanks in it is refused.
      if (std::string(ref).find(' ') != std::string::npos) return expect_error(o, "not a cell address");
      if (!o.error.empty()) return o.error;
      // The stored result is 2 and 1+1 gives 2 too, so the value cannot tell whether the formula
      // stayed; the empty formula text does.
      if (o.wb->sheet(0).value(1, 0).as_double() != 2 || !o.wb->sheet(0).formula(1, 0).empty())
        return "the array formula was kept";
      return "";
    });
  }
}

// Each number is chosen so that its low 32 bits name something that exists: 2^32 would read as
// string 0, 2^32 + 1 as style 1, 2^32 + 2 as row 2. A reader that narrows before it checks would
// take the wrong item without a word.
TEST_F(HostileShapes, IndicesPastThirtyTwoBitsAreNotCutShort) {
  struct Case {
    const char* name;
    const char* part;
    std::string from, to;
    std::function<std::string(const Opened&)> check;
  } cases[] = {
    {"a shared string index of 2^32", kSheet, "<c r=\"A1\" t=\"s\"><v>0</v></c>", "<c r=\"A1\" t=\"s\"><v>4294967296</v></c>",
     [](const Opened& o) -> std::string {
       if (!o.error.empty()) return o.error;
       if (!o.wb->sheet(0).value(0, 0).is_empty()) return "the cell reads " + std::string(o.wb->sheet(0).value(0, 0).as_string());
       return o.warned("there is no shared string 4294967296") ? "" : "no warning";
     }},
    {"a shared string index of 2^32 + 1 with a sign", kSheet, "<c r=\"A1\" t=\"s\"><v>0</v></c>",
     "<c r=\"A1\" t=\"s\"><v>+4294967296</v></c>",
     [](const Opened& o) -> std::string {
       if (!o.error.empty()) return o.error;
       return o.wb->sheet(0).value(0, 0).is_empty() ? "" : "the cell reads " + std::string(o.wb->sheet(0).value(0, 0).as_string());
     }},
    {"a cell style of 2^32 + 1", kSheet, "<c r=\"A2\" s=\"1\">", "<c r=\"A2\" s=\"4294967297\">",
     [](const Opened& o) -> std::string {
       if (!o.error.empty()) return o.error;
       if (o.wb->sheet(0).number_format(1, 0) == "0.0") return "the cell took style 1";
       return o.warned("cell A2: there is no cell style 4294967297") ? "" : "no warning naming the style as written";
     }},
    {"a cell in row 2^32 + 2", kSheet, "<c r=\"A2\" s=\"1\">", "<c r=\"A4294967298\" s=\"1\">",
     [](const Opened& o) { return expect_error(o, "not a cell address: A4294967298"); }},
    {"a hidden row 2^32 + 2", kSheet, "<row r=\"2\"", "<row r=\"4294967298\" hidden=\"true\"",
     [](const Opened& o) -> std::string {
       if (!o.error.empty()) return expect_error(o, "\"xl/worksheets/sheet1.xml\": row 4294967298 is beyond the last row of a sheet");
       // Row 2 is where a cut number would land; its neighbours and the last row catch an index
       // off by one and a clamp.
       for (int32_t r : {0, 1, 2, kMaxRow})
         if (o.wb->sheet(0).is_row_hidden(r)) return "row " + std::to_string(r + 1) + " is hidden";
       return "";
     }},
    {"a number format id of 2^32 + 14", "xl/styles.xml", "numFmtId=\"164\" fontId", "numFmtId=\"4294967310\" fontId",
     [](const Opened& o) -> std::string {
       if (!o.error.empty()) return o.error;
       // 4294967310 less 2^32 is 14, a built-in date format, so a cut id would turn the 2 in A2
       // into a date.
       return o.wb->sheet(0).value(1, 0).type() == CellType::DateTime ? "the cell reads as a date" : "";
     }},
  };
  for (const Case& c : cases) in_child(c.name, [&] { return c.check(open_bytes(edited(c.part, c.from, c.to))); });
}

// A source that never ends.
class Endless : public ByteSource {
 public:
  // Always fills the whole buffer and never returns 0, so the reader has to stop by its own count.
  size_t read(char* buffer, size_t size) override {
    std::fill(buffer, buffer + size, 'a');
    return size;
  }
};

TEST_F(HostileShapes, SourcesAreReadUnderALimit) {
  in_child("a stream without end", []() -> std::string {
    Endless endless;
    try {
      read_source(endless, 4 << 20);
    } catch (const EngineError& e) {
      if (e.kind() == ErrorKind::IO && std::string(e.what()) == "Cannot open the stream: it holds more than 4 MB, the most a file opened may hold")
        return "";
      return e.what();
    }
    return "it was read to its end";
  });
  in_child("a file larger than the limit", []() -> std::string {
    char path[] = "/tmp/tabrix-sparse-XXXXXX";
    int fd = ::mkstemp(path);
    // Growing an empty file by ftruncate writes no data, so a file one byte past the limit takes
    // almost no disk space where the file system keeps holes.
    if (fd < 0 || ::ftruncate(fd, off_t(kMaxReadBytes) + 1) != 0) return "no sparse file";
    ::close(fd);
    std::string error;
    try {
      open_workbook(path);
    } catch (const EngineError& e) {
      error = e.what();
    }
    ::unlink(path);
    return error == std::string("Cannot open \"") + path + "\": it holds more than 2048 MB, the most a file opened may hold"
             ? ""
             : "got <" + error + ">";
  });
}

std::string save_error(Workbook& wb) {
  try {
    MemorySink sink;
    save_workbook(wb, sink);
  } catch (const EngineError& e) {
    return e.what();
  }
  return "";
}

TEST_F(HostileShapes, CountsPastTheFormatsLimitsAreRefused) {
  in_child("more number formats than the writer numbers", []() -> std::string {
    Workbook wb;
    // The counter goes into a quoted literal in the format, so none repeats: 0 to 65371 gives
    // 65372 distinct formats, one past the limit.
    for (int i = 0; i < 65372; ++i) wb.sheet(0).set_number_format(i, 0, "0.0\"" + std::to_string(i) + "\"");
    std::string e = save_error(wb);
    return e == "Cannot save the stream: the workbook uses more than 65371 distinct number formats, the most the XLSX writer takes" ? "" : e;
  });
  in_child("more sheets than the writer counts", []() -> std::string {
    Workbook wb;
    while (wb.sheet_count() < 65536) wb.add_sheet();
    std::string e = save_error(wb);
    return e == "Cannot save the stream: the workbook has 65536 sheets; the XLSX writer takes at most 65535" ? "" : e;
  });
  // A name's sheet is a 32-bit number in the file: a name local to a late sheet is saved.
  in_child("a name local to a sheet past 15 bits", []() -> std::string {
    Workbook wb;
    while (wb.sheet_count() < 32769) wb.add_sheet();
    // Of 32,769 sheets the last has index 32768, which is 2^15, the first value a signed 16-bit
    // number cannot hold. Here the save must succeed, so an empty error is the pass.
    wb.add_name("local", "=Sheet1!$A$1", 32768);
    return save_error(wb);
  });
  in_child("a workbook part naming more sheets than a file holds", [] {
    std::string sheets;
    // These 65,536 entries join the one the base package has, 65,537 in all. They share rId1, so
    // no further sheet parts are needed to reach the count.
    for (int i = 2; i <= 65537; ++i)
      sheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
    return expect_error(open_bytes(edited("xl/workbook.xml", "</sheets>", sheets + "</sheets>")),
                        "the workbook names more than 65535 sheets, the most an XLSX file holds");
  });
}

TEST_F(HostileShapes, ManySmallSheetsSave) {
  // More sheets than the process may hold files open: each used to keep a temporary file.
  in_child("25,000 sheets of a cell or none", []() -> std::string {
    Workbook wb;
    while (wb.sheet_count() < 25000) wb.add_sheet();
    // Even sheets hold their own index and odd ones stay empty, apart from the last, 24999, which
    // gets 7. A sheet written in another's place would then show in the values read back.
    for (size_t i = 0; i < 25000; i += 2) wb.sheet(i).set_value(0, 0, CellValue::number(double(i)));
    wb.sheet(24999).set_value(0, 0, CellValue::number(7));
    MemorySink sink;
    try {
      save_workbook(wb, sink);
    } catch (const EngineError& e) {
      return e.what();
    }
    auto back = open_workbook_from_memory(sink.bytes);
    if (back->sheet_count() != 25000 || back->sheet(24999).value(0, 0).as_double() != 7 ||
        back->sheet(24998).value(0, 0).as_double() != 24998 || !back->sheet(1).value(0, 0).is_empty())
      return "not read back";
    return "";
  });
}

}  // namespace
