// Lists of areas of one sheet: a reference text read and written again, sheet names quoted,
// escaped and holding commas.
#include <gtest/gtest.h>

#include "engine/area_lists.h"
#include "engine/errors.h"
#include "engine/workbook.h"

using namespace engine;

TEST(EngineAreaLists, ReferenceTextsReadBackAsWritten) {
  Workbook wb;
  Worksheet& s = wb.sheet(0);
  s.set_name("It's, mine");
  wb.add_sheet("Other");
  const std::vector<Area> areas = {Area{0, 0, 1, 1}, Area::cell(3, 3), Area{0, 4, kMaxRow, 4}};
  // The apostrophe of the name is doubled inside the quotes, and the comma inside them does not
  // part two areas. The last area spans rows 0 to kMaxRow, written as rows 1 to 1048576.
  const std::string text = refers_to_text(s.name(), areas);
  EXPECT_EQ(text, "='It''s, mine'!$A$1:$B$2,'It''s, mine'!$D$4,'It''s, mine'!$E$1:$E$1048576");
  EXPECT_EQ(parse_sheet_areas(text, s, "address"), areas);
  // A reference without a sheet name is read on the sheet passed in; the leading "=" may be
  // missing and white space around an area is skipped.
  EXPECT_EQ(parse_sheet_areas(" \tA1:B2 , D4", s, "address"), (std::vector<Area>{areas[0], areas[1]}));

  struct Refused {
    const char* text;
    const char* message;
  };
  for (const Refused& r : {Refused{"A1,Other!B2", "lies on worksheet \"It's, mine\", not on \"Other\". (Parameter 'address')"},
                           Refused{"'It''s'!A1", "There is no worksheet named \"It's\". (Parameter 'address')"},
                           Refused{" = ", "The reference text is empty. (Parameter 'address')"},
                           Refused{"A1,,B2", "has an empty area. (Parameter 'address')"}}) {
    try {
      // Without an exception the next line records the failure, so a text that is wrongly accepted
      // cannot pass.
      parse_sheet_areas(r.text, s, "address");
      ADD_FAILURE() << r.text;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Argument) << r.text;
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
  }
}

TEST(EngineAreaLists, BoundsAndDistinctAreas) {
  std::vector<Area> areas;
  // No areas give a default Area, not an error.
  EXPECT_EQ(bounding_area(areas), Area{});
  EXPECT_EQ(add_distinct(areas, Area{1, 1, 2, 2}), 0u);
  EXPECT_EQ(add_distinct(areas, Area::cell(5, 0)), 1u);
  EXPECT_EQ(add_distinct(areas, Area{1, 1, 2, 2}), 0u);  // held already: not added again
  EXPECT_EQ(areas.size(), 2u);
  // B2:C3 and A6 together span rows 1 to 5 and columns 0 to 2.
  EXPECT_EQ(bounding_area(areas), (Area{1, 0, 5, 2}));
}
