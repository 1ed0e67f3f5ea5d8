// Column settings held as runs of equal settings: the runs against a setting per column over random
// edits, and a file's span of columns read, shifted and written as one run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/line_runs.h"
#include "engine/workbook.h"
#include "engine_packages.h"
#include "support/xml_tree.h"

using namespace engine;

namespace {

constexpr int32_t kLast = 29;  // the last line of the runs the random edits change

// The settings of each line, and a failure where the runs are not the fewest.
std::vector<ColumnInfo> lines_of(const LineRuns<ColumnInfo>& runs) {
  std::vector<ColumnInfo> lines(kLast + 1);
  int64_t previous_last = -2;
  const ColumnInfo* previous = nullptr;
  for (const auto& [first, run] : runs) {
    EXPECT_LE(first, run.last);
    EXPECT_LE(run.last, kLast);
    EXPECT_GT(first, previous_last);
    EXPECT_FALSE(run.info == ColumnInfo{}) << "a run without settings at " << first;
    EXPECT_FALSE(previous && previous_last + 1 == first && *previous == run.info) << "equal neighbours at " << first;
    for (int32_t c = first; c <= run.last; ++c) lines[size_t(c)] = run.info;
    previous_last = run.last;
    previous = &run.info;
  }
  return lines;
}

std::string text(const std::vector<ColumnInfo>& lines) {
  std::string out;
  for (const ColumnInfo& i : lines)
    out += "[" + std::to_string(i.width) + " " + std::to_string(i.hidden) + " " + std::to_string(i.outline_level) + " " +
           std::to_string(i.collapsed) + " " + std::to_string(i.style) + "]";
  return out;
}

// The `<col>` elements of the first sheet's part as a save writes it, as "min-max".
std::vector<std::string> spans_written(Workbook& wb) {
  const std::string part = engine_test::saved_parts(wb).at("xl/worksheets/sheet1.xml");
  const engine::files::xlsx::XmlNode sheet = engine::files::xlsx::parse_xml({part.begin(), part.end()});
  std::vector<std::string> out;
  if (const engine::files::xlsx::XmlNode* cols = sheet.child("cols"))
    for (const engine::files::xlsx::XmlNode& col : cols->children) out.push_back(col.get("min") + "-" + col.get("max"));
  return out;
}

std::string saved(Workbook& wb) {
  engine_test::MemorySink sink;
  save_workbook(wb, sink);
  return sink.bytes;
}

}  // namespace

// Each edit of the runs (a setting over a span, lines inserted or deleted) leaves the settings a
// setting per line would hold, in the fewest runs.
TEST(EngineColumnRuns, FollowWhatASettingPerLineWouldHold) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    LineRuns<ColumnInfo> runs;
    std::vector<ColumnInfo> want(kLast + 1);
    for (int step = 0; step < 60; ++step) {
      const int32_t first = pick(kLast + 1), last = std::min(kLast, first + pick(12));
      const int kind = pick(6);
      if (kind < 4) {
        const double width = pick(3) ? 10 + pick(2) : -1;
        const bool hidden = pick(2) == 0;
        const uint32_t style = uint32_t(pick(3));
        auto change = [&](ColumnInfo& i) {
          switch (kind) {
          case 0: i.width = width; break;
          case 1: i.hidden = hidden; break;
          case 2: i.style = style; break;
          default: i = ColumnInfo{}; break;
          }
        };
        runs.update(first, last, change);
        for (int32_t c = first; c <= last; ++c) change(want[size_t(c)]);
      } else {
        const int32_t count = 1 + pick(8);
        const bool insert = kind == 4;
        runs.shift(first, insert ? count : -count, kLast);
        std::vector<ColumnInfo> moved(kLast + 1);
        for (int32_t c = 0; c <= kLast; ++c) {
          int64_t to = c;
          if (insert && c >= first) to = c + count;
          if (!insert && c >= first && c < first + count) continue;
          if (!insert && c >= first + count) to = c - count;
          if (to <= kLast) moved[size_t(to)] = want[size_t(c)];
        }
        want = moved;
      }
      ASSERT_EQ(text(lines_of(runs)), text(want)) << "seed " << seed << " step " << step << " kind " << kind;
    }
  }
}

// A span of a file's `<col>` elements is one run whatever its length: read (later elements over
// earlier ones, setting by setting), asked, shifted with inserted and deleted columns, and written
// back as one element.
TEST(EngineColumnRuns, AFileSpanIsOneRunReadShiftedAndWritten) {
  Workbook made;
  Style bold = made.default_style();
  bold.font.bold = true;
  made.sheet(0).set_style(0, 0, bold);
  made.sheet(0).set_value(0, 0, CellValue::number(1));
  const std::string file = engine_test::edit_part(saved(made), "xl/worksheets/sheet1.xml", [](std::string part) {
    return engine_test::replace(part, "<sheetData>",
                                "<cols><col min=\"2\" max=\"6\" width=\"12.7109375\" customWidth=\"1\"/>"
                                "<col min=\"4\" max=\"5\" hidden=\"1\"/>"
                                "<col min=\"10\" max=\"16384\" width=\"20.7109375\" style=\"1\" customWidth=\"1\"/>"
                                "</cols><sheetData>");
  });
  auto wb = open_workbook_from_memory(file);
  Worksheet& ws = wb->sheet(0);
  std::vector<std::string> runs;
  for (const auto& [first, run] : ws.column_infos())
    runs.push_back(std::to_string(first) + "-" + std::to_string(run.last) + (run.info.hidden ? " hidden" : ""));
  EXPECT_EQ(runs, (std::vector<std::string>{"1-2", "3-4 hidden", "5-5", "9-16383"}));
  EXPECT_EQ(ws.column_width(3), 12);
  EXPECT_TRUE(ws.is_column_hidden(4));
  EXPECT_FALSE(ws.is_column_hidden(5));
  EXPECT_EQ(ws.column_width(9), 20);
  EXPECT_EQ(ws.column_width(kMaxColumn), 20);
  EXPECT_EQ(ws.column_width(8), ws.standard_column_width());
  EXPECT_NE(ws.column_style_id(kMaxColumn), 0u);
  EXPECT_EQ(ws.column_style_id(kMaxColumn), ws.column_style_id(9));
  EXPECT_EQ(ws.column_style_id(8), 0u);
  EXPECT_EQ(spans_written(*wb), (std::vector<std::string>{"2-3", "4-5", "6-6", "10-16384"}));

  ws.insert_columns(0, 2);     // the span is pushed to the sheet's end
  ws.delete_columns(20, 100);  // and cut
  EXPECT_EQ(spans_written(*wb), (std::vector<std::string>{"4-5", "6-7", "8-8", "12-16284"}));
  EXPECT_EQ(ws.column_width(16283), 20);
  EXPECT_EQ(ws.column_width(16284), ws.standard_column_width());

  // A column of its own splits the span; given the span's settings again, it joins it.
  ws.set_column_width(500, 30);
  EXPECT_EQ(spans_written(*wb), (std::vector<std::string>{"4-5", "6-7", "8-8", "12-500", "501-501", "502-16284"}));
  ws.set_column_width(500, 20);
  EXPECT_EQ(spans_written(*wb), (std::vector<std::string>{"4-5", "6-7", "8-8", "12-16284"}));
}
