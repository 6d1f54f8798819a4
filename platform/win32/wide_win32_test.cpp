/*
 * Checks file_path against a table of inputs and expected long forms. Also checks that both
 * conversions carry non-ASCII text through unchanged, and that broken input becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include "platform/win32/wide.h"

namespace tessel::platform::win32 {
namespace {

TEST(Win32Text, FilePathsGetTheLongFormAndLoseDotComponents) {
  struct Case {
    const char* path;
    const wchar_t* want;
  } cases[] = {
      {"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
      {"C:/a/./b/../c", L"\\\\?\\C:\\a\\c"},
      {"C:\\..\\x", L"\\\\?\\C:\\x"},  // never above the root
      {"C:\\", L"\\\\?\\C:\\"},
      {"\\\\server\\share\\x\\..\\y", L"\\\\?\\UNC\\server\\share\\y"},
      {"\\\\?\\C:\\kept.\\as is ", L"\\\\?\\C:\\kept.\\as is "},
      {"relative\\x", L"relative\\x"},
      {"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},  // a device stays as it is
      {"C:\\trailing dot.", L"\\\\?\\C:\\trailing dot."},
  };
  for (const auto& c : cases) {
    // The trace names the failing input, since the loop reports every case from one line.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_path(c.path), c.want);
  }
}

TEST(Win32Text, UnpairedSurrogatesAndBrokenBytesBecomeReplacementCharacters) {
  // A lone high surrogate becomes the three UTF-8 bytes of U+FFFD between "a" and "b".
  EXPECT_EQ(to_utf8(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_utf8(L"Grüße 😀"), "Grüße 😀");
  EXPECT_EQ(to_wide("Grüße 😀"), L"Grüße 😀");
  // A 0xFF byte is never valid UTF-8, so it turns into one U+FFFD unit.
  EXPECT_EQ(to_wide("a\xFF" "b"), (std::wstring{L'a', wchar_t(0xFFFD), L'b'}));
}

}  // namespace
}  // namespace tessel::platform::win32
