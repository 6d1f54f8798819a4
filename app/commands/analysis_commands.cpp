// folder_size, checksums and compare_dirs: measuring commands that run to
// their end inside the call and answer the whole result.
#include <atomic>

#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/json.h"
#include "core/compare/compare_dirs.h"
#include "core/measure/checksums.h"
#include "core/measure/measure_tree.h"

namespace tessel {

namespace {

void write_json(JsonWriter& w, const TreeTotals& t) {
  w.StartObject();
  write_field(w, "bytes", t.bytes);
  write_field(w, "files", t.files);
  write_field(w, "dirs", t.dirs);
  w.EndObject();
}

void write_json(JsonWriter& w, const Checksums& c) {
  w.StartObject();
  write_field(w, "md5", c.md5);
  write_field(w, "sha1", c.sha1);
  write_field(w, "sha256", c.sha256);
  write_field(w, "sha512", c.sha512);
  write_field(w, "crc32", c.crc32);
  write_field(w, "size", c.size);
  w.EndObject();
}

void write_json(JsonWriter& w, const CompareRow& r) {
  w.StartObject();
  write_field(w, "rel", r.rel);
  write_field(w, "is_dir", r.is_dir);
  write_field(w, "status", r.status);
  write_field(w, "left_size", r.left_size);
  write_field(w, "right_size", r.right_size);
  write_field(w, "left_modified", r.left_modified);
  write_field(w, "right_modified", r.right_modified);
  w.EndObject();
}

// to_json() can't see the writers above (they are local to this file and
// the records live in namespace tessel), so the records are written here.
template <class T>
std::string record_json(const T& record) {
  JsonText text;
  JsonWriter w(text);
  write_json(w, record);
  return text.take();
}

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
    return record_json(measure_tree({*path}, never));
  });

  backend.add("checksums", [](const Call& call) -> CommandResult {
    auto path = call.args.get<PathArg>("path");
    if (!path) return fail(path.error());
    auto sums = checksums(*path);
    if (!sums) return fail(sums.error());
    return record_json(*sums);
  });

  backend.add("compare_dirs", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<PathArg, PathArg, bool, bool>("left", "right", "recursive", "byContent");
    if (!args) return fail(args.error());
    auto& [left, right, recursive, by_content] = *args;
    auto rows = compare_dirs(left, right, recursive ? Recurse::Yes : Recurse::No,
                             by_content ? ByContent::Yes : ByContent::No);
    return rows_json(rows);
  });
}

}  // namespace tessel
