/*
 * Checks the validators against one fixed stamp: the date format, that a change of size,
 * nanoseconds or inode alters the tag and denies 304, and a table of header combinations with the
 * expected answer.
 */
#include "shell/http/validators.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessel::http {
namespace {

// Fields in FileStamp order: size 1234, seconds, nanoseconds 500 and inode 42.
const FileStamp kStamp{1234, 784111777, 500, 42};

TEST(Validators, DateIsAnHttpDateOfTheModificationTime) {
  EXPECT_EQ(last_modified_of(kStamp), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(Validators, AnswerNotModifiedOnlyWhileTheFileIsUnchanged) {
  const std::string tag = etag_of(kStamp);
  const std::string date = last_modified_of(kStamp);
  FileStamp resized = kStamp;
  resized.size += 1;
  FileStamp touched = kStamp;
  // One nanosecond is enough: the tag carries mtime_nsec, while the HTTP date, in whole seconds,
  // would stay the same.
  touched.mtime_nsec += 1;
  FileStamp replaced = kStamp;
  replaced.inode += 1;
  for (const FileStamp& other : {resized, touched, replaced}) {
    EXPECT_NE(etag_of(other), tag);
    EXPECT_FALSE(not_modified(other, tag, std::nullopt));
  }
  struct Case {
    std::optional<std::string> none_match, since;
    bool expected;
  } cases[] = {
      {std::nullopt, std::nullopt, false},
      {tag, std::nullopt, true},
      {"W/" + tag, std::nullopt, true},
      {"\"other\", " + tag, std::nullopt, true},
      {"*", std::nullopt, true},
      {"\"other\"", std::nullopt, false},
      {"\"other\"", date, false},  // If-None-Match alone decides
      {std::nullopt, date, true},
      {std::nullopt, "Sat, 05 Nov 1994 08:49:37 GMT", false},
      {std::nullopt, "garbage", false},
  };
  // Owned strings become views only when present, so a nullopt reaches not_modified as an absent
  // header; the failure message shows "-" for an absent one.
  for (const auto& c : cases) {
    std::optional<std::string_view> none_match, since;
    if (c.none_match) none_match = *c.none_match;
    if (c.since) since = *c.since;
    EXPECT_EQ(not_modified(kStamp, none_match, since), c.expected)
        << (c.none_match ? std::string(*c.none_match) : "-") << " | " << (c.since ? std::string(*c.since) : "-");
  }
}

}  // namespace
}  // namespace tessel::http
