/*
 * Checks that fill() swaps only the named marker and that each platform table yields its own
 * platform's wording, with words() handing back the table of the platform the build targets.
 */
#include "base/words.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(Words, FillReplacesEveryMarkerOnly) {
  EXPECT_EQ(fill("{a} and {a}, not {b}", "a", "x"), "x and x, not {b}");
  EXPECT_EQ(fill("no marker", "a", "x"), "no marker");
  EXPECT_EQ(fill("{a}", "a", "{a}"), "{a}");  // a value is never filled again
}

// Each table reads as a sentence of its own platform.
TEST(Words, TablesReadAsTheirPlatform) {
  EXPECT_EQ(fill(kWindowsWords.access_denied, "path", "C:\\x"),
            "Windows won't let Tessel open C:\\x. It may need administrator rights.");
  EXPECT_EQ(fill(kPosixWords.access_denied, "path", "/x"),
            "The system won't let Tessel open /x. It may need administrator rights.");
  // Both tables speak of Windows here: a non-Windows build still warns about names that Windows
  // reserves, only worded as "on" rather than "by".
  EXPECT_EQ(fill(kWindowsWords.reserved_name, "stem", "CON"), "CON is reserved by Windows.");
  EXPECT_EQ(fill(kPosixWords.reserved_name, "stem", "CON"), "CON is reserved on Windows.");
  EXPECT_EQ(fill(kPosixWords.archive_tool_start, "why", "gone"), "Couldn't start the archive tool (bsdtar): gone");
  EXPECT_EQ(kWindowsWords.trash, "Recycle Bin");
#ifdef _WIN32
  // Compared by address, so words() must return the table object itself, not a copy of it.
  EXPECT_EQ(&words(), &kWindowsWords);
#else
  EXPECT_EQ(&words(), &kPosixWords);
#endif
}

}  // namespace
}  // namespace tessel
