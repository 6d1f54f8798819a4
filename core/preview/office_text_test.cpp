/*
 * End-to-end tests of office_text on archives built on disk. Each test writes a folder of members,
 * zips it with the zip program and checks the exact extracted text. The tests cover each supported
 * layout, member order and slide headers, unreadable members, the failure messages and RTF chosen
 * by file name. An optional test also checks files written by LibreOffice.
 */
#include "core/preview/office_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::run_process;
using testing::TempDir;
using testing::write_file;

// Zips the folder `tree` (below `dir`) into `out` with the real zip program;
// `options` go before the names (for instance "-0" for stored members).
void zip_tree(const TempDir& dir, const std::string& tree, const std::string& out, const std::string& options = "") {
  // The folder and the archive path are passed as the shell's $1 and $2, so spaces in them stay
  // quoted. The options are pasted in unquoted, so "-P pw" splits into two words. -X leaves out
  // extra file attributes.
  auto r = run_process({"sh", "-c", "cd \"$1\" && zip -q -X -r " + options + " \"$2\" .", "sh", dir / tree, out});
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(OfficeText, WordDocumentWithReferences) {
  TempDir dir;
  write_file(dir / "docx/[Content_Types].xml", "<Types/>");
  write_file(dir / "docx/word/document.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>"
             "<w:p><w:r><w:t>Salt &amp; pepper</w:t></w:r></w:p>"
             "<w:p><w:r><w:t>a&nbsp;b</w:t><w:tab/><w:t>caf\xC3\xA9</w:t></w:r></w:p></w:body></w:document>");
  zip_tree(dir, "docx", dir / "letter.docx");
  auto text = office_text(dir / "letter.docx");
  ASSERT_TRUE(text) << text.error();
  // &nbsp; is not one of the decoded names, so it survives, and the UTF-8 é passes through
  // unchanged.
  EXPECT_EQ(*text, "Salt & pepper\na&nbsp;b\tcaf\xC3\xA9");
}

TEST(OfficeText, PresentationSlidesInNumberOrderWithHeaders) {
  TempDir dir;
  // Twelve slides make the numeric order matter: a byte-by-byte sort would put slide10 right after
  // slide1.
  for (int i = 1; i <= 12; ++i) {
    write_file(dir / ("pptx/ppt/slides/slide" + std::to_string(i) + ".xml"),
               "<p:sld><a:p><a:r><a:t>Text " + std::to_string(i) + "</a:t></a:r></a:p></p:sld>");
  }
  write_file(dir / "pptx/ppt/slides/_rels/slide1.xml.rels", "<Relationships/>");
  zip_tree(dir, "pptx", dir / "talk.pptx");
  auto text = office_text(dir / "talk.pptx");
  ASSERT_TRUE(text) << text.error();
  std::string want;
  for (int i = 1; i <= 12; ++i) {
    want += "\n--- Slide " + std::to_string(i) + " ---\nText " + std::to_string(i) + "\n\n";
  }
  // The expected string drops the leading newline of the first header and the final pair of
  // newlines, matching the trim in office_text.
  EXPECT_EQ(*text, want.substr(1, want.size() - 3));
}

TEST(OfficeText, SpreadsheetSharedStringsOnly) {
  TempDir dir;
  write_file(dir / "xlsx/xl/sharedStrings.xml", "<sst><si><t>Name</t></si><si><t>Total</t></si></sst>");
  write_file(dir / "xlsx/xl/worksheets/sheet1.xml",
             "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c><v>42</v></c></row></sheetData></worksheet>");
  zip_tree(dir, "xlsx", dir / "book.xlsx");
  auto text = office_text(dir / "book.xlsx");
  ASSERT_TRUE(text) << text.error();
  // Only sharedStrings.xml is read, so the worksheet's 42 never appears.
  EXPECT_EQ(*text, "Name\nTotal");
}

TEST(OfficeText, OpenDocumentText) {
  TempDir dir;
  write_file(dir / "odt/mimetype", "application/vnd.oasis.opendocument.text");
  write_file(dir / "odt/content.xml",
             "<office:document-content><office:body><office:text><text:h>Heading</text:h>"
             "<text:p>First<text:tab/>line<text:line-break/>next</text:p></office:text></office:body>"
             "</office:document-content>");
  zip_tree(dir, "odt", dir / "notes.odt");
  auto text = office_text(dir / "notes.odt");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "Heading\nFirst\tline\nnext");
}

