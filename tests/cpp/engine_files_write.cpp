// Saving XLSX to streams: packages larger than one hand-over reach the sink whole, and a save that
// fails part way leaves no temporary file behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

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
    if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
    else ::unsetenv("TMPDIR");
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
