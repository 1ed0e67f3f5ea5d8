// The scan that checks the sheets and the shared strings over their bytes (xlsx/xml_scan.h) against
// libxml2 as the screen runs it: the same verdict for each rule of the grammar, valid and faulty,
// the part fed whole, in small pieces (every boundary a piece may cut) and with the fault across the
// tokenizer's 128 KB pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/xlsx/xml_scan.h"
#include "engine_packages.h"

using engine::files::libxml2_verdict;
using engine::files::scan_verdict;

namespace {

// The tests use this size both to feed the scan and to place a fault on the boundary. It has to
// equal the tokenizer's real piece, or across_pieces would put the cut somewhere harmless.
constexpr size_t kTokenizerPiece = 128 * 1024;

// well_formed is the verdict expected of the scan; libxml2 is expected to pass when either flag is
// set. The second flag therefore matters only where the first is false. The part is a std::string
// so that it can hold a NUL byte.
struct Case {
  const char* what;
  std::string part;
  bool well_formed;
  bool libxml2_passes = false;  // a form the scan refuses that libxml2 2.9 does not look at
};

// Used to nest elements: "<a>" taken 256 times, then "</a>" as often, gives a part exactly 256
// levels deep.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The running number keeps the names distinct, so a refusal comes from the count and not from a
// repeated name. attributes(2) gives a0 and a1, each with a space before it, so the result can
// follow an element name or another such list. With 40 of them, a further a3 repeats the fourth.
std::string attributes(int n, const std::string& name = "a", const std::string& value = "1") {
  std::string out;
  for (int i = 0; i < n; ++i) out += " " + name + std::to_string(i) + "=\"" + value + "\"";
  return out;
}

// A hex escape in a literal swallows every hex digit after it, which is why one literal is split
// before its letter a. The part with a NUL passes its length, 8, because the string would
// otherwise end after three bytes.
std::vector<Case> cases() {
  // Ends in CR LF, so a part built on it also covers a line break between the declaration and what
  // follows.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  // Limits are tested in pairs on both sides of the edge. An empty element counts as a level: 255
  // open elements around one make 256 and pass, 256 around one make 257 and fail. Plain namespace
  // declarations do not count towards the 256 attributes, as the part with 600 of them shows, but
  // those with references, with bytes past ASCII or with very long values do.
  return {
    // 1. the part's shape
    {"one empty root", "<a/>", true},
    {"declaration, CR LF, text and references", decl + "<a b=\"1\" c='2'>x &amp; &#65; &#x41; &lt;&gt;&apos;&quot;</a>", true},
    {"byte order mark", "\xEF\xBB\xBF<a/>", true},
    {"misc around the root", "<!-- c --><?pi data?>\n<a><![CDATA[x<y&]]></a><!-- after --> \n<?pi?>\n", true},
    {"empty", "", false},
    {"white space only", " \n", false},
    {"root left open", "<a><b></b>", false},
    {"cut inside a tag", "<a><b", false},
    {"second root", "<a/><b/>", false},
    {"text after the root", "<a/>x", false},
    {"text before the root", "x<a/>", false},
    {"end tag past the root", "<a></a></a>", false},
    {"byte order mark inside the prolog", "<?pi?>\xEF\xBB\xBF<a/>", false},
    // 2. the XML declaration
    {"version 1.1", "<?xml version=\"1.1\"?><a/>", true},
    {"version 1. alone", "<?xml version='1.'?><a/>", true},
    {"utf8 in lower case", "<?xml version='1.0' encoding='utf8'?><a/>", true},
    {"standalone straight after UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"no\"?><a/>", true},
    {"spaces around '='", "<?xml version = \"1.0\"  standalone = 'yes' ?><a/>", true},
    {"declaration after white space", " <?xml version=\"1.0\"?><a/>", false},
    {"version 2.0", "<?xml version=\"2.0\"?><a/>", false},
    {"version 10.0", "<?xml version=\"10.0\"?><a/>", false},
    {"no version", "<?xml encoding=\"UTF-8\"?><a/>", false},
    {"declaration without pseudo-attributes", "<?xml?><a/>", false},
    {"standalone maybe", "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>", false},
    {"no space after the version", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>", false},
    {"standalone before encoding", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>", false},
    {"quotes that differ", "<?xml version=\"1.0'?><a/>", false},
    {"something else declared", "<?xml version=\"1.0\" other=\"1\"?><a/>", false},
    {"a second declaration", decl + "<?xml version=\"1.0\"?><a/>", false},
    {"a declaration in the root", "<a><?xml version=\"1.0\"?></a>", false},
    {"target XML in capitals", "<?XML version=\"1.0\"?><a/>", false},
    {"target xMl", "<a><?xMl x?></a>", false},
    {"targets that start with xml", "<?xml-stylesheet href=\"a\"?><a><?xml-foo?><?xmlfoo?></a>", true},
    // 3. names
    {"names past ASCII", "<\xC3\xA9:\xC3\xBC-1.b \xE4\xB8\xAD=\"1\" a\xC2\xB7\xCC\x80=\"2\"/>", true},
    {"a name starting with a digit", "<1a/>", false},
    {"a name starting with '-'", "<-a/>", false},
    {"a name starting with U+00B7",
     "<\xC2\xB7"
     "a/>",
     false},
    {"U+037E in a name", "<a\xCD\xBE/>", false},
    {"a name cut by a byte that is not UTF-8", "<a\xC3/>", false},
    {"a space after '<'", "< a/>", false},
    {"a name of 50,000 bytes", "<" + std::string(50000, 'n') + "/>", true},
    {"a name of 50,001 bytes", "<" + std::string(50001, 'n') + "/>", false},
    // 4. tags and attributes
    {"spaces in a tag", "<a \t b = \"1\"\r\n c\n=\n'2' />", true},
    {"prefixes not declared", "<x:a y:b=\"1\" z:b=\"2\"/>", true},
    {"namespace rules, which libxml2 leaves to what reads namespaces",
     "<a xmlns:p=\"\" xmlns:xml=\"u\" xmlns:xmlns=\"v\" xmlns:q=\"w\" xmlns:r=\"w\" q:b=\"1\" r:b=\"2\"/>", true},
    {"a declaration repeated", "<a xmlns:x=\"1\" xmlns:x=\"2\"/>", false},
    {"a default declaration repeated", "<a xmlns=\"1\" xmlns=\"2\"/>", false},
    {"an attribute repeated", "<a b=\"1\" b=\"2\"/>", false},
    {"an attribute repeated far apart", "<a" + attributes(40) + " a3=\"x\"/>", false},
    {"declarations with a reference repeated", "<a xmlns:x=\"&#49;\" xmlns:x=\"&#50;\"/>", false},
    {"attributes not spaced", "<a b=\"1\"c=\"2\"/>", false},
    {"an attribute without a value", "<a b/>", false},
    {"a value without quotes", "<a b=1/>", false},
    {"a value that does not end", "<a b=\"1/>", false},
    {"'<' in a value", "<a b=\"<\"/>", false},
    {"'>' in a value", "<a b=\">\"/>", true},
    {"a bare '&' in a value", "<a b=\"&\"/>", false},
    {"an entity in a value", "<a b=\"&foo;\"/>", false},
    {"'/' before the end", "<a / >", false},
    {"'/' inside a tag", "<a b=\"1\"/ c=\"2\">", false},
    {"end tag with a space", "<a></a >", true},
    {"end tag naming another element", "<a></b>", false},
    {"end tag with a prefix the start lacks", "<a></x:a>", false},
    {"end tag with an attribute", "<a></a b=\"1\">", false},
    {"end tag with a space before its name", "<a></ a>", false},
    {"end tag without a name", "<a></>", false},
    // 5. text, references and characters
    {"U+FFFD, U+10000 and U+10FFFF", "<a>\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF&#x10FFFF;</a>", true},
    {"C1 controls and DEL", "<a b=\"\xC2\x85\x7F\">\xC2\x85\x7F</a>", true},
    {"tab, LF and CR", "<a b=\"\t\n\r\">\t\n\r</a>", true},
    {"\"]]\" and \"> \" in text", "<a>]] >]]</a>", true},
    {"\"]]>\" in text", "<a>x]]>y</a>", false},
    {"an entity not defined", "<a>&foo;</a>", false},
    {"a reference without ';'", "<a>&amp</a>", false},
    {"a bare '&'", "<a>& b</a>", false},
    {"&#0;", "<a>&#0;</a>", false},
    {"a reference to a surrogate", "<a>&#xD800;</a>", false},
    {"a reference past U+10FFFF", "<a>&#x110000;</a>", false},
    {"a reference of many digits", "<a>&#0000000000000000000065;&#99999999999999999999;</a>", false},
    {"references of a thousand leading zeros", "<a b=\"&#" + std::string(1000, '0') + "66;\">&#" + std::string(1000, '0') + "65;</a>",
     true},
    {"a reference to U+FFFE", "<a>&#xFFFE;</a>", false},
    {"a reference to a control", "<a>&#1;</a>", false},
    {"&#X41; in capitals", "<a>&#X41;</a>", false},
    {"&#; without digits", "<a>&#;</a>", false},
    {"&#x; without digits", "<a>&#x;</a>", false},
    {"a control in text", "<a>\x01</a>", false},
    {"NUL in text", std::string("<a>\0</a>", 8), false},
    {"a control in a value", "<a b=\"\x0B\"/>", false},
    {"an overlong form", "<a>\xC0\x80</a>", false},
    {"an overlong form of 'A'", "<a>\xC1\x81</a>", false},
    {"an overlong form in three bytes", "<a>\xE0\x81\x81</a>", false},
    {"a surrogate in UTF-8", "<a>\xED\xA0\x80</a>", false},
    {"U+FFFE in UTF-8", "<a>\xEF\xBF\xBE</a>", false},
    {"U+FFFF in UTF-8", "<a b=\"\xEF\xBF\xBF\"/>", false},
    {"past U+10FFFF in UTF-8", "<a>\xF4\x90\x80\x80</a>", false},
    {"a five-byte form", "<a>\xF8\x88\x80\x80\x80</a>", false},
    {"a lone continuation byte", "<a>\x80</a>", false},
    {"a form cut short", "<a>\xC3</a>", false},
    {"a form cut short in a value", "<a b=\"\xE2\x82\"/>", false},
    // 6. comments, processing instructions, CDATA and DTDs
    {"\"-->\" after the root", "<a><!-- -> --></a>-->", false},
    {"empty comment, and \"-->\" in text", "<a><!----><!-- - --><!-- -> -->--></a>", true},
    {"\"--\" in a comment", "<a><!-- -- --></a>", false},
    {"\"--->\" ends a comment", "<a><!-- ---></a>", false},
    {"\"<!--->\"", "<!---><a/>", false},
    {"a control in a comment", "<!--\x01--><a/>", false},
    {"bytes not UTF-8 in a comment", "<!--\xFF--><a/>", false},
    {"a control in a processing instruction", "<?p \x01?><a/>", false},
    {"a processing instruction without a target", "<? p?><a/>", false},
    {"a target followed by no space", "<?p\xC2\xA0x?><a/>", false},
    {"a reference naming no character in a processing instruction", "<a><?p &#0;?></a>", false},
    {"references in a processing instruction", "<a><?p &#65; &foo; &?></a>", true},
    {"a target with a colon", "<?a:b?><a/>", true},
    {"CDATA before the root", "<![CDATA[x]]><a/>", false},
    {"CDATA after the root", "<a/><![CDATA[x]]>", false},
    {"a control in CDATA", "<a><![CDATA[\x01]]></a>", false},
    {"bytes not UTF-8 in CDATA", "<a><![CDATA[\xFF]]></a>", false},
    {"a surrogate in CDATA", "<a><![CDATA[\xED\xA0\x80]]></a>", false},
    {"an overlong form in CDATA", "<a><![CDATA[x\xC1\x81]]></a>", false, true},
    {"an overlong form in three bytes in CDATA", "<a><![CDATA[\xE0\x81\x81]]></a>", false, true},
    {"an overlong form in four bytes in CDATA", "<a><![CDATA[\xF0\x80\x81\x81]]></a>", false, true},
    {"an overlong form in a comment", "<a><!--\xC1\x81--></a>", false},
    {"a DTD", "<!DOCTYPE a><a/>", false},
    {"a DTD inside the root", "<a><!DOCTYPE a></a>", false},
    {"another declaration", "<a><!ELEMENT a></a>", false},
    // 7. the screen's limits
    {"256 levels", repeated("<a>", 256) + repeated("</a>", 256), true},
    {"257 levels", repeated("<a>", 257) + repeated("</a>", 257), false},
    {"255 levels and an empty element", repeated("<a>", 255) + "<b/>" + repeated("</a>", 255), true},
    {"256 levels and an empty element", repeated("<a>", 256) + "<b/>" + repeated("</a>", 256), false},
    {"256 attributes", "<a" + attributes(256) + "/>", true},
    {"257 attributes", "<a" + attributes(257) + "/>", false},
    {"600 declarations beside 256 attributes", "<a" + attributes(600, "xmlns:n", "u") + attributes(256) + "/>", true},
    {"257 declarations with references", "<a" + attributes(257, "xmlns:n", "&#117;") + "/>", false},
    {"257 declarations past ASCII", "<a" + attributes(257, "xmlns:n", "\xC3\xA9") + "/>", false},
    {"257 declarations named past ASCII", "<a" + attributes(257, "xmlns:\xC3\xA9") + "/>", false},
    {"257 declarations of 4,100 bytes", "<a" + attributes(257, "xmlns:n", std::string(4100, 'u')) + "/>", false},
  };
}

// The faulty part behind a comment, so that its middle falls where the tokenizer's first piece ends.
std::string across_pieces(const std::string& part) {
  // The middle of the part is to be the first byte of the second piece. A part of 5 bytes has half
  // 2, so the filler is 131072 - 2 - 7 = 131063 bytes; the comment then ends at 131070, and two
  // bytes of the part still fall in the first piece.
  const size_t half = part.size() / 2;
  // The 7 is the length of the comment's opening and closing marks. The sizes are unsigned, so
  // without the test a long part would wrap to a huge filler. The 257 declarations of 4,100 bytes
  // exceed one megabyte and get an empty comment; pieces cut such a part anyway.
  const size_t filler = kTokenizerPiece > half + 7 ? kTokenizerPiece - half - 7 : 0;
  return "<!--" + std::string(filler, 'x') + "-->" + part;
}

// Each part goes to libxml2 once and to the scan in five piece sizes, then both judge it again
// behind a long comment. The label and the fault text go into each message of the first round,
// since a failure in a table this long could not be placed otherwise.
TEST(XmlScan, AgreesWithLibxml2OnEachRule) {
  for (const Case& c : cases()) {
    const std::string by_libxml2 = libxml2_verdict(c.part, 64 * 1024).fault;
    // An empty fault means that the part passed, so only the verdicts are compared and the two
    // checks may word a refusal differently.
    EXPECT_EQ(by_libxml2.empty(), c.well_formed || c.libxml2_passes) << c.what << ": " << by_libxml2;
    // Pieces of one byte cut at every boundary there is, while 2, 3 and 7 leave longer stretches
    // whole and cut at changing places: a character of three bytes may arrive as two and one. The
    // last size takes all but the longest parts in one go.
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), kTokenizerPiece}) {
      const std::string by_scan = scan_verdict(c.part, piece).fault;
      EXPECT_EQ(by_scan.empty(), c.well_formed) << c.what << " in pieces of " << piece << ": " << by_scan;
    }
    // Behind a comment (a declaration or a byte order mark stands only at the start).
    if (c.part.rfind("<?xml ", 0) == 0 || c.part.rfind("\xEF\xBB\xBF", 0) == 0 || c.part.empty()) continue;
    // The prefix tested above ends in a space, so a part that opens with an xml-stylesheet
    // instruction is not skipped and goes behind the comment as well.
    const std::string far = across_pieces(c.part);
    const bool expected = c.well_formed && c.part.find_first_not_of(" \n") != std::string::npos;
    EXPECT_EQ(libxml2_verdict(far, 64 * 1024).fault.empty(), expected || c.libxml2_passes) << c.what << " across pieces";
    // Fed at this size, the first piece ends in the middle of the part, so the scan has to carry a
    // half-read token over to the next one.
    EXPECT_EQ(scan_verdict(far, kTokenizerPiece).fault.empty(), expected) << c.what << " across pieces";
  }
}

