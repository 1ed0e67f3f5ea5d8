// Formula texts as written: references over spans of sheets, calculated and followed through the
// edits of sheets, areas whose ends both name their sheet, and the texts' spaces, kept through edits
// and files.
#include <gtest/gtest.h>

#include <string>

#include "engine/files.h"
#include "engine/workbook.h"
#include "engine_packages.h"

using namespace engine;

namespace {

// Sheet1, Sheet2, Sheet3, "My 1", "My 3" (in that order) with A1 = 1, 2, 4, 8, 16, B2 = 10 times
// that, and the text "x" in A2 of Sheet2; formulas go on a sheet "Out" at the end.
std::unique_ptr<Workbook> spans_book() {
  auto wb = std::make_unique<Workbook>();
  const char* const names[] = {"Sheet1", "Sheet2", "Sheet3", "My 1", "My 3"};
  double v = 1;
  for (size_t i = 0; i < 5; ++i, v *= 2) {
    Worksheet& ws = i == 0 ? wb->sheet(0) : wb->add_sheet(names[i]);
    ws.set_value(0, 0, CellValue::number(v));
    ws.set_value(1, 1, CellValue::number(10 * v));
  }
  wb->sheet(1).set_value(1, 0, CellValue::string("x"));
  wb->add_sheet("Out");
  return wb;
}

}  // namespace

// A reference over a span of sheets reads its area on every sheet from the one end to the other,
// in the functions that take references (as Excel, LibreOffice and Gnumeric give them); where one
// value is taken it is #VALUE!. Its text reads back as written: quoted whole where a name needs it,
// as the format writes it, or each name alone, as other programs write it.
TEST(EngineFormulaTexts, SpansOfSheetsAreCalculatedInFunctionsThatTakeReferences) {
  auto wb = spans_book();
  Worksheet& out = wb->sheet(5);
  const struct {
    const char* formula;
    CellValue value;
  } cases[] = {
    {"=SUM(Sheet1:Sheet3!A1)", CellValue::number(7)},
    {"=SUM(Sheet3:Sheet1!A1)", CellValue::number(7)},
    {"=SUM(Sheet1:Sheet3!A1:B2)", CellValue::number(77)},
    {"=SUM('Sheet2:My 3'!A1)", CellValue::number(30)},
    {"=SUM('My 1:My 3'!A1:B2)", CellValue::number(264)},
    {"=SUM(Sheet2:'My 3'!A1)", CellValue::number(30)},
    {"=SUM('My 1':'My 3'!A1:B2)", CellValue::number(264)},
    {"=COUNT(Sheet1:Sheet3!A1:A2)", CellValue::number(3)},
    {"=COUNTA(Sheet1:Sheet3!A1:A2)", CellValue::number(4)},
    {"=AVERAGE(Sheet1:Sheet3!A1)", CellValue::number(7.0 / 3)},
    {"=MAX(Sheet1:Sheet3!B2)", CellValue::number(40)},
    {"=MIN(Sheet2:Sheet3!B2)", CellValue::number(20)},
    {"=PRODUCT(Sheet1:Sheet3!A1)", CellValue::number(8)},
    {"=SUM(Sheet1:Sheet3!A:A)", CellValue::number(7)},
    {"=SUM(Sheet1:Sheet3!1:1)", CellValue::number(7)},
    {"=SUM(Sheet1:Sheet3!A1,Sheet1!B2)", CellValue::number(17)},
    {"=Sheet1:Sheet3!A1", CellValue::error(ErrorValue::Value)},
    {"=Sheet1:Sheet3!A1+1", CellValue::error(ErrorValue::Value)},
    {"=SUM(Sheet1:Sheet3!#REF!)", CellValue::error(ErrorValue::Ref)},
  };
  for (int32_t r = 0; r < int32_t(std::size(cases)); ++r) {
    out.set_formula(r, 0, cases[r].formula);
    EXPECT_EQ(out.formula(r, 0), cases[r].formula);
  }
  for (int32_t r = 0; r < int32_t(std::size(cases)); ++r) EXPECT_EQ(out.value(r, 0), cases[r].value) << cases[r].formula;
  wb->sheet(1).set_value(0, 0, CellValue::number(100));  // a change on a sheet inside the span
  EXPECT_EQ(out.value(0, 0), CellValue::number(105));

  out.set_formula(20, 0, "=SUM('Sheet2':'My 3'!A1)");
  EXPECT_EQ(out.formula(20, 0), "=SUM(Sheet2:'My 3'!A1)");
  const char* const refused[] = {"=SUM(Sheet1:Nope!A1)", "=SUM(Sheet1:Sheet3!Rate)", "=SUM('Sheet1:Nope'!A1)"};
  for (const char* f : refused) EXPECT_THROW(out.set_formula(21, 0, f), EngineError) << f;
}

