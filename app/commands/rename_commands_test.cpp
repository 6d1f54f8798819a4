// rename_many through the command bridge: its answers, its failures, and
// the undo entry it leaves.
#include <gtest/gtest.h>

#include <future>

#include "app/backend.h"
#include "app/records.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::TempDir;
using testing::write_file;

// invoke answers through a callback that may run on another thread; the promise turns it into a
// call that blocks until the reply arrives.
Reply call(Backend& b, const std::string& name, const std::string& args) {
  std::promise<Reply> p;
  auto f = p.get_future();
  b.invoke(name, args, [&p](Reply r) { p.set_value(std::move(r)); });
  return f.get();
}

std::string pair(const std::string& path, const std::string& name) {
  return "[" + json_string(path) + "," + json_string(name) + "]";
}

TEST(RenameCommands, RenameManyAnswersItsUndoEntry) {
  Backend b({});
  TempDir dir;
  write_file(dir / "a.txt", "a");
  write_file(dir / "taken.txt", "t");

  // An empty list succeeds with null and leaves no undo entry, since the first real rename later
  // still gets id 1.
  Reply none = call(b, "rename_many", R"({"pairs":[]})");
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.value, "null");

  Reply refused = call(b, "rename_many", R"({"pairs":[)" + pair(dir / "a.txt", "taken.txt") + "]}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "taken.txt already exists.");

  // A pair with only one element fails to decode, so the command fails.
  Reply bad = call(b, "rename_many", R"({"pairs":[["only one"]]})");
  EXPECT_FALSE(bad.ok);

  Reply done = call(b, "rename_many", R"({"pairs":[)" + pair(dir / "a.txt", "b.txt") + "]}");
  ASSERT_TRUE(done.ok) << done.value;
  EXPECT_EQ(done.value, R"({"id":1,"label":"Rename to b.txt"})");
  EXPECT_TRUE(present(dir / "b.txt"));

  // Id 1 is the entry rename_many just answered; undoing it renames b.txt back to a.txt.
  Reply undone = call(b, "undo", R"({"id":1})");
  EXPECT_TRUE(undone.ok);
  EXPECT_EQ(undone.value, R"("Renamed 1 item back")");
  EXPECT_TRUE(present(dir / "a.txt"));
  EXPECT_FALSE(present(dir / "b.txt"));
}

}  // namespace
}  // namespace tessel
