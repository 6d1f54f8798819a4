/*
 * Pins the messages of validate_name in the order its tests run, along with how trim_name handles
 * Unicode white space. Some inputs fail two tests, which shows which test wins. SCOPED_TRACE tags
 * each failed expectation with the name it came from.
 */
#include "core/names/validate_name.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(ValidateName, MessagesInOrder) {
  struct Case {
    std::string name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"", "The name can't be empty."},
      {" \t\u00a0\u3000", "The name can't be empty."},
      {".", "That name is reserved."},
      {" .. ", "That name is reserved."},
      {"a:b", "Names can't contain :"},
      {"a\tb", "Names can't contain \t"},
      {"x*y?", "Names can't contain *"},
      {"back\\slash", "Names can't contain \\"},
      {"a/b", "Names can't contain /"},
      {"quote\"", "Names can't contain \""},
      {"<a>|", "Names can't contain <"},
      {"a:b.", "Names can't contain :"},  // the character test comes before the ending test
      {"notes  ", "Windows names can't end with a dot or space."},
      {"...", "Windows names can't end with a dot or space."},
      {"report.", "Windows names can't end with a dot or space."},
      {"name\u3000", std::nullopt},  // trimmed, and it is not a plain space
      {"con.txt", "CON is reserved on Windows."},
      {"Nul", "NUL is reserved on Windows."},
      {"aux.tar.gz", "AUX is reserved on Windows."},
      {"com1", "COM1 is reserved on Windows."},
      {"lpt0.log", "LPT0 is reserved on Windows."},
      {"com10", std::nullopt},
      {"console.txt", std::nullopt},
      {"  leading", std::nullopt},
      {"Ünïcödé ñame", std::nullopt},
      {".gitignore", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate_name(c.name), c.want);
  }
}

TEST(ValidateName, TrimsUnicodeWhiteSpace) {
  // An em space and a no-break space are trimmed like ASCII white space, while the inner space
  // between a and b stays.
  EXPECT_EQ(trim_name("\u2003 a b\u00a0\n"), "a b");
  EXPECT_EQ(trim_name("x"), "x");
}

}  // namespace
}  // namespace tessel
