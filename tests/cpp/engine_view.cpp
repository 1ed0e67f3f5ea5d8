// A sheet's view and what files keep of a sheet beside its content (tab id, code name, unique id,
// default rows): their checks, their copies and their way through XLSX files in both directions.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/files.h"
#include "engine_packages.h"
#include "temp_tree.h"

using namespace engine;
using engine_test::slurp;

namespace {

// A view with every setting away from its default.
SheetView busy_view() {
  // Each call builds an equal view, so the tests call it again for a fresh expected value instead
  // of keeping a copy.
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
  // Positions are zero-based and row first: {4, 3} is D5. Area follows the same order, so the
  // first selected area below is F7:H9, and the active cell F7 is its corner.
  v.top_left = {4, 3};
  v.active_cell = {6, 5};
  v.frozen = true;
  // The scrolled pane starts at C4, not at B3 where two frozen rows and one frozen column end, so
  // a cell derived from the counts would not compare equal.
  v.pane_cell = {3, 2};
  v.frozen_rows = 2;
  v.frozen_columns = 1;
  v.active_pane = Pane::TopRight;
  v.ruler = false;
  v.outline_symbols = false;
  v.selection = {Area{6, 5, 8, 7}, Area{20, 0, 20, 3}};
  return v;
}

// A window split, not frozen, with the cursor in its bottom-left pane.
SheetView split_view() {
  SheetView v;
  v.split_x = 1920;
  // The fraction shows up any rounding to whole units on the way through a file.
  v.split_y = 1200.5;
  v.pane_cell = {4, 3};
  v.active_pane = Pane::BottomLeft;
  v.active_cell = {5, 1};
  return v;
}

std::string save_to_bytes(Workbook& wb) {
  TempTree tmp;
  std::string path = tmp.root() + "/view.xlsx";
  save_workbook(wb, path);
  // The returned string is built before tmp is destroyed, so the file is read while its directory
  // is still held.
  return slurp(path);
}

TEST(EngineView, RefusesBadSettingsAndKeepsTheView) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_view(busy_view());
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything.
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
    {"split", [](SheetView& v) { v.split_x = -1; }},
    {"active pane", [](SheetView& v) { v.active_pane = Pane(4); }},
    {"selected cell", [](SheetView& v) { v.selection.push_back(Area{0, 0, kMaxRow + 1, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a valid view and breaks one setting, so a refusal can come only from
    // that setting.
    SheetView bad = busy_view();
    c.edit(bad);
    try {
      ws.set_view(bad);
      // This records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ArgumentOutOfRange) << e.what();
    }
    // The check must come before anything is stored: a refused view may not leave even its valid
    // settings behind.
    EXPECT_TRUE(ws.view() == busy_view());
  }
  // Both ends of the zoom range are allowed. A refusal of 10 would throw out of the test and fail
  // it, so only 400 is read back.
  SheetView edge = busy_view();
  edge.zoom = 10;
  ws.set_view(edge);
  edge.zoom = 400;
  ws.set_view(edge);
  EXPECT_EQ(ws.view().zoom, 400);
}

TEST(EngineView, ThePaneOfTheCursorIsOneTheWindowHas) {
  // The view is never given to a sheet, so pane() is tested alone, without the checks of set_view.
  SheetView v;
  const std::pair<int32_t, int32_t> splits[] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};  // rows, columns
  // For each set pane (BottomRight, TopRight, BottomLeft, TopLeft), the one of each split.
  const Pane expected[4][4] = {
    {Pane::TopLeft, Pane::BottomLeft, Pane::TopRight, Pane::BottomRight},
    {Pane::TopLeft, Pane::TopLeft, Pane::TopRight, Pane::TopRight},
    {Pane::TopLeft, Pane::BottomLeft, Pane::TopLeft, Pane::BottomLeft},
    {Pane::TopLeft, Pane::TopLeft, Pane::TopLeft, Pane::TopLeft},
  };
  // The number of a pane selects its row in the table, so the rows depend on the numeric order of
  // the Pane values.
  for (int set = 0; set < 4; ++set)
    for (int k = 0; k < 4; ++k) {
      // A pane the window lacks falls back to the half that exists: BottomRight with two rows and
      // no columns gives BottomLeft, and TopRight there gives TopLeft.
      v.active_pane = Pane(set);
      // The split of the previous round is still set here and must not count while the view is
      // frozen. At k = 2 split_y is still 600, yet BottomRight must give TopRight.
      v.frozen = true;
      v.frozen_rows = splits[k].first;
      v.frozen_columns = splits[k].second;
      EXPECT_EQ(v.pane(), expected[set][k]) << set << " " << k;
      v.frozen = false;
      // Only zero or not zero matters for a split: 2 becomes 600 down and 2000 across, and 0 stays
      // no split.
      v.split_y = splits[k].first * 300.0;
      v.split_x = splits[k].second * 1000.0;
      EXPECT_EQ(v.pane(), expected[set][k]) << set << " " << k << " split";
    }
}

TEST(EngineView, FreezingEndsASplit) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_view(split_view());
  // The first two arguments are the row and column of the pane cell, the last two the counts of
  // frozen rows and columns.
  ws.freeze_panes(3, 2, 3, 2);
  EXPECT_EQ(ws.view().split_x, 0);
  EXPECT_EQ(ws.view().split_y, 0);
  ws.unfreeze_panes();
  // Unfreezing must not bring back the split that the freeze replaced.
  EXPECT_FALSE(ws.view().has_panes());
  EXPECT_EQ(ws.view().pane_cell, (CellPos{0, 0}));
}

TEST(EngineView, FreezingWithoutRowsOrColumnsUnfreezes) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.freeze_panes(3, 2, 3, 2);
  EXPECT_TRUE(ws.view().frozen);
  // With both counts zero the given cell F6 is dropped too, and the pane cell goes back to A1.
  ws.freeze_panes(5, 5, 0, 0);
  EXPECT_FALSE(ws.view().frozen);
  EXPECT_EQ(ws.view().pane_cell, (CellPos{0, 0}));
  ws.freeze_panes(1, 1, 1, 0);
  ws.unfreeze_panes();
  // Comparing with a default view also catches leftovers in settings not named here, such as the
  // active pane.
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
  // The target has its tab selected while the expected view of a copy does not, so copy_from must
  // take over everything except this flag.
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
  wb.add_sheet("Split");
  wb.sheet(1).set_view(busy_view());
  SheetView layout;
  layout.view = ViewType::PageLayout;
  wb.sheet(2).set_view(layout);
  wb.sheet(3).set_view(split_view());

