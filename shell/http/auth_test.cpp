/*
 * Unit tests for the HTTP helpers: token shape and freshness, secret comparison, cookie lookup,
 * the Host check, parsing of serve arguments, and content types by file extension. Each test calls
 * the functions directly with fixed inputs; only the token test depends on randomness.
 */
#include "shell/http/auth.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/http/local_file.h"
#include "shell/http/serve.h"

namespace tessel::http {
namespace {

TEST(Auth, TokensAreLongAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string t = random_token();
    EXPECT_EQ(t.size(), 64u);  // 256 bits
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
    // insert's second member is false on a repeat, so any two equal tokens among the 50 fail.
    EXPECT_TRUE(seen.insert(t).second);
  }
}

TEST(Auth, SameSecret) {
  EXPECT_TRUE(same_secret("abc", "abc"));
  EXPECT_FALSE(same_secret("abc", "abd"));
  EXPECT_FALSE(same_secret("abc", "abcd"));
  EXPECT_FALSE(same_secret("", "a"));
}

TEST(Auth, CookieValue) {
  EXPECT_EQ(cookie_value("a=1; tessel_80=xyz; b=2", "tessel_80"), "xyz");
  // A cookie whose name only starts with the wanted name must not be taken, whichever comes first
  // in the header.
  EXPECT_EQ(cookie_value("tessel_8080=other; tessel_80=xyz", "tessel_80"), "xyz");
  EXPECT_EQ(cookie_value("tessel_800=xyz", "tessel_80"), std::nullopt);
  EXPECT_EQ(cookie_value("", "tessel_80"), std::nullopt);
}

TEST(Auth, HostMustBeLoopbackAndPort) {
  EXPECT_TRUE(host_allowed("127.0.0.1:4000", 4000));
  EXPECT_FALSE(host_allowed("127.0.0.1:4001", 4000));
  EXPECT_FALSE(host_allowed("attacker.example:4000", 4000));
  // A name that merely begins with the loopback address fails, since the whole Host must match.
  EXPECT_FALSE(host_allowed("127.0.0.1.attacker.example:4000", 4000));
  EXPECT_FALSE(host_allowed("", 4000));
}

TEST(ServeArgs, PortAndFolders) {
  struct Case {
    std::vector<std::string> words;
    bool ok;
    int port;
    std::vector<std::string> launch;
  };
  // "--port" without a value, a port of 70000, a port with letters and an unknown flag all fail;
  // "--port=0" is accepted as port 0.
  const Case cases[] = {
      {{}, true, kDefaultPort, {}},
      {{"/data"}, true, kDefaultPort, {"/data"}},
      {{"--port", "8000", "/data"}, true, 8000, {"/data"}},  // the port is not a launch argument
      {{"--port=0"}, true, 0, {}},
      {{"--port"}, false, 0, {}},
      {{"--port", "70000"}, false, 0, {}},
      {{"--port", "12ab"}, false, 0, {}},
      {{"--bogus"}, false, 0, {}},
  };
  for (const auto& c : cases) {
    ServeOptions o;
    std::string error;
    bool ok = parse_serve_args(c.words, o, error);
    EXPECT_EQ(ok, c.ok) << error;
    // Failed cases check only that an error text was given, not the port or launch list.
    if (ok) {
      EXPECT_EQ(o.port, c.port);
      EXPECT_EQ(o.launch_args, c.launch);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(ContentType, ByExtension) {
  // "b.PNG" gives "image/png", so extensions match without regard to case.
  EXPECT_EQ(content_type_for("/a/b.PNG"), "image/png");
  EXPECT_EQ(content_type_for("/a/song.mp3"), "audio/mpeg");
  // A name whose only dot leads it, and a dot in a folder name, both count as no extension.
  EXPECT_EQ(content_type_for("/a/.bashrc"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/a.d/noext"), "application/octet-stream");
}

}  // namespace
}  // namespace tessel::http
