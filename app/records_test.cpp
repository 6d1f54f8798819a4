// app/record_fields.json is the one list of every record's keys, in order,
// that the page and the backend share; the page's tests check its types
// against it, these check the backend's writers and argument decoders.
#include "app/records.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <future>
#include <map>

#include "app/backend.h"
#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using Fields = std::vector<std::string>;

std::map<std::string, Fields> field_table() {
  auto path = std::filesystem::path(__FILE__).parent_path() / "record_fields.json";
  std::string text = testing::read_all(path.string());
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  std::map<std::string, Fields> table;
  if (doc.HasParseError() || !doc.IsObject()) return table;
  for (const auto& m : doc.GetObject()) {
    Fields keys;
    for (const auto& k : m.value.GetArray()) keys.emplace_back(k.GetString());
    table[m.name.GetString()] = keys;
  }
  return table;
}

template <class T>
Fields keys_written(const T& record) {
  std::string text = to_json(record);
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  Fields keys;
  if (!doc.IsObject()) return keys;
  for (const auto& m : doc.GetObject()) keys.emplace_back(m.name.GetString());
  return keys;
}

TEST(RecordFields, EveryWrittenRecordHasTheTablesKeysInOrder) {
  auto table = field_table();
  ASSERT_FALSE(table.empty()) << "app/record_fields.json is missing or not a JSON object";
  std::vector<Entry> none;
  const std::string folder = "/f";
  const std::vector<std::string> no_paths;
  std::map<std::string, Fields> written = {
      // `line` is written only for a content search's results.
      {"Entry", keys_written(Entry{.line = "the matching line"})},
      {"Drive", keys_written(Drive{})},
      {"Place", keys_written(Place{})},
      {"UndoRef", keys_written(UndoRef{})},
      {"HistoryEntry", keys_written(HistoryEntry{})},
      {"UndoHistory", keys_written(UndoHistory{})},
      // `phase` is written only while a job is paused or verifying.
      {"JobEvent", keys_written([] {
         JobEvent e;
         e.phase = "paused";
         return e;
       }())},
      {"QueuedJob", keys_written(QueuedJob{})},
      {"ArchiveMember", keys_written(ArchiveRow{})},
      {"SearchEvent", keys_written(SearchEvent{0, none, false, 0})},
      {"FolderEvent", keys_written(FolderEvent{folder, none, no_paths, false, false, false})},
      {"FolderSize", keys_written(TreeTotals{})},
      {"Checksums", keys_written(Checksums{})},
      {"CompareRow", keys_written(CompareRow{})},
      {"MergeConflict", keys_written(MergeConflict{})},
      {"TextHead", keys_written(TextHead{})},
      {"HexChunk", keys_written(HexChunk{})},
      {"TrashItem", keys_written(platform::TrashItem{})},
  };
  for (const auto& [name, keys] : written) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(table.count(name)) << name << " is not in the table";
    EXPECT_EQ(keys, table[name]);
  }
  // Every record of the table is checked, here or below (the arguments).
  for (const auto& [name, keys] : table) {
    EXPECT_TRUE(written.count(name) || name == "JobSpec" || name == "SearchOpts" ||
                name == "ListingOrder") << name << " is not checked";
  }
}

std::string call(Backend& b, const std::string& name, const std::string& args) {
  std::promise<std::string> p;
  auto f = p.get_future();
  b.invoke(name, args, [&p](Reply r) { p.set_value(r.ok ? "ok" : r.value); });
  return f.get();
}

// The records the page sends are read by key: a field of the table given
// the wrong type must fail the call with a message naming it, which shows
// the decoder reads that very key.
TEST(RecordFields, EveryArgumentRecordKeyIsReadByTheDecoder) {
  auto table = field_table();
  struct Case {
    const char* record;
    const char* command;
    std::string outer;  // the arguments, "%" where the record goes
    std::map<std::string, std::string> valid;
  };
  testing::TempDir dir;
  const std::string missing = json_string(dir / "missing");
  std::string weights = "[33";
  for (int i = 1; i < 95; ++i) weights += ",33";
  weights += "]";
  const std::vector<Case> cases = {
      {"JobSpec", "queue_job", R"({"spec":%})",
       {{"kind", R"("delete")"}, {"sources", "[]"}, {"dest", missing}, {"policy", R"("skip")"},
        {"members", "[]"}, {"rels", "[]"}, {"label", R"("x")"}, {"choices", "[]"}, {"verify", "false"}}},
      {"SearchOpts", "search_start", R"({"root":)" + missing + R"(,"opts":%})",
       {{"name", R"("x")"}, {"content", R"("")"}, {"hidden", "false"}, {"max_results", "1"}}},
      {"ListingOrder", "list_dir_columns", R"({"path":)" + missing + R"(,"hidden":false,"order":%})",
       {{"by", R"("name")"}, {"desc", "false"}, {"weights", weights}, {"digit", "80"}}},
  };
  Backend b({});
  b.start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    ASSERT_TRUE(table.count(c.record));
    for (const auto& bad : table[c.record]) {
      SCOPED_TRACE(bad);
      ASSERT_TRUE(c.valid.count(bad)) << "no sample value for " << bad;
      std::string record = "{";
      for (const auto& key : table[c.record]) {
        if (record.size() > 1) record += ",";
        record += json_string(key) + ":" + (key == bad ? std::string("{\"wrong\":1}") : c.valid.at(key));
      }
      record += "}";
      std::string args = c.outer;
      args.replace(args.find('%'), 1, record);
      std::string answer = call(b, c.command, args);
      EXPECT_NE(answer.find(bad), std::string::npos) << answer;
    }
  }
}

}  // namespace
}  // namespace tessel
