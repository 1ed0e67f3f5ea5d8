// A sheet's view: its checks, its copies and its way through XLSX files in both directions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/files.h"
#include "engine_packages.h"
#include "temp_tree.h"

using namespace engine;
using engine_test::slurp;

namespace {

// A view with every setting away from its default.
SheetView busy_view() {
  SheetView v;
  v.tab_color = Color::rgb(0xFF336699);
  v.zoom = 175;
  v.gridlines = false;
  v.headers = false;
  v.zeros = false;
  v.right_to_left = true;
  v.formulas = true;
  v.selected = true;
  v.view = ViewType::PageBreakPreview;
  v.top_left = {4, 3};
  v.active_cell = {6, 5};
  v.frozen = true;
  v.pane_cell = {3, 2};
  v.frozen_rows = 2;
  v.frozen_columns = 1;
  return v;
}

std::string save_to_bytes(Workbook& wb) {
  TempTree tmp;
  std::string path = tmp.root() + "/view.xlsx";
  save_workbook(wb, path);
  return slurp(path);
}

TEST(EngineView, RefusesBadSettingsAndKeepsTheView) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_view(busy_view());
  struct Case {
    const char* what;
    void (*edit)(SheetView&);
  };
  const Case cases[] = {
      {"zoom below 10", [](SheetView& v) { v.zoom = 9; }},
      {"zoom above 400", [](SheetView& v) { v.zoom = 401; }},
      {"first visible row", [](SheetView& v) { v.top_left.row = kMaxRow + 1; }},
      {"active cell column", [](SheetView& v) { v.active_cell.column = -1; }},
      {"pane cell", [](SheetView& v) { v.pane_cell.row = -1; }},
      {"frozen rows", [](SheetView& v) { v.frozen_rows = -1; }},
      {"frozen columns", [](SheetView& v) { v.frozen_columns = kMaxColumn + 1; }},
      {"view type", [](SheetView& v) { v.view = ViewType(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetView bad = busy_view();
    c.edit(bad);
    try {
      ws.set_view(bad);
      ADD_FAILURE() << "accepted";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ArgumentOutOfRange) << e.what();
    }
    EXPECT_TRUE(ws.view() == busy_view());
  }
  SheetView edge = busy_view();
  edge.zoom = 10;
  ws.set_view(edge);
  edge.zoom = 400;
  ws.set_view(edge);
  EXPECT_EQ(ws.view().zoom, 400);
}

TEST(EngineView, FreezingWithoutRowsOrColumnsUnfreezes) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.freeze_panes(3, 2, 3, 2);
  EXPECT_TRUE(ws.view().frozen);
  ws.freeze_panes(5, 5, 0, 0);
  EXPECT_FALSE(ws.view().frozen);
  EXPECT_EQ(ws.view().pane_cell, (CellPos{0, 0}));
  ws.freeze_panes(1, 1, 1, 0);
  ws.unfreeze_panes();
  EXPECT_TRUE(ws.view() == SheetView());
}

TEST(EngineView, CopiesKeepTheViewButNotTheTabSelection) {
  Workbook wb;
  wb.sheet(0).set_view(busy_view());
  SheetView expected = busy_view();
  expected.selected = false;
  Worksheet& copy = wb.copy_sheet(0);
  EXPECT_TRUE(copy.view() == expected);

  Workbook other;
  Worksheet& target = other.sheet(0);
  SheetView mine;
  mine.selected = true;
  target.set_view(mine);
  target.copy_from(wb.sheet(0));
  expected.selected = true;  // the target's own
  EXPECT_TRUE(target.view() == expected);
}

TEST(EngineView, XlsxKeepsTheView) {
  Workbook wb;
  wb.add_sheet("Second");
  wb.add_sheet("Third");
  wb.sheet(1).set_view(busy_view());
  SheetView layout;
  layout.view = ViewType::PageLayout;
  wb.sheet(2).set_view(layout);

  std::string bytes = save_to_bytes(wb);
  auto back = open_workbook_from_memory(bytes);
  ASSERT_EQ(back->sheet_count(), 3u);
  EXPECT_TRUE(back->sheet(0).view() == SheetView());
  // Every setting comes back; the active sheet's tab is selected without a setting.
  const SheetView expected = busy_view();
  const SheetView& got = back->sheet(1).view();
  EXPECT_TRUE(got == expected) << "zoom " << got.zoom << ", active " << cell_name(got.active_cell.row, got.active_cell.column)
                               << ", pane " << cell_name(got.pane_cell.row, got.pane_cell.column) << " " << got.frozen_rows
                               << "x" << got.frozen_columns << ", tab " << std::hex << got.tab_color.to_argb();
  EXPECT_TRUE(back->sheet(2).view() == layout);
}

TEST(EngineView, XlsxReadsTheSettingsOfOtherWriters) {
  Workbook wb;
  wb.sheet(0).freeze_panes(4, 0, 4, 0);
  std::string bytes = engine_test::edit_part(save_to_bytes(wb), "xl/worksheets/sheet1.xml", [](std::string s) {
    s = engine_test::replace(s, "<sheetView ",
                             "<sheetView showFormulas=\"1\" showRowColHeaders=\"false\" view=\"pageBreakPreview\" "
                             "topLeftCell=\"C10\" ");
    return engine_test::replace(s, "<dimension", "<sheetPr><tabColor theme=\"4\"/></sheetPr><dimension");
  });
  auto back = open_workbook_from_memory(bytes);
  const SheetView& v = back->sheet(0).view();
  EXPECT_TRUE(v.formulas);
  EXPECT_FALSE(v.headers);
  EXPECT_EQ(v.view, ViewType::PageBreakPreview);
  EXPECT_EQ(v.top_left, (CellPos{9, 2}));
  EXPECT_EQ(v.tab_color.kind, ColorKind::Theme);
  EXPECT_TRUE(v.frozen);
  EXPECT_EQ(v.frozen_rows, 4);
  EXPECT_EQ(v.frozen_columns, 0);
  EXPECT_EQ(v.pane_cell, (CellPos{4, 0}));
}

}  // namespace
