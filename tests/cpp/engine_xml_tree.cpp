// The tree the check of a part builds in the same pass (PartCheck with a TreeBuilder, as
// PartReader::read_checked reads the workbook-level parts): each form XML allows reads as the
// readers take it, and what the check refuses builds nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/errors.h"
#include "engine/xlsx/reader.h"
#include "support/xml_tree.h"

namespace {

using engine::files::xlsx::XmlNode;

XmlNode tree(const std::string& text) { return engine::files::xlsx::parse_xml({text.begin(), text.end()}); }

std::string attributes_of(const XmlNode& n) {
  std::string out;
  for (const auto& [name, value] : n.attrs) out += name + "=" + value + ";";
  return out;
}

TEST(EngineXmlTree, EachFormReadsAsTheReadersTakeIt) {
  const char* const kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
  struct Case {
    const char* name;
    std::string xml;
    std::string attributes, text;  // of the root
  } cases[] = {
    {"an ampersand by its entity", "<r a='x &amp; y'/>", "a=x & y;", ""},
    {"an ampersand by its number", "<r a='x &#38;&#x26; y'/>", "a=x && y;", ""},
    {"the other entities", "<r a='&lt;&gt;&quot;&apos;'>&lt;&amp;&gt;</r>", "a=<>\"';", "<&>"},
    {"white space written in a value", "<r a='x\ty\r\nz'/>", "a=x y z;", ""},
    {"white space referenced in a value", "<r a='x&#9;y&#10;z&#13;'/>", "a=x\ty\nz\r;", ""},
    {"attributes by their local names", "<r xmlns:p='urn:p' p:a='1' b='2'/>", "a=1;b=2;", ""},
    {"declarations are no attributes", "<r xmlns='urn:a' xmlns:q='urn:&amp;' a='1'/>", "a=1;", ""},
    {"a Strict relationship type by its Transitional name",
     "<r Type='http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet'/>",
     std::string("Type=") + kRelationships + ";", ""},
    {"text, CDATA and references joined", "<r>a<![CDATA[<b>&amp;]]>&#x41;<!-- c --><?p q?>d</r>", "", "a<b>&amp;Ad"},
    {"line ends in text", "<r>a\r\nb\rc&#13;</r>", "", "a\nb\nc\r"},
  };
  for (const Case& c : cases) {
    const XmlNode root = tree(c.xml);
    EXPECT_EQ(root.name, "r") << c.name;
    EXPECT_EQ(attributes_of(root), c.attributes) << c.name;
    EXPECT_EQ(root.text, c.text) << c.name;
  }
}

TEST(EngineXmlTree, ElementsNestByTheirLocalNames) {
  const XmlNode root = tree(
    "<?xml version='1.0'?>\n<p:r xmlns:p='urn:p'><p:a n='1'><b/>x</p:a>y<a n='2'/><c><d><e>z</e></d></c></p:r>");
  EXPECT_EQ(root.name, "r");
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.text, "y");
  EXPECT_EQ(root.children[0].get("n"), "1");
  EXPECT_EQ(root.children[0].text, "x");
  EXPECT_EQ(root.children[0].children.at(0).name, "b");
  EXPECT_EQ(root.children[1].get("n"), "2");
  EXPECT_EQ(root.children[2].children.at(0).children.at(0).text, "z");
}

TEST(EngineXmlTree, WhatTheCheckRefusesIsRefusedByItsReason) {
  std::string crowded = "<r", deep;
  for (int i = 0; i < 257; ++i) crowded += " a" + std::to_string(i) + "='1'";
  crowded += "/>";
  for (int i = 0; i < 300; ++i) deep += "<a>";
  const std::pair<std::string, const char*> cases[] = {
    {"<r>", "is cut short"},
    {"<!DOCTYPE r><r/>", "holds a document type declaration"},
    {"<r a='1' a='2'/>", "is not well-formed XML"},
    {"<r>&x;</r>", "is not well-formed XML"},
    {"<r a='&#0;'/>", "is not well-formed XML"},
    {crowded, "more than 256 attributes"},
    {deep, "nests elements more than 256 levels deep"},
  };
  for (const auto& [xml, reason] : cases) {
    std::string error;
    try {
      tree(xml);
    } catch (const engine::EngineError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(reason), std::string::npos) << xml.substr(0, 40) << ": " << error;
  }
}

}  // namespace