// An area between two cells that each name the same sheet ("Sheet2!A1:Sheet2!B2") is that sheet's
// area, written and saved as the format writes one; ends on two sheets are refused, and so is a second
// end after a span of sheets or a removed sheet, which names only one of them.
TEST(EngineFormulaTexts, AnAreaBetweenTwoCellsOfOneSheetIsTheSheetsArea) {
  auto wb = spans_book();
  Worksheet& out = wb->sheet(5);
  const struct {
    const char* formula;
    Syntax syntax;
    const char* written;
    CellValue value;
  } cases[] = {
    {"=SUM(Sheet2!A1:Sheet2!B2)", Syntax::A1, "=SUM(Sheet2!A1:B2)", CellValue::number(22)},
    {"=SUM(sheet2!B2:Sheet2!$A$1)", Syntax::A1, "=SUM(Sheet2!$A$1:B2)", CellValue::number(22)},
    {"=SUM('My 1'!A1:'My 1'!B2)", Syntax::A1, "=SUM('My 1'!A1:B2)", CellValue::number(88)},
    {"=SUM('My 1'!A:'My 1'!B)", Syntax::A1, "=SUM('My 1'!A:B)", CellValue::number(88)},
    {"=COUNTA(Sheet2!R1C1:Sheet2!R2C2)", Syntax::R1C1, "=COUNTA(Sheet2!$A$1:$B$2)", CellValue::number(3)},
  };
  for (int32_t r = 0; r < int32_t(std::size(cases)); ++r) {
    out.set_formula(r, 0, cases[r].formula, cases[r].syntax);
    EXPECT_EQ(out.formula(r, 0), cases[r].written);
    EXPECT_EQ(out.value(r, 0), cases[r].value) << cases[r].formula;
  }
  const auto parts = engine_test::saved_parts(*wb);
  EXPECT_NE(parts.at("xl/worksheets/sheet6.xml").find("<f>SUM(Sheet2!A1:B2)</f>"), std::string::npos);
  engine_test::MemorySink sink;
  save_workbook(*wb, sink);
  auto again = open_workbook_from_memory(sink.bytes);
  EXPECT_EQ(again->find_sheet("Out")->formula(0, 0), "=SUM(Sheet2!A1:B2)");
  EXPECT_EQ(again->find_sheet("Out")->value(0, 0), CellValue::number(22));
  const char* const refused[] = {"=SUM(Sheet2!A1:Sheet3!B2)", "=SUM(Sheet2!A1:Nope!B2)", "=SUM(Sheet2!A1:Sheet2!)",
                                 "=SUM(Sheet1:Sheet3!A1:Sheet1!B2)", "=SUM(#REF!A1:Out!B2)"};
  for (const char* f : refused) EXPECT_THROW(out.set_formula(10, 0, f), EngineError) << f;
  EXPECT_THROW(out.set_formula(10, 0, "=SUM(Sheet1:Sheet3!R1C1:Sheet1!R2C2)", Syntax::R1C1), EngineError);
}

