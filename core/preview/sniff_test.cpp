/*
 * Tests for the format sniffer. A table of heads runs through sniff_bytes in signature order.
 * Another test checks that sniff goes by content, not by file name, and passes on read errors. A
 * last test compares the results with the file program's verdict on files made by whichever tools
 * are installed.
 */
#include "core/preview/sniff.h"

#include <gtest/gtest.h>

#include <map>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using namespace std::string_literals;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

TEST(SniffBytes, SignaturesInTableOrder) {
  struct Case {
    const char* name;
    std::string head;
    const char* want;
  };
  // The shared start of the RIFF cases; each case appends a four-byte type and four more bytes,
  // making 16 bytes.
  std::string riff = "RIFF\x10\0\0\0"s;
  // Some cases need no more than three bytes: jpg, ID3, frame sync, gz and exe match short heads
  // because they use at, not at4. A ten-byte ftyp head has no brand and gives mp4. An unknown RIFF
  // type, a lone zero byte and elf match nothing and, not being text, give "". The empty head
  // counts as text.
  const Case cases[] = {
      {"png", "\x89PNG\r\n\x1A\n"s, "png"},
      {"jpg with 3 bytes", "\xFF\xD8\xFF", "jpg"},
      {"gif", "GIF89a", "gif"},
      {"pdf", "%PDF-1.7", "pdf"},
      {"bmp needs more than 14 bytes", "BM" + std::string(13, 'x'), "bmp"},
      {"short BM is text", "BMxx", "text"},
      {"webp", riff + "WEBPVP8 ", "webp"},
      {"wav", riff + "WAVEfmt ", "wav"},
      {"avi", riff + "AVI LIST", "avi"},
      {"other RIFF falls through", riff + "CDXAfmt ", ""},
      {"ftyp short is mp4", "\0\0\0\x18" "ftypis"s, "mp4"},
      {"avif", "\0\0\0\x18" "ftypavif"s, "avif"},
      {"heic", "\0\0\0\x18" "ftypheic"s, "heic"},
      {"mif1", "\0\0\0\x18" "ftypmif1"s, "heic"},
      {"m4a", "\0\0\0\x18" "ftypM4A "s, "m4a"},
      {"mov", "\0\0\0\x14" "ftypqt  "s, "mov"},
      {"3gp", "\0\0\0\x18" "ftyp3gp4"s, "mp4"},
      {"webm", "\x1A\x45\xDF\xA3\x9F"s, "mkv"},
      {"ogg", "OggS\0\x02"s, "ogg"},
      {"id3", "ID3", "mp3"},
      {"frame sync", "\xFF\xFB", "mp3"},
      {"frame sync 2", "\xFF\xF3\x90\x00"s, "mp3"},
      {"flac", "fLaC\0\0\0\x22"s, "flac"},
      {"zip", "PK\x03\x04\x14\0"s, "zip"},
      {"empty zip", "PK\x05\x06\0\0"s, "zip"},
      {"7z", "7z\xBC\xAF\x27\x1C\0\x04"s, "7z"},
      {"rar", "Rar!\x1A\x07"s, "rar"},
      {"gz", "\x1F\x8B", "gz"},
      {"bz2", "BZh9", "bz2"},
      {"xz", "\xFD" "7zXZ\0"s, "xz"},
      {"cab", "MSCF\0\0\0\0"s, "cab"},
      {"exe", "MZ", "exe"},
      {"sqlite", "SQLite format 3\0"s, "sqlite"},
      {"doc", "\xD0\xCF\x11\xE0\xA1\xB1"s, "doc"},
      {"rtf", "{\\rtf1\\ansi", "rtf"},
      {"tif le", "II*\0"s, "tif"},
      {"tif be", "MM\0*"s, "tif"},
      {"psd", "8BPS\0\x01"s, "psd"},
      {"ico", "\0\0\x01\0\x01\0"s, "ico"},
      {"woff", "wOFF\0\x01"s, "woff"},
      {"woff2", "wOF2\0\x01"s, "woff2"},
      {"ttf", "\0\x01\0\0\0\x10"s, "ttf"},
      {"otf", "OTTO\0\x0A"s, "ttf"},
      {"svg with a declaration", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "svg"},
      {"bare svg", "<svg>", "svg"},
      {"xml", "<?xml version=\"1.0\"?><root/>", "xml"},
      {"plain text", "hello world\n", "text"},
      {"empty", "", "text"},
      {"one byte", "a", "text"},
      {"one zero byte", "\0"s, ""},
      {"four zero bytes", "\0\0\0\0"s, ""},
      {"elf", "\x7F" "ELF\x02\x01\x01\0\0\0"s, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sniff_bytes(c.head), c.want);
  }
}

