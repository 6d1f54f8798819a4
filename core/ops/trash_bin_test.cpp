// The Trash as a place, on a private home's trash: restoring and deleting
// by the ids the listing gives, and refusing anything that is not an item
// of a trash.
#include "core/ops/trash_bin.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// The listed items that came from `folder`: other trashes of the machine
// may hold items of other programs.
std::vector<platform::TrashItem> from(const std::string& folder) {
  auto items = trash_items();
  EXPECT_TRUE(items) << items.error();
  std::vector<platform::TrashItem> out;
  for (auto& item : *items) {
    if (item.folder == folder) out.push_back(item);
  }
  return out;
}

const platform::TrashItem& named(const std::vector<platform::TrashItem>& items, const std::string& name) {
  return *std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.name == name; });
}

TEST(TrashBin, RestoresAndDeletesByIdAndRefusesWhatIsNotInATrash) {
  testing::PrivateHome home;
  TempDir dir;
  write_file(dir / "letter.txt", "dear");
  write_file(dir / "old/inside.txt", "x");
  write_file(dir / "bystander.txt", "mine");
  for (const char* name : {"letter.txt", "old"}) ASSERT_TRUE(platform::move_to_trash(dir / name)) << name;

  auto items = from(dir.path());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(named(items, "old").is_dir);
  EXPECT_FALSE(named(items, "letter.txt").is_dir);
  EXPECT_GT(named(items, "old").deleted, 0);

  // An id that names no trash item is refused and nothing is touched: not
  // a file of the user, not an item already gone.
  const std::string bystander = dir / "bystander.txt";
  for (const auto& ids : std::vector<std::vector<std::string>>{{bystander}, {named(items, "old").id, bystander}}) {
    auto refused = delete_trash_items(ids);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "An item is no longer in the Trash. The list has been read again.");
    EXPECT_EQ(read_all(bystander), "mine");
    EXPECT_EQ(from(dir.path()).size(), 2u);
  }

  EXPECT_EQ(*restore_trash_items({named(items, "letter.txt").id}), "Restored 1 item from the Trash");
  EXPECT_EQ(read_all(dir / "letter.txt"), "dear");
  EXPECT_EQ(*delete_trash_items({named(items, "old").id, named(items, "old").id}), "Deleted 1 item for good");
  EXPECT_TRUE(from(dir.path()).empty());
  EXPECT_FALSE(present(dir / "old"));
  // Nothing is left behind in the trash either.
  EXPECT_FALSE(present(home.trash() + "/files/old"));
  EXPECT_FALSE(present(home.trash() + "/info/old.trashinfo"));
  EXPECT_FALSE(restore_trash_items({}));
}

TEST(TrashBin, DeletesALinkAsItselfNeverWhatItPointsTo) {
  testing::PrivateHome home;
  TempDir dir;
  write_file(dir / "target/kept.txt", "kept");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  ASSERT_TRUE(platform::move_to_trash(dir / "link"));
  auto items = from(dir.path());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].is_dir);
  ASSERT_TRUE(delete_trash_items({items[0].id}));
  EXPECT_EQ(read_all(dir / "target/kept.txt"), "kept");
}

}  // namespace
}  // namespace tessel