// What the screen notes of a part it passes, the same by either check: the Strict names (in a
// declaration or a relationship's type, as written or by references), and the clamps of a column
// span past the sheet and of an array formula over too many cells (read as libxml2 gives the values).
TEST(XmlScan, NotesWhatLibxml2Notes) {
  const std::string strict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
  // A flag depends on where the value stands, not on its text alone. The Strict name counts in a
  // namespace declaration and in a Type attribute with one prefix or none, but not in an attribute
  // with two prefixes, nor in text. A max of 16384 is the last that fits. A1:Z99999 covers 26 *
  // 99999 = 2,599,974 cells and sets the clamp on an array formula, while a shared formula with
  // the same range does not.
  const struct {
    std::string part;
    bool strict, clamp;
  } cases[] = {
    {"<a xmlns=\"" + strict + "\"/>", true, false},
    {"<a xmlns:x=\"" + strict + "\"/>", true, false},
    {"<a xmlns:x=\"&#104;ttp://purl.oclc.org/ooxml/\"/>", true, false},
    {"<Relationships><Relationship Id=\"r\" Type=\"" + strict + "/worksheet\"/></Relationships>", true, false},
    {"<a r:Type=\"" + strict + "\"/>", true, false},
    {"<a a:b:Type=\"" + strict + "\" b=\"" + strict + "\"/>", false, false},
    {"<a>" + strict + "</a>", false, false},
    {"<cols><col min=\"1\" max=\"99999\"/></cols>", false, true},
    {"<cols><x:col min=\"&#57;99999\"/></cols>", false, true},
    {"<cols><col min=\"+20000\" max=\"1\"/></cols>", false, true},
    {"<cols><col min=\"1\" max=\"16384\"/></cols>", false, false},
    {"<cols><col xmlns:max=\"99999\"/></cols>", false, false},
    {"<c><f t=\"array\" ref=\"A1:Z99999\">1</f></c>", false, true},
    {"<c><x:f t=\"array\" ref=\"A1:XFD1048576\"/></c>", false, true},
    {"<c><f t=\"array\" ref=\"A1:B2\"/><f t=\"shared\" ref=\"A1:Z99999\"/></c>", false, false},
  };
  // All of these parts are well-formed, so both checks must report no fault before their notes
  // mean anything.
  for (const auto& c : cases) {
    const engine::files::XmlVerdict by_libxml2 = libxml2_verdict(c.part, 64 * 1024);
    EXPECT_EQ(by_libxml2.fault, "") << c.part;
    EXPECT_EQ(by_libxml2.strict, c.strict) << c.part;
    EXPECT_EQ(by_libxml2.clamp, c.clamp) << c.part;
    // Pieces of five bytes cut inside names and values: in the first part with cols, the name max
    // arrives as m and then ax. The notes must come out the same, so the scan has to join such
    // halves before it compares them.
    for (size_t piece : {size_t(1), size_t(5), kTokenizerPiece}) {
      const engine::files::XmlVerdict by_scan = scan_verdict(c.part, piece);
      EXPECT_EQ(by_scan.fault, "") << c.part;
      EXPECT_EQ(by_scan.strict, c.strict) << c.part << " in pieces of " << piece;
      EXPECT_EQ(by_scan.clamp, c.clamp) << c.part << " in pieces of " << piece;
    }
  }
}

