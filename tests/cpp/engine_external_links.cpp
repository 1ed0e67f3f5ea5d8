// Links to other workbooks: formulas that read the values a link keeps, how they read back as
// text, and how they follow the workbook's changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/workbook.h"

using namespace engine;

namespace {

// A workbook whose first link is "prices.xlsx" with sheets "Prices" (B2 = 10, B3 = 32, C2 = "kg")
// and "Other sheet" (A1 = "hi"), and a name "Rate" of it for Prices!$B$3.
struct Linked {
  Workbook wb;
  Linked() {
    wb.add_external_link("prices.xlsx", {"Prices", "Other sheet"});
    ExternalLink& link = wb.external_link(0);
    link.sheets[0].cells[{1, 1}] = CellValue::number(10);
    link.sheets[0].cells[{2, 1}] = CellValue::number(32);
    link.sheets[0].cells[{1, 2}] = CellValue::string("kg");
    link.sheets[1].cells[{0, 0}] = CellValue::string("hi");
    wb.add_external_name(0, "Rate", "=Prices!$B$3");
  }
  Worksheet& sheet() { return wb.sheet(0); }
};

TEST(EngineExternalLinks, FormulasReadTheKeptValues) {
  struct Case {
    const char* formula;
    const char* text;  // as read back
    CellValue value;
  };
  const Case cases[] = {
    {"=[1]Prices!B2*2", "=[1]Prices!B2*2", CellValue::number(20)},
    {"=SUM([1]Prices!B2:B3)", "=SUM([1]Prices!B2:B3)", CellValue::number(42)},
    {"=SUM([1]prices!$B:$B)", "=SUM([1]Prices!$B:$B)", CellValue::number(42)},
    {"='[1]Other sheet'!A1&\"!\"", "='[1]Other sheet'!A1&\"!\"", CellValue::string("hi!")},
    {"=[1]!Rate+1", "=[1]!Rate+1", CellValue::number(33)},
    {"=VLOOKUP(10,[1]Prices!B2:C3,2,FALSE)", "=VLOOKUP(10,[1]Prices!B2:C3,2,FALSE)", CellValue::string("kg")},
    {"=[1]Prices!D9", "=[1]Prices!D9", CellValue::error(ErrorValue::Ref)},
    {"=[1]!Missing", "=[1]!Missing", CellValue::error(ErrorValue::Ref)},
    {"=COUNTA([1]Prices!A1:Z99)", "=COUNTA([1]Prices!A1:Z99)", CellValue::number(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Linked l;
    l.sheet().set_formula(4, 0, c.formula);
    EXPECT_EQ(l.sheet().formula(4, 0), c.text);
    EXPECT_EQ(l.sheet().value(4, 0), c.value);
  }
  Linked l;
  l.sheet().set_formula(0, 0, "=[1]Prices!B2", Syntax::A1);
  EXPECT_EQ(l.sheet().formula(0, 0, Syntax::R1C1), "=[1]Prices!R[1]C[1]");
  l.sheet().set_formula(0, 1, "='[1]Other sheet'!R1C1", Syntax::R1C1);
  EXPECT_EQ(l.sheet().formula(0, 1), "='[1]Other sheet'!$A$1");
}

TEST(EngineExternalLinks, RefusesWhatNoLinkHas) {
  for (const char* f : {"=[2]Prices!A1", "=[1]Nowhere!A1", "=[0]Prices!A1", "=[x]Prices!A1", "=[1Prices!A1",
                        "=[1]!A1", "='[1'!A1", "=[99999999999999999999]Prices!A1"}) {
    SCOPED_TRACE(f);
    Linked l;
    EXPECT_THROW(l.sheet().set_formula(0, 0, f), EngineError);
  }
}

TEST(EngineExternalLinks, FollowTheWorkbooksChanges) {
  Linked l;
  Worksheet& s = l.sheet();
  Worksheet& prices = l.wb.add_sheet("Prices");
  prices.set_value(1, 1, CellValue::number(7));
  s.set_formula(0, 0, "=[1]Prices!B2+Prices!B2");
  // Rows inserted here move the local reference's cells only.
  prices.insert_rows(0, 2);
  EXPECT_EQ(s.formula(0, 0), "=[1]Prices!B2+Prices!B4");
  s.insert_rows(0, 1);
  EXPECT_EQ(s.formula(1, 0), "=[1]Prices!B2+Prices!B4");
  EXPECT_EQ(s.value(1, 0), CellValue::number(17));
  // Removing the local sheet leaves the link's reference.
  l.wb.remove_sheet(1);
  EXPECT_EQ(s.formula(1, 0), "=[1]Prices!B2+#REF!B4");
  // A second link is [2] until the first goes; then the first's references are #REF!.
  l.wb.add_external_link("other.xlsx", {"Data"});
  l.wb.external_link(1).sheets[0].cells[{0, 0}] = CellValue::number(5);
  s.set_formula(2, 0, "=[2]Data!A1*[1]!Rate");
  EXPECT_EQ(s.value(2, 0), CellValue::number(160));
  l.wb.remove_external_link(0);
  EXPECT_EQ(s.formula(1, 0), "=#REF!B2+#REF!B4");
  EXPECT_EQ(s.formula(2, 0), "=[1]Data!A1*#REF!");
  EXPECT_EQ(s.value(2, 0), CellValue::error(ErrorValue::Ref));
  s.set_formula(3, 0, "=[1]Data!A1");
  EXPECT_EQ(s.value(3, 0), CellValue::number(5));
}

TEST(EngineExternalLinks, RemovedAsLocalReadTheSheetOfTheName) {
  Linked l;
  l.wb.add_sheet("Prices").set_value(1, 1, CellValue::number(3));
  l.sheet().set_formula(0, 0, "=[1]Prices!B2+'[1]Other sheet'!A1");
  l.wb.add_name("Total", "=[1]Prices!$B$2");
  EXPECT_TRUE(l.wb.external_link_referred(0));
  l.wb.remove_external_link(0, true);
  EXPECT_EQ(l.sheet().formula(0, 0), "=Prices!B2+#REF!A1");
  EXPECT_EQ(l.wb.refers_to(0), "=Prices!$B$2");
  EXPECT_EQ(l.wb.external_link_count(), 0u);
}

TEST(EngineExternalLinks, ReferredAndVisible) {
  Linked l;
  EXPECT_FALSE(l.wb.external_link_referred(0));
  size_t name = l.wb.add_name("Hidden", "=[1]!Rate");
  l.wb.set_name_visible(name, false);
  EXPECT_TRUE(l.wb.external_link_referred(0));
  EXPECT_FALSE(l.wb.external_link_referred(0, true));
  l.sheet().set_formula(0, 0, "=SUM([1]Prices!A1:A2)");
  EXPECT_TRUE(l.wb.external_link_referred(0, true));
  EXPECT_THROW(l.wb.add_external_link("", {}), EngineError);
  EXPECT_THROW(l.wb.add_external_link("x.xlsx", {"A", "a"}), EngineError);
  EXPECT_THROW(l.wb.add_external_link("x.xlsx", {""}), EngineError);
  // Another workbook's sheets are named as it names them, quoted in formulas.
  EXPECT_EQ(l.wb.add_external_link("x.xlsx", {"[Q1 data", "a:b"}), 1u);
  l.sheet().set_formula(0, 1, "='[2][Q1 data'!A1+'[2]a:b'!B2");
  EXPECT_EQ(l.sheet().formula(0, 1), "='[2][Q1 data'!A1+'[2]a:b'!B2");
  l.wb.add_external_name(1, "Start", "='[Q1 data'!$A$1");  // in the linked workbook's own words
  EXPECT_NE(l.wb.external_link(1).names.back().parsed, nullptr);
}

}  // namespace