  std::string bytes = save_to_bytes(wb);
  auto back = open_workbook_from_memory(bytes);
  // The lines below index sheets up to 3, so a wrong count has to end the test here.
  ASSERT_EQ(back->sheet_count(), 4u);
  EXPECT_TRUE(back->sheet(3).view() == split_view());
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
    // The trailing space makes the search match the sheetView tag and not the sheetViews element
    // around it.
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
  // C10 is row 9 and column 2 when counted from zero.
  EXPECT_EQ(v.top_left, (CellPos{9, 2}));
  EXPECT_EQ(v.tab_color.kind, ColorKind::Theme);
  EXPECT_TRUE(v.frozen);
  EXPECT_EQ(v.frozen_rows, 4);
  EXPECT_EQ(v.frozen_columns, 0);
  EXPECT_EQ(v.pane_cell, (CellPos{4, 0}));
}

TEST(EngineSheetTraits, TabIdsAreUniqueAndNewSheetsTakeOneAboveAll) {
  Workbook wb;
  Worksheet& second = wb.add_sheet("Second");
  EXPECT_EQ(wb.sheet(0).tab_id(), 1);
  EXPECT_EQ(second.tab_id(), 2);
  second.set_tab_id(40);
  // The new id is one above the highest in use, 40 + 1, not the number of sheets.
  EXPECT_EQ(wb.add_sheet("Third").tab_id(), 41);
  // An id held by another sheet and an id below 1 are both refused, and the sheet keeps its old
  // one.
  EXPECT_THROW(wb.sheet(0).set_tab_id(40), EngineError);
  EXPECT_THROW(wb.sheet(0).set_tab_id(0), EngineError);
  EXPECT_EQ(wb.sheet(0).tab_id(), 1);
  EXPECT_EQ(wb.copy_sheet(1).tab_id(), 42);
  // One above INT32_MAX would overflow. The other sheets hold 1, 41 and 42, so 2, which this sheet
  // gave up earlier, is the lowest free id.
  second.set_tab_id(INT32_MAX);
  EXPECT_EQ(wb.add_sheet("Fifth").tab_id(), 2);  // every number was given: the first free one
}

