#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/entries/entry.h"

namespace tessel {

namespace {

// An entry's record less its name, path and extension: 130 characters of
// keys, quotes and punctuation, six booleans of up to 5 characters, two
// 13-digit times and a size of up to 20 digits.
constexpr size_t kEntryRecordSize = 206;

// The listing's length, a little more rather than less (the room is only
// reserved, so more costs nothing, while a guess too low costs a copy of
// the text): each name is written twice (alone and in the path) and an
// extension is never longer than its name.
size_t expected_listing_text(const ListingSize& size, const std::string& folder) {
  return 2 + size.entries * (kEntryRecordSize + folder.size() + 1) + 3 * size.name_bytes;
}

}  // namespace

void register_entry_commands(Backend& backend) {
  backend.add("list_dir", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, bool>("path", "hidden");
    if (!args) return fail(args.error());
    auto& [path, hidden] = *args;
    // Each entry is written as it is read: a large folder is never held twice.
    JsonText text;
    JsonWriter w(text);
    w.StartArray();
    auto status = for_each_entry(
        path, hidden ? ShowHidden::Yes : ShowHidden::No,
        [&](const ListingSize& size) { text.make_room(expected_listing_text(size, path)); },
        [&w](const Entry& e) { write_json(w, e); });
    if (!status) return fail(status.error());
    w.EndArray();
    return text.take();
  });

  backend.add("stat", [](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    auto entry = stat_entry(*path);
    if (!entry) return fail(entry.error());
    return to_json(*entry);
  });
}

}  // namespace tessel