// libxml2 reads no markup and no text longer than its limit for documents that are not huge.
TEST(XmlScan, AgreesWithLibxml2OnLongTokens) {
  // The two lengths stand 64 KB to either side of the limit, far more than the few bytes of markup
  // around the filler. The test thus checks that both sides change their verdict near the limit,
  // not at which exact byte.
  const size_t under = engine::files::kMaxXmlToken - 64 * 1024, over = engine::files::kMaxXmlToken + 64 * 1024;
  // A maker is kept instead of a finished string, so that only one of the ten long parts is in
  // memory at a time. The lambdas capture nothing, which is what lets them convert to a plain
  // function pointer.
  struct Long {
    const char* what;
    std::string (*make)(size_t);
  } longs[] = {
    {"text", [](size_t n) { return "<a>" + std::string(n, 't') + "</a>"; }},
    {"a value", [](size_t n) { return "<a b=\"" + std::string(n, 'v') + "\"/>"; }},
    {"a comment", [](size_t n) { return "<a><!--" + std::string(n, 'c') + "--></a>"; }},
    {"CDATA", [](size_t n) { return "<a><![CDATA[" + std::string(n, 'c') + "]]></a>"; }},
    {"an XML declaration", [](size_t n) { return "<?xml version=\"1.0\"" + std::string(n, ' ') + "?><a/>"; }},
  };
  for (const Long& l : longs)
    for (size_t n : {under, over}) {
      const std::string part = l.make(n);
      // The two verdicts are compared with each other and not with a fixed answer. The streamed
      // text is evaluated only on failure, so the further run of libxml2 in it costs nothing when
      // the check passes.
      EXPECT_EQ(scan_verdict(part, kTokenizerPiece).fault.empty(), libxml2_verdict(part, 64 * 1024).fault.empty())
        << l.what << " of " << n << " bytes: " << libxml2_verdict(part, 64 * 1024).fault;
    }
}

