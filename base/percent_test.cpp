#include "base/percent.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(Percent, EncodesEveryByteButTheUnreservedAndDecodesBack) {
  struct Case {
    std::string_view plain, encoded;
  };
  const Case cases[] = {
      {"/", "/"},
      {"/a-b_c.d~/x y,z", "/a-b_c.d~/x%20y%2Cz"},
      {"/a b/100%/#x/\xC3\xA9\n", "/a%20b/100%25/%23x/%C3%A9%0A"},
      {"/\xff", "/%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(percent_encode_path(c.plain), c.encoded);
    EXPECT_EQ(percent_decode(c.encoded), c.plain);
  }
  // Lower-case hex is read too; a "%" without two hex digits stays as it is.
  EXPECT_EQ(percent_decode("/a%20b/%C3%a9/%zz/%4"), "/a b/\xC3\xA9/%zz/%4");
}

}  // namespace
}  // namespace tessel