TEST(Sniff, ReadsTheHeadOfTheFileWhateverItsName) {
  TempDir dir;
  // A png signature under a .txt name still reports png, since the name is never consulted.
  write_file(dir / "notes.txt", "\x89PNG\r\n\x1A\n rest");
  write_file(dir / "README", "plain words");
  auto png = sniff(dir / "notes.txt");
  ASSERT_TRUE(png);
  EXPECT_EQ(*png, "png");
  EXPECT_EQ(*sniff(dir / "README"), "text");
  auto missing = sniff(dir / "gone");
  ASSERT_FALSE(missing);
  // A missing file surfaces read_head's error message unchanged.
  EXPECT_EQ(missing.error(), dir / "gone" + " isn't there anymore.");
}

// Real files written by real programs, named by `file --mime-type` and by us.
TEST(Sniff, AgreesWithFileOnRealFiles) {
  TempDir dir;
  // The script has no set -e, and its status comes from its last command, so a missing tool leaves
  // its file absent without failing the run.
  const std::string script = R"(
    cd "$1" || exit 1
    python3 -c "
import wave
w = wave.open('tone.wav', 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(bytes(range(256)) * 64); w.close()
import sqlite3; c = sqlite3.connect('data.sqlite'); c.execute('create table t(x)'); c.commit()
" || true
    command -v lame >/dev/null && lame --quiet tone.wav tone.mp3
    command -v flac >/dev/null && flac --silent -o tone.flac tone.wav
    if command -v gs >/dev/null; then
      gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o page.pdf -c showpage
      gs -q -dBATCH -dNOPAUSE -sDEVICE=png16m -r10 -o page.png -c showpage
      gs -q -dBATCH -dNOPAUSE -sDEVICE=jpeg -r10 -o page.jpg -c showpage
    fi
    printf 'words\n' > words.txt
    command -v zip >/dev/null && zip -q words.zip words.txt
    gzip -k words.txt; bzip2 -k words.txt; xz -k words.txt
    font=$(ls /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 2>/dev/null)
    if [ -n "$font" ]; then cp "$font" font.ttf; command -v woff2_compress >/dev/null && woff2_compress font.ttf >/dev/null; fi
    printf '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>\n' > pic.svg
    cp /bin/true program.elf
  )";
  ASSERT_EQ(run_process({"sh", "-c", script, "sh", dir.path()}).status, 0);
  // Maps each MIME type that file reports to the expected word. The executable types map to "",
  // and two MIME names are listed for sqlite.
  const std::map<std::string, std::string> word_of_mime = {
      {"image/png", "png"},          {"image/jpeg", "jpg"},
      {"application/pdf", "pdf"},    {"audio/mpeg", "mp3"},
      {"audio/flac", "flac"},        {"audio/x-wav", "wav"},
      {"application/zip", "zip"},    {"application/gzip", "gz"},
      {"application/x-bzip2", "bz2"}, {"application/x-xz", "xz"},
      {"application/vnd.sqlite3", "sqlite"}, {"application/x-sqlite3", "sqlite"},
      {"font/sfnt", "ttf"},          {"font/woff2", "woff2"},
      {"image/svg+xml", "svg"},      {"text/plain", "text"},
      {"application/x-pie-executable", ""}, {"application/x-sharedlib", ""},
      {"application/x-executable", ""},
  };
  int checked = 0;
  for (const char* name : {"tone.wav", "tone.mp3", "tone.flac", "page.pdf", "page.png", "page.jpg", "words.zip",
                           "words.txt.gz", "words.txt.bz2", "words.txt.xz", "data.sqlite", "font.ttf", "font.woff2",
                           "pic.svg", "words.txt", "program.elf"}) {
    std::string path = dir / name;
    auto mime = run_process({"file", "--mime-type", "-b", path});
    // A file that its tool never created makes file fail or report that it cannot open it, and
    // that name is skipped.
    if (mime.status != 0 || mime.out.find("No such file") != std::string::npos ||
        mime.out.find("cannot open") != std::string::npos) {
      continue;  // the program that writes it is not installed
    }
    std::string type = mime.out.substr(0, mime.out.find('\n'));
    SCOPED_TRACE(std::string(name) + " is " + type);
    auto want = word_of_mime.find(type);
    // A MIME type missing from the map fails the test rather than being skipped.
    ASSERT_NE(want, word_of_mime.end());
    auto got = sniff(path);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, want->second);
    ++checked;
  }
  // At least eight files must have been compared, so a machine without the tools cannot pass
  // without checking anything.
  EXPECT_GE(checked, 8);
}

}  // namespace
}  // namespace tessel
