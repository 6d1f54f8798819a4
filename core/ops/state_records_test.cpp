// Which paths a record may name, by the rules of either system: a record
// whose path is refused is dropped, so a path the program itself wrote must
// pass, and anything that could reach outside the named place must not.

#include "core/ops/state_records.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel {
namespace {

struct PathCase {
  std::string path;
  bool posix, windows;
};

TEST(StateRecords, PlainAbsolutePathsByEachSystemsRules) {
  const PathCase cases[] = {
      {"/home/ann/file.txt", true, false},
      {"/a", true, false},
      {"/", false, false},
      {"/home/ann/", false, false},
      {"/home//ann", false, false},
      {"/home/./ann", false, false},
      {"/home/../ann", false, false},
      {"relative/path", false, false},
      {"/home/a\\b", true, false},  // a backslash is part of a POSIX name
      {"C:\\Users\\Ann\\file.txt", false, true},
      {"c:/Users/Ann", false, true},
      {"D:\\", false, true},  // a drive's root: a copy's destination
      {"C:", false, false},
      {"C:file.txt", false, false},  // relative to the drive's current folder
      {"C:\\Users\\", false, false},
      {"C:\\Users\\..\\Ann", false, false},
      {"C:\\Users\\.\\Ann", false, false},
      {"C:\\Users\\\\Ann", false, false},
      {"C:\\file.txt:stream", false, false},
      {"\\\\server\\share\\folder", false, true},
      {"\\\\server\\share", false, true},
      {"\\\\server", false, false},
      {"\\\\server\\", false, false},
      {"\\\\?\\C:\\Users", false, false},
      {"\\\\.\\PhysicalDrive0", false, false},
      {"\\Users\\Ann", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_absolute(c.path, PathRules::Posix), c.posix) << c.path;
    EXPECT_EQ(is_plain_absolute(c.path, PathRules::Windows), c.windows) << c.path;
  }
}

}  // namespace
}  // namespace tessel
