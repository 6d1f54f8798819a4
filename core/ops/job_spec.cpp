/*
 * Maps the words stored in job records to JobKind and ConflictPolicy, and gives each kind the name
 * it is shown under.
 */
#include "core/ops/job_spec.h"

#include <array>
#include <utility>

namespace tessel {

namespace {
// Each word must be the lowercased display name, because job_record.cpp writes the kind as
// display_name lowercased.
constexpr std::array<std::pair<std::string_view, JobKind>, 7> kKinds = {{
    {"copy", JobKind::Copy},
    {"move", JobKind::Move},
    {"trash", JobKind::Trash},
    {"delete", JobKind::Delete},
    {"extract", JobKind::Extract},
    {"compress", JobKind::Compress},
    {"sync", JobKind::Sync},
}};
}  // namespace

std::optional<JobKind> job_kind_from_word(std::string_view word) {
  for (const auto& [w, k] : kKinds) {
    if (w == word) return k;
  }
  return std::nullopt;
}

// These must be the same words that policy_word in job_record.cpp writes.
std::optional<ConflictPolicy> policy_from_word(std::string_view word) {
  if (word == "replace") return ConflictPolicy::Replace;
  if (word == "keep_both") return ConflictPolicy::KeepBoth;
  if (word == "skip") return ConflictPolicy::Skip;
  if (word == "merge") return ConflictPolicy::Merge;
  return std::nullopt;
}

std::string_view display_name(JobKind kind) {
  switch (kind) {
    case JobKind::Copy: return "Copy";
    case JobKind::Move: return "Move";
    case JobKind::Trash: return "Trash";
    case JobKind::Delete: return "Delete";
    case JobKind::Extract: return "Extract";
    case JobKind::Compress: return "Compress";
    case JobKind::Sync: return "Sync";
  }
  // This is reached only for a value outside the enum.
  return "";
}

}  // namespace tessel
