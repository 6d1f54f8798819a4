#include "app/args.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

rapidjson::Document parse(const char* json) {
  rapidjson::Document d;
  d.Parse(json);
  return d;
}

TEST(CallArgs, DecodesInOrderAndNamesTheFirstBadArgument) {
  struct Case {
    const char* json;
    const char* want_error;  // empty: decodes
  };
  // Key order in the object doesn't matter and an extra key is ignored. With both keys bad, only
  // path, the first declared, is named. A null for a required bool is a type error, not a missing
  // argument.
  const Case cases[] = {
      {R"({"path":"/a","hidden":true})", ""},
      {R"({"hidden":true,"path":"/a","extra":1})", ""},
      {R"({"hidden":true})", "invalid arguments for command list_dir: missing argument path"},
      {R"({"path":"/a"})", "invalid arguments for command list_dir: missing argument hidden"},
      {R"({"path":1,"hidden":"no"})", "invalid arguments for command list_dir: argument path: expected text"},
      {R"({"path":"/a","hidden":null})", "invalid arguments for command list_dir: argument hidden: expected a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto doc = parse(c.json);
    auto got = CallArgs("list_dir", doc).decode<std::string, bool>("path", "hidden");
    if (*c.want_error == 0) {
      ASSERT_TRUE(got);
      EXPECT_EQ(std::get<0>(*got), "/a");
      EXPECT_TRUE(std::get<1>(*got));
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.want_error);
    }
  }
}

TEST(CallArgs, SnakeCaseKeyIsAMissingArgument) {
  auto doc = parse(R"({"left":"/a","right":"/b","recursive":true,"by_content":true})");
  // The object sends by_content but byContent is asked for: keys match exactly, so the argument
  // counts as missing.
  auto got = CallArgs("compare_dirs", doc).decode<std::string, std::string, bool, bool>("left", "right", "recursive", "byContent");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "invalid arguments for command compare_dirs: missing argument byContent");
}

TEST(CallArgs, NumbersOptionalsListsAndPairs) {
  // 18446744073709551615 is 2^64−1, the largest value IsUint64 accepts. -1 and 1.5 fail it.
  auto doc = parse(R"({"id":7,"neg":-1,"frac":1.5,"big":18446744073709551615,"none":null,
                       "pairs":[["/a","b"],["/c","d"]],"bad_pairs":[["/a"]],"list":["x",2]})");
  CallArgs args("t", doc);
  EXPECT_EQ(*args.get<uint64_t>("id"), 7u);
  EXPECT_EQ(*args.get<uint64_t>("big"), UINT64_MAX);
  EXPECT_FALSE(args.get<uint64_t>("neg"));
  EXPECT_FALSE(args.get<uint64_t>("frac"));
  // Null and an absent key both decode to an empty optional. A present value is decoded by the
  // inner decoder, as the "id" line shows.
  EXPECT_FALSE(args.get<std::optional<uint64_t>>("none")->has_value());
  EXPECT_FALSE(args.get<std::optional<uint64_t>>("absent")->has_value());
  EXPECT_EQ(**args.get<std::optional<uint64_t>>("id"), 7u);
  auto pairs = args.get<std::vector<std::pair<std::string, std::string>>>("pairs");  // NOLINT
  ASSERT_TRUE(pairs);
  EXPECT_EQ((*pairs)[1].second, "d");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The inner [["/a"]] item has one element, so the pair decoder refuses it. The message names the
  // outer argument, not the item's index.
  EXPECT_EQ(args.get<Pairs>("bad_pairs").error(),
            "invalid arguments for command t: argument bad_pairs: expected a pair");
  // The second item, 2, fails the string decoder, and the whole list fails with that item's
  // message.
  EXPECT_EQ(args.get<std::vector<std::string>>("list").error(),
            "invalid arguments for command t: argument list: expected text");
}

TEST(CallArgs, TextIsCheckedAndPathsNormalised) {
  auto doc = parse(R"({"lk":"/t/lk/./","nul":"/t/victim\u0000/x","name":"a\u0000","stray":"/t/x\udcff\udc80y",)"
                   R"("pair":"/t/\ud83d\ude00","body":"a\u0000b","paths":["a//b/.","/"],"empty":""})");
  CallArgs args("t", doc);
  // As PathArg the trailing "/./" is dropped. Read as plain std::string, the same value stays as
  // sent.
  EXPECT_EQ(*args.get<PathArg>("lk"), "/t/lk");
  EXPECT_EQ(*args.get<std::string>("lk"), "/t/lk/./");  // not a path: as sent
  const std::string nul = "invalid arguments for command t: argument nul: a NUL character can't be part of a path or name";
  EXPECT_EQ(args.get<PathArg>("nul").error(), nul);
  EXPECT_FALSE(args.get<std::string>("name"));
  EXPECT_EQ(*args.get<PathArg>("stray"), "/t/x\xFF\x80y");
  // A proper surrogate pair is one character and comes out as its four UTF-8 bytes.
  EXPECT_EQ(*args.get<PathArg>("pair"), "/t/\xF0\x9F\x98\x80");
  // The length 3 is needed because the literal would otherwise stop at its NUL. FileText keeps the
  // NUL that std::string refuses.
  EXPECT_EQ(*args.get<FileText>("body"), std::string("a\0b", 3));
  // RelPathArg collapses "//" and drops the trailing "." but accepts "/". As PathArg the relative
  // first item fails the whole list.
  EXPECT_EQ(*args.get<std::vector<RelPathArg>>("paths"), (std::vector<std::string>{"a/b", "/"}));
  // A path argument is absolute: a relative or empty one is refused.
  EXPECT_EQ(args.get<std::vector<PathArg>>("paths").error(),
            "invalid arguments for command t: argument paths: expected an absolute path, not a//b/.");
  EXPECT_EQ(args.get<PathArg>("empty").error(), "invalid arguments for command t: argument empty: a path can't be empty");
  auto both = args.decode<PathArg, std::optional<PathArg>>("lk", "absent");
  ASSERT_TRUE(both);
  EXPECT_EQ(std::get<0>(*both), "/t/lk");
  EXPECT_FALSE(std::get<1>(*both).has_value());
}

}  // namespace
}  // namespace tessel