// libxml2 looks for "]]>" in text within each 16 KB slice the screen gives it, and misses one the
// slices cut; the scan refuses it wherever it stands.
TEST(XmlScan, RefusesTextThatLibxml2sSlicesCut) {
  // The root's start tag takes 3 bytes. With 16378 more, the three characters fill offsets 16381
  // to 16383 and end the first slice of 16384 bytes, so libxml2 sees them together and refuses.
  // With 16379 the ">" falls into the next slice, and with 16380 the second bracket does too, so
  // both pass there.
  for (size_t before : {size_t(16378), size_t(16379), size_t(16380)}) {
    const std::string part = "<a>" + std::string(before, 'x') + "]]>y</a>";
    EXPECT_EQ(libxml2_verdict(part, 64 * 1024).fault.empty(), before != 16378) << before;
    EXPECT_NE(scan_verdict(part, kTokenizerPiece).fault, "") << before;
  }
}

// The scan's own bounds on what it holds of a part the pieces cut, refused before the part ends: a
// character reference past a name's length (which libxml2 reads to its end) and an XML declaration
// past the markup bound.
TEST(XmlScan, BoundsWhatItHoldsOfACutPart) {
  // The number is still 65, a valid character, so the length is the only ground for a refusal.
  // 60,000 digits exceed the 50,000 bytes a name may have, yet the whole part fits in one piece of
  // 128 KB: the bound holds even where nothing is cut.
  const std::string zeros(60000, '0');
  for (const std::string& part : {"<a>&#" + zeros + "65;</a>", "<a b=\"&#" + zeros + "65;\"/>"}) {
    EXPECT_EQ(libxml2_verdict(part, 64 * 1024).fault, "");
    EXPECT_NE(scan_verdict(part, kTokenizerPiece).fault, "");
  }
  // Each start opens a token that the fill character continues without ever closing: zeros extend
  // the reference, and spaces extend the declaration.
  const struct {
    const char* what;
    std::string start;
    char fill;
    size_t bound;
  } cases[] = {
    {"a character reference in text", "<a>&#x", '0', 50000},
    {"an XML declaration", "<?xml version=\"1.0\"", ' ', engine::files::kMaxXmlToken},
  };
  for (const auto& c : cases) {
    // A scan carries its state from one feed to the next, so each case needs a new one.
    engine::files::XmlScan scan;
    const std::string filler(kTokenizerPiece, c.fill);
    size_t fed = 0;
    // The loop stops when feed wants no more or when the filler given exceeds the bound. For the
    // reference, one piece of 131072 zeros is already past 50000, so only one is fed; the
    // declaration takes as many as its larger bound needs.
    for (bool more = scan.feed(c.start, false); more && fed <= c.bound; fed += filler.size()) more = scan.feed(filler, false);
    // A scan that went on collecting the open token would leave the loop without a fault and fail
    // here.
    EXPECT_NE(scan.fault(), "") << c.what;
  }
}

