/*
 * Keeps a crash-recovery record for each extraction: the constructor writes a header, the staging
 * folder, the target and the mode ("into" or "new") as one OwnRecord, and placing() appends a
 * marker once the tool is done. recover_extracts hands every record of the "extract" kind to
 * recover_records together with a parser, a verdict and a repair step. Records whose paths don't
 * match the shape an extraction writes are discarded with a reason. A record that is repaired
 * either gets its placing finished into an existing target or has its staging folder removed.
 */
#include "core/archive/extract_journal.h"

#include <algorithm>

#include "core/archive/archive_jobs.h"
#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/ops/op_paths.h"
#include "core/ops/state_records.h"
#include "platform/file_ops.h"
#include "platform/state_fs.h"
#include "platform/trash.h"

namespace tessel {

namespace {

constexpr const char* kKind = "extract";
constexpr const char* kHeader = "tessel-extract 1\n";
constexpr const char* kPlacing = "placing\n";
constexpr const char* kStagingPrefix = ".tessel-extract-";

struct Recorded {
  std::string staging;
  std::string dest;
  bool into_existing = false;
  bool placing = false;
};

// Reads a record such as the header, then "/d/Out/.tessel-extract-1", "/d/Out", "into", with an
// optional "placing\n" after them. Each field is read only when the one before it was found.
std::optional<Recorded> parse(const std::string& text) {
  const std::string header = kHeader;
  if (text.compare(0, header.size(), header) != 0) return std::nullopt;
  size_t at = header.size();
  auto staging = take_field(text, at);
  auto dest = staging ? take_field(text, at) : std::nullopt;
  auto mode = dest ? take_field(text, at) : std::nullopt;
  // A missing field or a mode other than "into" or "new" rejects the whole record.
  if (!mode || (*mode != "into" && *mode != "new")) return std::nullopt;
  // `placing` is set only when the rest of the text is exactly the marker, so any other trailing
  // text counts as not placing.
  return Recorded{std::move(*staging), std::move(*dest), *mode == "into",
                  text.compare(at, std::string::npos, kPlacing) == 0};
}

// Why the record is not one an extraction writes, or nothing: plain
// absolute paths, and a hidden folder of ours in the target (or beside it).
std::optional<std::string> untrusted(const Recorded& r) {
  if (!is_plain_absolute(r.staging) || !is_plain_absolute(r.dest)) return "a path that is not a plain absolute path";
  if (last_component(r.staging).rfind(kStagingPrefix, 0) != 0) return "a folder that is not one of Tessel's";
  // Into an existing target the staging folder must sit inside it, for example
  // "/d/Out/.tessel-extract-1" for "/d/Out". For a new target it must sit beside it, for example
  // "/d/.tessel-extract-1" for "/d/Out".
  if (parent_folder(r.staging) != (r.into_existing ? r.dest : parent_folder(r.dest))) {
    return "a folder outside the target";
  }
  return std::nullopt;
}

// Links are not followed, so a link named like the staging folder is not taken for it.
bool is_folder(const std::string& path) {
  auto info = platform::node_info(path, platform::FollowLinks::No);
  return info && info->type == platform::NodeType::Folder;
}

void repair(const Recorded& r) {
  if (!is_folder(r.staging)) return;
  // Placing is finished only when the marker was written, the target existed, and it is still a
  // folder. In every other case the staging folder is simply removed.
  if (r.placing && r.into_existing && is_folder(r.dest)) {
    std::vector<std::string> added, replaced;
    (void)place_extracted(
        r.staging, r.dest,
        [](const platform::DirHandle& folder, const std::string& name, const std::string&) -> Result<Ok> {
          // Each item already in the target is moved to the Trash before the extracted item takes
          // its place. The lists and the result of placement are not used here.
          auto trashed = platform::move_to_trash(folder, name);
          if (!trashed) return fail(trashed.error());
          return Ok{};
        },
        added, replaced);
  }
  // What is left there came from the archive alone.
  (void)platform::remove_tree(r.staging);
}

}  // namespace

namespace {

// The field order here is the order `parse` reads back.
std::string record_text(const std::string& staging, const std::string& dest, bool into_existing) {
  std::string text = kHeader;
  put_field(text, staging);
  put_field(text, dest);
  put_field(text, into_existing ? "into" : "new");
  return text;
}

}  // namespace

ExtractJournal::ExtractJournal(const std::string& staging, const std::string& dest, bool into_existing)
    : record_(kKind, record_text(staging, dest, into_existing)) {}

ExtractJournal::~ExtractJournal() = default;

// Appended after the tool ends, this marker makes recovery finish the placing instead of
// discarding the staging folder.
void ExtractJournal::placing() { record_.append(kPlacing); }

void recover_extracts(const std::vector<std::string>& folders) {
  recover_records(
      kKind, parse,
      [&](const std::optional<Recorded>& recorded) {
        using Do = RecordVerdict::Do;
        if (!recorded) return RecordVerdict{};
        if (auto why = untrusted(*recorded)) return RecordVerdict{Do::Discard, "it holds " + *why};
        // An empty `folders` claims every record. Otherwise a record into a folder not in the list
        // is left for a later recovery.
        const bool ours = folders.empty() || std::find(folders.begin(), folders.end(), recorded->dest) != folders.end();
        return ours ? RecordVerdict{} : RecordVerdict{Do::Leave, {}};
      },
      [](const Recorded& recorded) { repair(recorded); });
}

}  // namespace tessel