TEST(EngineSheetTraits, UniqueIdsAreGuidsInBracesAndCapitals) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  ws.set_unique_id("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  EXPECT_EQ(ws.unique_id(), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  // In turn: a digit short, a brace opened but not closed, a plus sign for a hyphen, and a letter
  // that is no hex digit.
  for (const char* bad : {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f", "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
                          "0f1e2d3c+4b5a-6978-8796-a5b4c3d2e1f0", "0g1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"}) {
    EXPECT_THROW(ws.set_unique_id(bad), EngineError) << bad;
    EXPECT_EQ(ws.unique_id(), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  }
  // An empty text is no error; it removes the id.
  ws.set_unique_id("");
  EXPECT_EQ(ws.unique_id(), "");
}

TEST(EngineSheetTraits, XlsxKeepsThemAndACopyTakesNoIdentity) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Worksheet& plain = wb.add_sheet("Plain");
  // Ids out of sheet order and with gaps show that the file carries the ids themselves and not
  // sheet positions.
  plain.set_tab_id(9);
  ws.set_tab_id(3);
  ws.set_code_name("Main");
  ws.set_unique_id("{00000000-1111-2222-3333-444444444444}");
  ws.set_transition_evaluation(true);
  ws.set_transition_entry(true);
  ws.set_standard_row_height(15);
  ws.set_standard_height_matched(false);
  ws.set_rows_hidden_by_default(true);
  Worksheet& copy = wb.copy_sheet(0);
  EXPECT_EQ(copy.code_name(), "");
  EXPECT_EQ(copy.unique_id(), "");
  // Settings of behaviour go with the copy; only what identifies the sheet stays behind.
  EXPECT_TRUE(copy.transition_entry() && copy.rows_hidden_by_default() && !copy.standard_height_matched());

  auto back = open_workbook_from_memory(save_to_bytes(wb));
  const Worksheet& a = back->sheet(0);
  EXPECT_EQ(a.tab_id(), 3);
  EXPECT_EQ(back->sheet(1).tab_id(), 9);
  EXPECT_EQ(back->sheet(2).tab_id(), copy.tab_id());
  EXPECT_EQ(a.code_name(), "Main");
  EXPECT_EQ(a.unique_id(), "{00000000-1111-2222-3333-444444444444}");
  EXPECT_TRUE(a.transition_evaluation() && a.transition_entry() && a.rows_hidden_by_default());
  EXPECT_FALSE(a.standard_height_matched());
  // The plain sheet must come back with defaults, so nothing of its neighbour leaks into it.
  const Worksheet& b = back->sheet(1);
  EXPECT_TRUE(b.code_name().empty() && b.unique_id().empty() && b.standard_height_matched());
  EXPECT_FALSE(b.transition_evaluation() || b.transition_entry() || b.rows_hidden_by_default());
}

TEST(EngineSheetTraits, XlsxSheetIdsGivenTwiceOrNotAtAllLeaveUniqueOnes) {
  Workbook wb;
  wb.add_sheet("Second");
  wb.add_sheet("Third");
  std::string bytes = engine_test::edit_part(save_to_bytes(wb), "xl/workbook.xml", [](std::string s) {
    // The sheets now read 2, 2 and x: one id given twice and one that is no number.
    s = engine_test::replace(s, "sheetId=\"1\"", "sheetId=\"2\"");
    return engine_test::replace(s, "sheetId=\"3\"", "sheetId=\"x\"");
  });
  auto back = open_workbook_from_memory(bytes);
  std::set<int32_t> ids;
  for (size_t i = 0; i < back->sheet_count(); ++i)
    ids.insert(back->sheet(i).tab_id());
  EXPECT_EQ(ids.size(), 3u);
  // The first sheet to claim an id keeps it; the later ones are given others.
  EXPECT_EQ(back->sheet(0).tab_id(), 2);
}

}  // namespace
