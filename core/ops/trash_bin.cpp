/*
 * Turns the platform's trash listing into the operations the user sees. Every call reads the
 * listing afresh through listed(), and restore and delete act only on items that chosen() finds in
 * that listing by id. The results are messages for the user, and they name the trash by
 * words().trash.
 */
#include "core/ops/trash_bin.h"

#include <algorithm>
#include <map>

#include "base/words.h"

namespace tessel {

namespace {

std::string trash_word() { return std::string(words().trash); }

std::string items_text(size_t n) { return std::to_string(n) + (n == 1 ? " item" : " items"); }

Result<std::vector<platform::TrashItem>> listed() {
  auto items = platform::list_trash();
  if (!items) return fail("Couldn't read the " + trash_word() + ": " + items.error());
  return std::move(items).value();
}

// The listed items the ids name, in the order asked; each id once.
Result<std::vector<platform::TrashItem>> chosen(const std::vector<std::string>& ids) {
  TESSEL_TRY(all, listed());
  // These are pointers into all, which lives until chosen returns; if the listing holds an id
  // twice, the map keeps its last item.
  std::map<std::string, const platform::TrashItem*> by_id;
  for (const auto& item : all) by_id[item.id] = &item;
  std::vector<platform::TrashItem> out;
  std::map<std::string, bool> seen;
  for (const auto& id : ids) {
    auto it = by_id.find(id);
    // One unknown id fails the whole request before anything is touched, so a path that isn't a
    // trash item never reaches restore or delete.
    if (it == by_id.end()) return fail("An item is no longer in the " + trash_word() + ". The list has been read again.");
    // Duplicates are dropped: ids {a, a} give one item, so the message says 1 item.
    if (!seen[id]) out.push_back(*it->second);
    seen[id] = true;
  }
  return out;
}

}  // namespace

Result<std::vector<platform::TrashItem>> trash_items() {
  TESSEL_TRY(all, listed());
  // stable_sort keeps the listing's order among items deleted at the same time.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.deleted > b.deleted; });
  return all;
}

Result<std::string> restore_trash_items(const std::vector<std::string>& ids) {
  TESSEL_TRY(items, chosen(ids));
  if (items.empty()) return fail(std::string("Pick the items to restore."));
  if (auto restored = platform::restore_from_trash(items); !restored) {
    return fail("Couldn't restore: " + restored.error());
  }
  return "Restored " + items_text(items.size()) + " from the " + trash_word();
}

Result<std::string> delete_trash_items(const std::vector<std::string>& ids) {
  TESSEL_TRY(items, chosen(ids));
  if (items.empty()) return fail(std::string("Pick the items to delete."));
  if (auto deleted = platform::delete_from_trash(items); !deleted) {
    return fail("Couldn't delete " + deleted.error());
  }
  return "Deleted " + items_text(items.size()) + " for good";
}

Result<std::string> empty_trash() {
  TESSEL_TRY(items, listed());
  // An empty trash is a success with its own message, while an empty selection in restore or
  // delete fails.
  if (items.empty()) return "The " + trash_word() + " is already empty.";
  if (auto deleted = platform::delete_from_trash(items); !deleted) {
    return fail("Couldn't delete " + deleted.error());
  }
  return "Emptied the " + trash_word() + " (" + items_text(items.size()) + ")";
}

}  // namespace tessel