// A span follows the edits of its sheets: a sheet removed from its middle leaves it as it is, an end
// removed gives its place to the next sheet inward (the whole span gone is #REF!), a renamed end is
// written by its new name, a sheet moved into it is read; rows inserted on one of its sheets leave
// it as it is. Through a file the span reads back the same.
TEST(EngineFormulaTexts, SpansOfSheetsFollowTheEditsOfSheets) {
  auto wb = spans_book();
  Worksheet& out = wb->sheet(5);
  out.set_formula(0, 0, "=SUM('Sheet1:My 3'!A1)");
  out.set_formula(1, 0, "=SUM(Sheet2:Sheet3!A1)");
  EXPECT_EQ(out.value(0, 0), CellValue::number(31));

  wb->sheet(0).insert_rows(0, 2);  // Sheet1's lines move alone
  EXPECT_EQ(out.formula(0, 0), "=SUM('Sheet1:My 3'!A1)");
  wb->sheet(0).delete_rows(0, 2);

  wb->remove_sheet(3);  // "My 1", from the middle
  EXPECT_EQ(out.formula(0, 0), "=SUM('Sheet1:My 3'!A1)");
  EXPECT_EQ(out.value(0, 0), CellValue::number(23));
  wb->remove_sheet(3);  // "My 3", an end
  EXPECT_EQ(out.formula(0, 0), "=SUM(Sheet1:Sheet3!A1)");
  EXPECT_EQ(out.value(0, 0), CellValue::number(7));
  wb->remove_sheet(0);  // Sheet1, the other end
  EXPECT_EQ(out.formula(0, 0), "=SUM(Sheet2:Sheet3!A1)");
  wb->sheet(1).set_name("Last one");  // Sheet3, an end
  EXPECT_EQ(out.formula(0, 0), "=SUM('Sheet2:Last one'!A1)");
  EXPECT_EQ(out.formula(1, 0), "=SUM('Sheet2:Last one'!A1)");

  Worksheet& added = wb->add_sheet("Added");
  added.set_value(0, 0, CellValue::number(1000));
  wb->move_sheet(added.index(), 1);  // between the ends
  EXPECT_EQ(out.value(0, 0), CellValue::number(1006));

  engine_test::MemorySink sink;
  save_workbook(*wb, sink);
  auto again = open_workbook_from_memory(sink.bytes);
  Worksheet& read = *again->find_sheet("Out");
  EXPECT_EQ(read.formula(0, 0), "=SUM('Sheet2:Last one'!A1)");
  again->calculate();
  EXPECT_EQ(read.value(0, 0), CellValue::number(1006));

  wb->remove_sheet(wb->find_sheet("Last one")->index());
  EXPECT_EQ(out.formula(0, 0), "=SUM(Sheet2:Added!A1)");
  wb->remove_sheet(wb->find_sheet("Added")->index());
  EXPECT_EQ(out.formula(0, 0), "=SUM(Sheet2!A1)");  // the ends met
  wb->remove_sheet(0);
  EXPECT_EQ(out.formula(0, 0), "=SUM(#REF!A1)");
  EXPECT_EQ(out.value(0, 0), CellValue::error(ErrorValue::Ref));
}

// A formula's spaces (and line ends and tabs) are kept where they are written: around operators and
// operands, after '(' and before ')', around ',' and in an empty call; the space between two
// references is their intersection, however long. The value is that of the text without them.
TEST(EngineFormulaTexts, SpacesAreKeptAsWritten) {
  auto wb = spans_book();
  Worksheet& out = wb->sheet(5);
  for (int32_t r = 0; r < 4; ++r) out.set_value(r, 0, CellValue::number(r + 1));
  out.set_value(0, 1, CellValue::string("0.0"));
  const struct {
    const char* spaced;
    const char* plain;
  } cases[] = {
    {"=TEXT(A1, B1)", "=TEXT(A1,B1)"},
    {"= A1 + A2 ", "=A1+A2"},
    {"=SUM( A1:A3 )", "=SUM(A1:A3)"},
    {"=IF(A1>0 , \"x\" ,  \"y\")", "=IF(A1>0,\"x\",\"y\")"},
    {"=SUM(A1:A3 A2:A4)", "=SUM(A1:A3 A2:A4)"},
    {"=SUM(A1:A3   A2:A4)", "=SUM(A1:A3 A2:A4)"},
    {"=SUM((A1:A2 , A3:A4))", "=SUM((A1:A2,A3:A4))"},
    {"=PI( )", "=PI()"},
    {"=-  A1 %", "=-A1%"},
    {"=IF(A1,, 2)", "=IF(A1,,2)"},
    {"=IF(A1, )", "=IF(A1,)"},
    {"=SUM(A1,\n\tA2)", "=SUM(A1,A2)"},
    {"=( A1 )*2", "=(A1)*2"},
    {"=SUM(Sheet1:Sheet3!A1 , 1)", "=SUM(Sheet1:Sheet3!A1,1)"},
    {"={1,2} * 2", "={1,2}*2"},
  };
  for (int32_t r = 0; r < int32_t(std::size(cases)); ++r) {
    out.set_formula(r, 3, cases[r].spaced);
    out.set_formula(r, 4, cases[r].plain);
  }
  for (int32_t r = 0; r < int32_t(std::size(cases)); ++r) {
    EXPECT_EQ(out.formula(r, 3), cases[r].spaced);
    EXPECT_EQ(out.formula(r, 4), cases[r].plain);
    EXPECT_EQ(out.value(r, 3), out.value(r, 4)) << cases[r].spaced;
  }
}

