// Saving XLSX to streams: packages larger than one hand-over reach the sink whole, and a save that
// fails part way leaves no temporary file behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/address.h"
#include "engine/files.h"
#include "temp_tree.h"

using namespace engine;

namespace {

constexpr int kRows = 40000;

// Text that hardly compresses, so that the package takes more than one hand-over.
std::string noise(int r) {
  uint64_t x = uint64_t(r) * 6364136223846793005ull + 1442695040888963407ull;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", (unsigned long long)x, (unsigned long long)(x * 2862933555777941757ull));
  return buf;
}

// Strings, numbers and formulas over 40,000 rows.
Workbook& large_workbook() {
  static Workbook wb;
  static bool filled = [] {
    Worksheet& ws = wb.sheet(0);
    for (int r = 0; r < kRows; ++r) {
      ws.set_value(r, 0, CellValue::string(noise(r)));
      ws.set_value(r, 1, CellValue::integer(r));
      ws.set_formula(r, 2, "=B" + std::to_string(r + 1) + "*2");
    }
    return true;
  }();
  (void)filled;
  return wb;
}

// Keeps what it is given; fails on call `fail_at` (0: never).
struct Sink : ByteSink {
  explicit Sink(int fail_at = 0) : fail_at(fail_at) {}
  void write(const char* data, size_t size) override {
    if (++calls == fail_at) throw std::runtime_error("the pipe was closed");
    bytes.append(data, size);
  }
  int fail_at;
  int calls = 0;
  std::string bytes;
};

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

// Points TMPDIR, where stream saves make their package, at a folder of its own.
class TmpDir {
 public:
  TmpDir() : folder_(tree_.dir("tmp")) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  ~TmpDir() {
    if (had_)
      ::setenv("TMPDIR", old_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  const std::string& folder() const { return folder_; }

 private:
  TempTree tree_;
  std::string folder_;
  std::string old_;
  bool had_ = false;
};

}  // namespace

TEST(EngineFilesWrite, LargePackagesReachStreamsWhole) {
  TmpDir tmp;
  Sink sink;
  save_workbook(large_workbook(), sink);
  ASSERT_GT(sink.calls, 1) << "the package should need several hand-overs";
  EXPECT_TRUE(entries(tmp.folder()).empty());

  auto back = open_workbook_from_memory(sink.bytes);
  Worksheet& ws = back->sheet(0);
  EXPECT_EQ(ws.cell_count(), size_t(kRows) * 3);
  for (int r : {0, 1, kRows / 2, kRows - 1}) {
    EXPECT_EQ(ws.value(r, 0), CellValue::string(noise(r))) << r;
    EXPECT_EQ(ws.value(r, 1).as_double(), r) << r;
    EXPECT_EQ(ws.formula(r, 2), "=B" + std::to_string(r + 1) + "*2") << r;
    EXPECT_EQ(ws.value(r, 2).as_double(), 2.0 * r) << r;
  }
}

TEST(EngineFilesWrite, StreamSavesFailingPartWayLeaveNoTemporaryFile) {
  TmpDir tmp;
  for (int fail_at : {1, 2}) {
    Sink sink(fail_at);
    try {
      save_workbook(large_workbook(), sink);
      ADD_FAILURE() << "the save should fail at hand-over " << fail_at;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::IO);
      EXPECT_NE(std::string(e.what()).find("the stream"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("the pipe was closed"), std::string::npos) << e.what();
    }
    EXPECT_EQ(sink.calls, fail_at);
    EXPECT_TRUE(entries(tmp.folder()).empty()) << "after failing at hand-over " << fail_at;
  }
}

// What the writer has no call for (logical and error results, text results of array formulas,
// empty text, error cells, later functions, dates in unformatted cells) reads back as it was saved.
TEST(EngineFilesWrite, CellsTheWriterCannotTypeReadBackAsSaved) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_formula(0, 0, "=1=1");
  ws.set_formula(1, 0, "=1/0");
  ws.set_formula(2, 0, "=IFS(FALSE,1,TRUE,\"ok\")");
  ws.set_formula(3, 0, "=IFNA(NA(),5)");
  ws.set_value(4, 0, CellValue::string(""));
  ws.set_value(5, 0, CellValue::error(ErrorValue::NA));
  ws.set_value(6, 0, CellValue::date_time(45293));
  ws.set_value(7, 0, CellValue::date_time(0.5625));
  ws.set_value(8, 0, CellValue::date_time(45293.25));
  ws.set_formula(9, 0, "=\"<a&b>\"");
  ws.set_formula(10, 0, "=\"_xlfn.\"&IFNA(1,2)");  // a literal that looks like a prefix stays
  wb.add_name("Pick", "=IFNA(Sheet1!$A$2,0)");
  ws.set_value(11, 0, CellValue::number(0.1 + 0.2));  // 17 significant digits
  ws.set_value(12, 0, CellValue::integer(12345678901234567));
  ws.set_formula(13, 0, "=A12*1");
  // Later functions the engine does not know keep their prefixes through the file.
  ws.set_formula(14, 0, "=_xlfn.XLOOKUP(1,C1:C3,C1:C3)");
  ws.set_formula(15, 0, "=_xlfn._xlws.SORT(C1:C3)");
  for (int r = 0; r < 3; ++r) ws.set_value(r, 2, CellValue::string(std::string("xyz").substr(size_t(r), 1)));
  ws.set_array_formula(Area{0, 1, 2, 1}, "=C1:C3&\"!\"");
  ws.set_array_formula(Area{0, 3, 2, 3}, "=C1:C3=\"y\"");