// A sheet the scan refuses, opened: libxml2's words when it refuses the part too, the scan's when it
// does not, both naming the file and the part.
TEST(XmlScan, RefusalsOfASheetKeepLibxml2sWords) {
  // The value sits in the first row, so a row numbered 5 can be added at the end of the sheet's
  // data and keep the rows in order.
  engine::Workbook wb;
  wb.sheet(0).set_value(0, 0, engine::CellValue::number(1));
  engine_test::MemorySink sink;
  engine::save_workbook(wb, sink);
  // Puts the row just before the closing tag of the sheet's data and returns the edited package.
  // The rest of the workbook stays as saved, which leaves the row as the reason for a refusal.
  const auto with_row = [&](const std::string& row) {
    return engine_test::edit_part(sink.bytes, "xl/worksheets/sheet1.xml",
                                  [&](std::string xml) { return engine_test::replace(xml, "</sheetData>", row + "</sheetData>"); });
  };
  // The parenthesis opened here is closed by the words of each case.
  const std::string part = "the part \"xl/worksheets/sheet1.xml\" is not well-formed XML (";
  // The first row closes while its cell is still open, which libxml2 refuses in its own words. In
  // the second, the bytes C1 81 are a two-byte form of "A" (0x41), which libxml2 lets pass inside
  // CDATA, so the scan's words appear. The texts are compared in full, so a change in libxml2's
  // wording, or in the line breaks before the row, shows up here.
  const struct {
    std::string row, words;
  } cases[] = {
    {"<row r=\"5\"><c r=\"A5\"><v>1</v></row>", part + "line 2: Opening and ending tag mismatch: c line 0 and row)"},
    {"<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t><![CDATA[\xC1\x81]]></t></is></c></row>",
     part + "an overlong UTF-8 form in a CDATA section)"},
  };
  for (const auto& c : cases) {
    try {
      engine::open_workbook_from_memory(with_row(c.row), {}, "book.xlsx");
      // Without this line a workbook that opened would skip the catch block, and the case would
      // pass without checking anything.
      ADD_FAILURE() << c.row << " opened";
    } catch (const engine::EngineError& e) {
      // The name in the message is the one handed to the call above, as a workbook opened from
      // memory has no path to take it from.
      EXPECT_EQ(std::string(e.what()), "Cannot open \"book.xlsx\": " + c.words);
    }
  }
}

}  // namespace