// Spaces follow the edits that rewrite a formula's references (rows and columns inserted and
// deleted, a sheet renamed or removed, a copy moved elsewhere) and go through a file; a column of
// formulas alike but for their spaces keeps each one's.
TEST(EngineFormulaTexts, SpacesFollowEditsAndFiles) {
  auto wb = spans_book();
  Worksheet& out = wb->sheet(5);
  out.set_formula(0, 3, "=TEXT(C10, B10)");
  out.set_formula(1, 3, "=SUM( Sheet2!A1 , C10 )");
  out.set_formula(2, 3, "=C1 + 1");
  out.set_formula(3, 3, "=C2+1");
  out.set_formula(4, 3, "=C3  +  1");
  out.insert_rows(0, 1);
  out.delete_columns(0, 1);
  EXPECT_EQ(out.formula(1, 2), "=TEXT(B11, A11)");
  EXPECT_EQ(out.formula(2, 2), "=SUM( Sheet2!A1 , B11 )");
  EXPECT_EQ(out.formula(3, 2), "=B2 + 1");
  EXPECT_EQ(out.formula(4, 2), "=B3+1");
  EXPECT_EQ(out.formula(5, 2), "=B4  +  1");
  wb->sheet(1).set_name("My two");
  EXPECT_EQ(out.formula(2, 2), "=SUM( 'My two'!A1 , B11 )");
  out.paste(out, Area::cell(1, 2), {20, 4});
  EXPECT_EQ(out.formula(20, 4), "=TEXT(D30, C30)");

  engine_test::MemorySink sink;
  save_workbook(*wb, sink);
  auto again = open_workbook_from_memory(sink.bytes);
  Worksheet& read = *again->find_sheet("Out");
  for (int32_t r : {1, 2, 3, 4, 5}) EXPECT_EQ(read.formula(r, 2), out.formula(r, 2));
  EXPECT_EQ(read.formula(20, 4), "=TEXT(D30, C30)");

  wb->remove_sheet(1);
  EXPECT_EQ(out.formula(2, 2), "=SUM( #REF!A1 , B11 )");
}

// A formula whose references are all gone (a column deleted, then the sheet removed) is saved as a
// formula and reads back as one, with the error it gives.
TEST(EngineFormulaTexts, AFormulaOfDeletedReferencesIsSavedAsAFormula) {
  auto wb = spans_book();
  Worksheet& out = wb->sheet(5);
  out.set_formula(0, 0, "=SUM(Sheet2!B2)");
  out.set_formula(1, 0, "=SUM(Sheet2!B:B, Sheet2!B2)");
  wb->sheet(1).delete_columns(1, 1);
  wb->remove_sheet(1);
  EXPECT_EQ(out.formula(0, 0), "=SUM(#REF!#REF!)");
  EXPECT_EQ(out.formula(1, 0), "=SUM(#REF!#REF!, #REF!#REF!)");
  engine_test::MemorySink sink;
  save_workbook(*wb, sink);
  auto again = open_workbook_from_memory(sink.bytes);
  Worksheet& read = *again->find_sheet("Out");
  for (int32_t r : {0, 1}) {
    EXPECT_EQ(read.formula(r, 0), out.formula(r, 0));
    EXPECT_EQ(read.value(r, 0), CellValue::error(ErrorValue::Ref));
  }
}