TEST(OfficeText, UnreadableMembersCountAsEmpty) {
  TempDir dir;
  // Encrypted: the reader has no password, the member is skipped.
  write_file(dir / "enc/word/document.xml", "<w:p>secret</w:p>");
  // zip -P encrypts the member, yet office_text still succeeds and returns empty text.
  zip_tree(dir, "enc", dir / "locked.docx", "-P pw");
  auto locked = office_text(dir / "locked.docx");
  ASSERT_TRUE(locked) << locked.error();
  EXPECT_EQ(*locked, "");

  // A stored member with one byte changed fails its CRC check.
  write_file(dir / "crc/word/document.xml", "<w:p>GOODTEXT</w:p>");
  // The member is stored (-0), so its text appears literally in the archive and can be found and
  // overwritten. Compressed text could not be found by this search.
  zip_tree(dir, "crc", dir / "broken.docx", "-0");
  std::fstream f(dir / "broken.docx", std::ios::in | std::ios::out | std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string bytes = s.str();
  size_t at = bytes.find("GOODTEXT");
  ASSERT_NE(at, std::string::npos);
  f.seekp(static_cast<std::streamoff>(at));
  // Overwriting GOO with BAD keeps the size but breaks the checksum, so the read fails and the
  // document yields "".
  f.write("BAD", 3);
  f.close();
  auto broken = office_text(dir / "broken.docx");
  ASSERT_TRUE(broken) << broken.error();
  EXPECT_EQ(*broken, "");
}

TEST(OfficeText, FailureMessages) {
  TempDir dir;
  write_file(dir / "plain.docx", "just some text, not a zip");
  EXPECT_EQ(office_text(dir / "plain.docx").error(), "This document is damaged or isn't an Office file.");
  write_file(dir / "other/readme.txt", "hi");
  zip_tree(dir, "other", dir / "nothing.docx");
  EXPECT_EQ(office_text(dir / "nothing.docx").error(), "No readable text was found in this document.");
  EXPECT_EQ(office_text(dir / "gone.docx").error(), dir / "gone.docx" + " isn't there anymore.");
  // Passing a directory fails as well; only the failure is checked, not its message.
  EXPECT_FALSE(office_text(dir.path()));
}

TEST(OfficeText, RtfByExtension) {
  TempDir dir;
  write_file(dir / "Memo.RTF",
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\*\\generator Tessel;}\n"
             "\\f0\\pard Price: \\u8364?12\\par\nSecond\\tab line\\par\n}");
  auto text = office_text(dir / "Memo.RTF");
  ASSERT_TRUE(text) << text.error();
  // The RTF path is not trimmed, so the newline from the final \par stays, while the source line
  // breaks are dropped. Memo.RTF shows that an upper-case extension still selects RTF.
  EXPECT_EQ(*text, "Price: \xE2\x82\xAC" "12\nSecond\tline\n");
  write_file(dir / "empty.rtf", "");
  EXPECT_EQ(*office_text(dir / "empty.rtf"), "");
}

// Documents written by LibreOffice, where it is installed.
TEST(OfficeText, DocumentsWrittenByLibreOffice) {
  if (run_process({"sh", "-c", "command -v soffice"}).status != 0) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  write_file(dir / "story.txt", "Alpha beta\nGamma delta\n");
  for (const char* format : {"docx", "odt", "rtf"}) {
    SCOPED_TRACE(format);
    // The profile under the temp folder gives soffice its own user installation. Only substrings
    // are checked, so any extra text the converter adds does not fail the test.
    auto r = run_process({"soffice", "--headless", "-env:UserInstallation=file://" + dir / "profile",
                          "--convert-to", format, "--outdir", dir.path(), dir / "story.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto text = office_text(dir / (std::string("story.") + format));
    ASSERT_TRUE(text) << text.error();
    EXPECT_NE(text->find("Alpha beta"), std::string::npos) << *text;
    EXPECT_NE(text->find("Gamma delta"), std::string::npos) << *text;
  }
}

}  // namespace
}  // namespace tessel
