// folder_size, checksums and compare_dirs: measuring commands that run to
// their end inside the call and answer the whole result.
#include <atomic>

#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/records.h"
#include "core/compare/compare_dirs.h"
#include "core/measure/checksums.h"
#include "core/measure/measure_tree.h"

namespace tessel {

namespace {

// A row's record without its path: 95 characters of keys and punctuation,
// and values that seldom pass 65 together (a verdict, two sizes, two
// 13-digit times). A guess too low costs one doubling of the text.
constexpr size_t kRowRecordSize = 160;

std::string rows_json(const std::vector<CompareRow>& rows) {
  // Room for the whole answer is made once: tens of thousands of rows come
  // to megabytes, and every time a buffer that size grows it is copied.
  size_t expected = 2;
  for (const auto& r : rows) expected += kRowRecordSize + r.rel.size();
  JsonText text(expected);
  JsonWriter w(text);
  w.StartArray();
  for (const auto& r : rows) write_json(w, r);
  w.EndArray();
  return text.take();
}

}  // namespace

void register_analysis_commands(Backend& backend) {
  backend.add("folder_size", [](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    const std::atomic<bool> never{false};
    return to_json(measure_tree({*path}, never));
  }, Lane::Walk);

  backend.add("checksums", [](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    auto sums = checksums(*path);
    if (!sums) return fail(sums.error());
    return to_json(*sums);
  }, Lane::Walk);

  backend.add("compare_dirs", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, PathArg, bool, bool>("left", "right", "recursive", "byContent");
    if (!args) return fail(args.error());
    auto& [left, right, recursive, by_content] = *args;
    auto rows = compare_dirs(left, right, recursive ? Recurse::Yes : Recurse::No,
                             by_content ? ByContent::Yes : ByContent::No);
    return rows_json(rows);
  }, Lane::Walk);
}

}  // namespace tessel
