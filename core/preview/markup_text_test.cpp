/*
 * Table-driven tests for the pure text steps declared in markup_text.h: member ordering, the
 * member filter, reference decoding, XML to text and the RTF reader. Each table pairs an input
 * with its exact expected output, and SCOPED_TRACE tags every failure with the case's input or
 * name, so one run reports every failing case.
 */
#include "core/preview/markup_text.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(MemberOrder, DigitsCompareAsNumbers) {
  // The last name has too many digits to form a number, so its number is 0. It still sorts last
  // because its digit-free key, starting with x, comes after word/document.xml byte by byte.
  // slide1, slide2 and slide10 share one key and are ordered by 1, 2 and 10.
  std::vector<std::string> names = {"ppt/slides/slide10.xml", "ppt/slides/slide2.xml", "content.xml",
                                    "ppt/slides/slide1.xml", "word/document.xml", "x99999999999999999999999.xml"};
  std::vector<std::string> sorted;
  for (size_t i : member_order(names)) sorted.push_back(names[i]);
  EXPECT_EQ(sorted, (std::vector<std::string>{"content.xml", "ppt/slides/slide1.xml", "ppt/slides/slide2.xml",
                                               "ppt/slides/slide10.xml", "word/document.xml",
                                               "x99999999999999999999999.xml"}));
}

TEST(IsTextMember, OnlyTheKnownMembers) {
  for (const char* yes : {"word/document.xml", "xl/sharedStrings.xml", "content.xml", "ppt/slides/slide7.xml"}) {
    EXPECT_TRUE(is_text_member(yes)) << yes;
  }
  // Content.xml is rejected, so the match is case-sensitive. Relation files under _rels and slide
  // layouts share the slide prefix but are not text members.
  for (const char* no : {"word/styles.xml", "ppt/slides/_rels/slide1.xml.rels", "ppt/slideLayouts/slideLayout1.xml",
                         "Content.xml", "xl/worksheets/sheet1.xml"}) {
    EXPECT_FALSE(is_text_member(no)) << no;
  }
}

TEST(DecodeReferences, KnownNamesAndNumbersOnly) {
  struct Case {
    const char* in;
    const char* want;
  };
  // The cases pin the edges. A plus sign after # or #x still decodes (&#x+43; gives C). A
  // surrogate, a value above U+10FFFF, an empty number and an upper-case X are all left as
  // written. Decoding runs once, so &amp;lt; becomes &lt;, not <.
  const Case cases[] = {
      {"A &amp; B", "A & B"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"a&nbsp;b", "a&nbsp;b"},
      {"&#65;&#x42;&#x+43;&#+68;", "ABCD"},
      {"&#xD800;&#x110000;&#;&#x;&#X41;", "&#xD800;&#x110000;&#;&#x;&#X41;"},
      {"&amp;lt;", "&lt;"},
      {"&&amp;", "&&"},
      {"& no semicolon", "& no semicolon"},
      {"&abcdefghij;", "&abcdefghij;"},  // ten characters: too long to be a name
      {"&#00000065;", "A"},              // nine
      {"&#8364;", "\xE2\x82\xAC"},
      {"tail &", "tail &"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decode_references(c.in), c.want);
  }
}

TEST(XmlToText, TagTableThenMarkupThenReferencesThenTrim) {
  struct Case {
    const char* name;
    const char* xml;
    const char* want;
  };
  // A tag with attributes, such as <w:tab w:val="1"/>, does not match the tag table and yields
  // nothing. A stray > is dropped, and an unclosed < drops the rest of the input, leaving "a  b"
  // after trimming.
  const Case cases[] = {
      {"paragraphs", "<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:t>Two</w:t><w:tab/><w:t>x</w:t></w:p>",
       "One\nTwo\tx"},
      {"attributes keep a tag from matching", "<w:tab w:val=\"1\"/>a<w:br/>b", "a\nb"},
      {"shared strings", "<sst><si><t>alpha</t></si><si><t>beta</t></si></sst>", "alpha\nbeta"},
      {"open document", "<text:h>Title</text:h><text:p>A<text:tab/>B<text:line-break/>C</text:p>",
       "Title\nA\tB\nC"},
      {"table cells", "<table:table-row><table:table-cell>1</table:table-cell><table:table-cell>2</table:table-cell>"
                      "</table:table-row>",
       "1\t2"},
      {"stray > and unclosed <", "a > b <c d e", "a  b"},
      {"references after markup", "<t>&lt;b&gt; &amp; &nbsp;</t>", "<b> & &nbsp;"},
      {"unicode white space trimmed", "\xE3\x80\x80 x \xC2\xA0", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xml_to_text(c.xml), c.want);
  }
}

TEST(RtfToText, GroupsDestinationsAndControlWords) {
  struct Case {
    const char* name;
    const char* rtf;
    const char* want;
  };
  const Case cases[] = {
      {"font table and star group left out",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\*\\generator Writer;}\\f0 Hello\\par World}", "Hello\nWorld"},
      {"u with a fallback", "{\\rtf1 Price \\u8364?5}", "Price \xE2\x82\xAC" "5"},
      {"negative u", "{\\rtf1 \\u-4064?}", "\xEF\x80\xA0"},
      {"uc 2 skips two", "{\\rtf1\\uc2 \\u233 xxy}", "\xC3\xA9y"},
      {"uc 0 still skips one", "{\\rtf1\\uc0 \\u233 xy}", "\xC3\xA9y"},
      {"bad u parameter", "{\\rtf1 \\u- x}", "?"},
      {"hex escapes in 1252", "{\\rtf1 caf\\'e9 \\'80 \\'zz!}", "caf\xC3\xA9 \xE2\x82\xAC !"},
      {"a non-ASCII character after \\' is taken whole", "{\\rtf1 \\'\xC3\xA9" "9x}", "x"},
      {"escaped specials", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
      {"other symbols ignored", "{\\rtf1 a\\~b\\-c\\\xC3\xA9" "d}", "abcd"},
      {"tab, cell, row, line", "{\\rtf1 a\\tab b\\cell c\\row d\\line e}", "a\tb\tc\nd\ne"},
      {"line breaks in source ignored", "{\\rtf1 a\r\nb}", "ab"},
      {"extra closing brace", "}}a{\\info b}c", "ac"},
      {"backslash at the end", "{\\rtf1 ok\\", "ok"},
      {"parameter and one blank consumed", "{\\rtf1\\fs24  two}", " two"},
      {"pict skipped", "{\\rtf1 a{\\pict 0123abcd}b}", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rtf_to_text(c.rtf), c.want);
  }
}

}  // namespace
}  // namespace tessel