  Sink sink;
  save_workbook(wb, sink);
  auto back = open_workbook_from_memory(sink.bytes);
  Worksheet& bs = back->sheet(0);
  const struct {
    int row, column;
    CellValue value;
    const char* formula;
  } cases[] = {
    {0, 0, CellValue::boolean(true), "=1=1"},
    {1, 0, CellValue::error(ErrorValue::Div0), "=1/0"},
    {2, 0, CellValue::string("ok"), "=IFS(FALSE,1,TRUE,\"ok\")"},
    {3, 0, CellValue::number(5), "=IFNA(NA(),5)"},
    {4, 0, CellValue::string(""), ""},
    {5, 0, CellValue::error(ErrorValue::NA), ""},
    {9, 0, CellValue::string("<a&b>"), "=\"<a&b>\""},
    {10, 0, CellValue::string("_xlfn.1"), "=\"_xlfn.\"&IFNA(1,2)"},
    {11, 0, CellValue::number(0.1 + 0.2), ""},
    {12, 0, CellValue::integer(12345678901234567), ""},  // every digit
    {13, 0, CellValue::number(0.1 + 0.2), "=A12*1"},
    {14, 0, CellValue::error(ErrorValue::Name), "=_xlfn.XLOOKUP(1,C1:C3,C1:C3)"},
    {15, 0, CellValue::error(ErrorValue::Name), "=_xlfn._xlws.SORT(C1:C3)"},
    {0, 1, CellValue::string("x!"), "=C1:C3&\"!\""},
    {1, 1, CellValue::string("y!"), "=C1:C3&\"!\""},
    {0, 3, CellValue::boolean(false), "=C1:C3=\"y\""},
    {1, 3, CellValue::boolean(true), "=C1:C3=\"y\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bs.value(c.row, c.column), c.value) << cell_name(c.row, c.column);
    EXPECT_EQ(bs.formula(c.row, c.column), c.formula) << cell_name(c.row, c.column);
  }
  ASSERT_EQ(back->name_count(), 1u);
  EXPECT_EQ(back->refers_to(0), "=IFNA(Sheet1!$A$2,0)");
  const struct {
    int row;
    const char* format;
  } dates[] = {{6, "m/d/yyyy"}, {7, "h:mm:ss"}, {8, "m/d/yyyy h:mm"}};
  for (const auto& d : dates) {
    EXPECT_EQ(bs.value(d.row, 0).type(), CellType::DateTime) << d.row;
    EXPECT_EQ(bs.number_format(d.row, 0), d.format) << d.row;
    EXPECT_EQ(ws.number_format(d.row, 0), d.format) << "a date put into a General cell takes the format it is saved with";
  }
}

// Cells that get their type after the write, over a sheet part many times the size of the piece the
// patching reads at a time, come back as saved from either writer (a comment on a sheet with a row
// height set keeps the whole one).
TEST(EngineFilesWrite, PatchedCellsOfALargeSheetReadBackAsSaved) {
  constexpr int kPatchedRows = 20000;
  for (bool whole : {false, true}) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    for (int r = 0; r < kPatchedRows; ++r) {
      ws.set_formula(r, 0, "=B" + std::to_string(r + 1) + ">0.5");
      ws.set_value(r, 1, CellValue::number(r / 3.0 - 0.1));  // 17 significant digits for most
      ws.set_value(r, 2, CellValue::string(r % 2 ? "" : noise(r)));
      if (r % 3 == 0) ws.set_value(r, 3, CellValue::error(ErrorValue::Ref));
    }
    if (whole) {
      ws.add_comment(5, 5, "note");
      ws.set_row_height(7, 30);
    }
    Sink sink;
    save_workbook(wb, sink);
    auto back = open_workbook_from_memory(sink.bytes);
    Worksheet& bs = back->sheet(0);
    for (int r = 0; r < kPatchedRows; ++r) {
      SCOPED_TRACE("row " + std::to_string(r + 1) + (whole ? ", whole" : ", streamed"));
      ASSERT_EQ(bs.value(r, 0), CellValue::boolean(r / 3.0 - 0.1 > 0.5));
      ASSERT_EQ(bs.value(r, 1), CellValue::number(r / 3.0 - 0.1));
      ASSERT_EQ(bs.value(r, 2), CellValue::string(r % 2 ? "" : noise(r)));
      ASSERT_EQ(bs.value(r, 3), r % 3 ? CellValue() : CellValue::error(ErrorValue::Ref));
    }
  }
}
