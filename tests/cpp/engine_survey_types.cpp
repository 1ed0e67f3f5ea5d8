// The declaration's entries with their types (engine/xlsx/attribute_survey.h): the syntax of an
// entry, which values each type takes, the values read as their defaults and those written as the
// type writes them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/xlsx/attribute_survey.h"

using engine::files::xlsx::SurveyedElement;
using engine::files::xlsx::SurveyEntry;

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Entries are separated by spaces, each a name with an optional ":type" and an optional
// "=default". "cell" has a type but no default and "note" has neither, so the tests below meet
// each combination they need. Their expected lists depend on these entries and on their order.
const SurveyedElement kView{"view", "zoom:uint=100 flag:bool=0 mode:(normal|pageLayout|pageBreakPreview)=normal cell:ref note", ""};

}  // namespace

TEST(EngineSurveyTypes, AnEntryIsANameWithATypeAndADefault) {
  std::vector<std::string> read;
  engine::files::xlsx::survey_each("a a=1 b:bool c:uint=100 d:(x|y)=y e=f:g", [&](const SurveyEntry& e) {
    // Joined with bars so that a missing part stays visible: "a||" has neither type nor default,
    // "a||1" has a default only. The choice type has a bar of its own, hence "d|(x|y)|y".
    read.push_back(std::string(e.name) + "|" + std::string(e.type) + "|" + std::string(e.fallback));
  });
  // A colon after the '=' is the default's: the untyped "e" keeps "f:g".
  EXPECT_EQ(read, (std::vector<std::string>{"a||", "a||1", "b|bool|", "c|uint|100", "d|(x|y)|y", "e||f:g"}));
  std::string_view fallback;
  EXPECT_TRUE(engine::files::xlsx::survey_lists(kView.kept, "zoom", &fallback));
  EXPECT_EQ(fallback, "100");
  // "uint" stands in the list only as the type of "zoom", so a search for the bare word would
  // wrongly find it.
  EXPECT_FALSE(engine::files::xlsx::survey_lists(kView.kept, "uint"));
}

TEST(EngineSurveyTypes, EachTypeTakesItsValues) {
  struct Case {
    const char* type;
    std::vector<const char*> taken, refused;
  };
  // The numbers sit on the edges of their ranges: 2147483647 is the last 32-bit signed value and
  // 4294967295 the last unsigned one, with the next value refused. Spaces around a bool, an int or
  // a sqref are accepted, while one inside base64 is not. The empty type takes anything, so its
  // refused list is empty.
  const Case cases[] = {
    {"bool", {"0", "1", "true", "false", " 1 "}, {"", "yes", "2", "True"}},
    {"int", {"-5", "+7", "2147483647", "-2147483648", " 3 "}, {"2147483648", "7.5", "x", "", "++1", "1e3"}},
    {"uint", {"0", "4294967295", "+2"}, {"-1", "4294967296", "0x10", ""}},
    {"double", {"0.5", "-1e3", "+2", "7"}, {"NaN", "inf", "1e400", "0x10", "1,5", ""}},
    {"ref", {"B3", "$A$1", "A1:XFD1048576", "b3"}, {"3B", "A1:", "ABCD1", "A1 B2", ""}},
    {"sqref", {"A1", "A1:B2 C3", " A1 "}, {"A1,B2", "x", ""}},
    {"hex", {"CC4B", "ff00"}, {"CC4G", ""}},
    {"base64", {"c2FsdA==", "a+/Z"}, {"c2F sdA", ""}},
    {"(normal|pageLayout|pageBreakPreview)", {"normal", "pageLayout", "pageBreakPreview"}, {"Normal", "page", ""}},
    {"", {"", "anything at all"}, {}},
  };
  for (const Case& c : cases) {
    for (const char* v : c.taken) EXPECT_TRUE(engine::files::xlsx::survey_typed(c.type, v)) << c.type << " \"" << v << "\"";
    for (const char* v : c.refused) EXPECT_FALSE(engine::files::xlsx::survey_typed(c.type, v)) << c.type << " \"" << v << "\"";
  }
  EXPECT_EQ(engine::files::xlsx::survey_expected("(normal|pageLayout)"), "one of normal, pageLayout");
}

TEST(EngineSurveyTypes, ABooleanAndANumberAreTheirDefaultInEitherForm) {
  using engine::files::xlsx::survey_default;
  EXPECT_TRUE(survey_default("true", "1"));
  EXPECT_TRUE(survey_default("0", "false"));
  EXPECT_TRUE(survey_default("100.0", "100"));
  EXPECT_TRUE(survey_default("1e2", "100"));
  EXPECT_FALSE(survey_default("101", "100"));
  // An empty default matches no text put in its place, so "x" is not taken for a default.
  EXPECT_FALSE(survey_default("x", ""));
}

TEST(EngineSurveyTypes, AValueNotOfItsTypeIsNamedAndReadAsTheDefault) {
  Attributes attrs = {{"zoom", "big"}, {"flag", "yes"}, {"mode", "pageLayout"}, {"cell", "A1:"}, {"note", "12 x"}, {"other", "x"}};
  std::vector<std::string> named;
  // Called for each value refused by its type, with the value as it was before the default
  // replaced it; attrs itself is changed in place.
  engine::files::xlsx::survey_types(kView, attrs, [&](std::string_view name, std::string_view value, const std::string& expected, std::string_view fallback) {
    named.push_back(std::string(name) + "=" + std::string(value) + ": " + expected + ", " + std::string(fallback));
  });
  EXPECT_EQ(named, (std::vector<std::string>{"zoom=big: a whole number from 0 to 4294967295, 100",
                                             "flag=yes: a boolean (0, 1, true or false), 0", "cell=A1:: a cell or an area, "}));
  // The reference without a default is read as absent; a text and an undeclared attribute stay.
  EXPECT_EQ(attrs, (Attributes{{"zoom", "100"}, {"flag", "0"}, {"mode", "pageLayout"}, {"note", "12 x"}, {"other", "x"}}));
}

TEST(EngineSurveyTypes, AnElementReadWholeIsWrittenAsItsTypes) {
  // Given out of the declared order, to show that the result follows the declaration: zoom comes
  // before flag. "+0150" becomes "150" and "true" becomes "1", while the untyped note keeps its
  // spaces. "wide" is none of the choices of mode, so mode is left out, as is the undeclared
  // "other".
  const Attributes attrs = {{"flag", "true"}, {"zoom", "+0150"}, {"mode", "wide"}, {"note", " as read "}, {"other", "x"}};
  EXPECT_EQ(engine::files::xlsx::declared_attributes(kView, attrs),
            (Attributes{{"zoom", "150"}, {"flag", "1"}, {"note", " as read "}}));
}
