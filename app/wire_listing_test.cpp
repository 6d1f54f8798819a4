/*
 * Checks the compact listing by expanding it again as the page would and comparing the result with
 * list_dir's own JSON of the same entries. It also checks that each extension is written once,
 * that only paths other than the folder plus the name are listed, that times outside the exact
 * range turn deltas off, the empty listing's exact text, and which commands map to a compact one.
 */
#include "app/wire_listing.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "app/args.h"
#include "app/json.h"
#include "app/json_read.h"
#include "app/records.h"

namespace tessel {
namespace {

// The path is the folder plus the name, so the writer can drop it, and every size is 7.
Entry entry(std::string folder, std::string name, std::string ext, int64_t modified, int64_t created) {
  Entry e;
  e.path = folder + name;
  e.name = std::move(name);
  e.ext = std::move(ext);
  e.modified = modified;
  e.created = created;
  e.size = 7;
  return e;
}

// The page's expansion, written again here: the records the columns stand for.
std::string expand(const std::string& wire) {
  rapidjson::Document d;
  EXPECT_TRUE(parse_json(wire, d)) << wire;
  // Text as the backend reads it back: "\udcXX" escapes become their bytes.
  auto text = [](const JsonValue& v) { return ArgDecoder<std::string>::decode(v).value(); };
  const auto& names = d["names"].GetArray();
  std::vector<Entry> out(names.Size());
  bool deltas = d["deltas"].GetBool();
  // A running total: with deltas, each modified time is the sum of all deltas up to it.
  int64_t mtime = 0;
  for (rapidjson::SizeType i = 0; i < names.Size(); ++i) {
    Entry& e = out[i];
    e.name = text(names[i]);
    e.path = text(d["dir"]) + e.name;
    int f = d["flags"][i].GetInt();
    e.is_dir = f & 1, e.hidden = f & 2, e.system = f & 4, e.readonly = f & 8, e.is_link = f & 16, e.broken_link = f & 32;
    e.size = d["size"][i].GetUint64();
    mtime = deltas ? mtime + d["modified"][i].GetInt64() : d["modified"][i].GetInt64();
    e.modified = mtime;
    // With deltas, a created time is its own entry's modified time plus its delta, not the
    // previous entry's.
    e.created = deltas ? mtime + d["created"][i].GetInt64() : d["created"][i].GetInt64();
    e.ext = text(d["exts"][d["ext"][i].GetUint()]);
  }
  // The listed paths replace dir plus name after the loop, for those entries only.
  for (const auto& p : d["paths"].GetArray()) out[p[0].GetUint()].path = text(p[1]);
  return to_json(out);
}

TEST(WireListing, ExpandsToTheListingsOwnRecords) {
  std::vector<Entry> entries = {
      entry("/f/", "a.txt", "txt", 1700000000123, 1690000000000),
      entry("/f/", "b.TXT", "txt", 1600000000000, 1700000000999),
      entry("/f/", "sub", "", 0, 0),
      entry("/f/", "caf\xe9\".md", "md", 1, 2),
      entry("/f/", "quote\"\\\n", "", 5, 5),
  };
  entries[2].is_dir = true;
  // Every flag bit is set on one entry or the other, so each bit is checked on the way back.
  entries[2].hidden = entries[2].readonly = entries[2].system = true;
  entries[3].is_link = entries[3].broken_link = true;
  // A path that is not the folder and the name keeps its own path.
  entries[4].path = "/elsewhere/quote";
  std::string wire = wire_listing(entries);
  EXPECT_EQ(expand(wire), to_json(entries));
  // Each extension once; the odd path alone among the paths; small deltas.
  EXPECT_NE(wire.find(R"("exts":["txt","","md"],"ext":[0,0,1,2,1])"), std::string::npos) << wire;
  EXPECT_NE(wire.find(R"("paths":[[4,"/elsewhere/quote"]])"), std::string::npos) << wire;
  EXPECT_NE(wire.find(R"("deltas":true)"), std::string::npos) << wire;
  EXPECT_NE(wire.find("caf\\udce9\\\".md"), std::string::npos) << wire;
}

TEST(WireListing, TimesBeyondExactNumbersAreWrittenWhole) {
  // Each value lies outside 0 to 2^53 - 1, so every listing holding one must turn deltas off and
  // write its times whole.
  for (int64_t odd : {int64_t{1} << 53, int64_t{-5}, INT64_MAX, INT64_MIN}) {
    std::vector<Entry> entries = {entry("/", "x", "", 1000, 2000), entry("/", "y", "", odd, 3)};
    std::string wire = wire_listing(entries);
    EXPECT_NE(wire.find(R"("deltas":false)"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\"modified\":[1000," + std::to_string(odd) + "]"), std::string::npos) << wire;
    EXPECT_EQ(expand(wire), to_json(entries));
  }
}

TEST(WireListing, EmptyListingAndTheCommandsThatHaveAForm) {
  // With no first entry, dir stays empty; with no order asked for, the answer has no order key.
  EXPECT_EQ(wire_listing({}),
            R"({"dir":"","names":[],"paths":[],"exts":[],"ext":[],"flags":[],"size":[],"deltas":true,"modified":[],"created":[]})");
  EXPECT_EQ(wire_command("list_dir"), "list_dir_columns");
  EXPECT_EQ(wire_command("stat"), "stat");
  EXPECT_EQ(wire_command("list_dir_columns"), "list_dir_columns");
}

}  // namespace
}  // namespace tessel
