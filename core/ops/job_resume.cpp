#include "core/ops/job_resume.h"

#include "core/entries/entry.h"
#include "core/errors/error_text.h"
#include "core/ops/merge.h"
#include "core/ops/transfer.h"
#include "core/paths/path_text.h"
#include "platform/file_ops.h"
#include "platform/fs.h"

namespace tessel {

namespace {

using platform::FollowLinks;
using platform::NodeType;

std::optional<platform::NodeInfo> info_of(const std::string& path) {
  auto info = platform::node_info(path, FollowLinks::No);
  if (!info) return std::nullopt;
  return *info;
}

bool same_file(const platform::NodeInfo& a, const platform::NodeInfo& b) {
  return a.type == NodeType::File && b.type == NodeType::File && a.size == b.size &&
         a.modified.sec == b.modified.sec && a.modified.nsec == b.modified.nsec;
}

// Every file below the folder `from` whose counterpart below `to` is whole
// and identical: the target path, with the source's size.
void identical_below(const std::string& from, const std::string& to,
                     std::vector<std::pair<std::string, std::string>>& pairs, uint64_t& bytes) {
  auto entries = list_dir(from, ShowHidden::Yes);
  if (!entries) return;
  for (const auto& e : *entries) {
    const std::string source = join_path(from, e.name);
    const std::string target = join_path(to, e.name);
    auto s = info_of(source);
    auto t = info_of(target);
    if (!s || !t) continue;
    if (s->type == NodeType::Folder && t->type == NodeType::Folder) {
      identical_below(source, target, pairs, bytes);
    } else if (same_file(*s, *t)) {
      pairs.emplace_back(source, target);
      bytes += s->size;
    }
  }
}

}  // namespace

ResumedPart resume_copy(const JobSpec& spec, CopyRecord& record, JobProgress& progress) {
  ResumedPart part;
  for (const auto& source : spec.sources) {
    auto earlier = spec.earlier_targets.find(source);
    auto s = info_of(source);
    auto t = earlier == spec.earlier_targets.end() ? std::nullopt : info_of(earlier->second);
    if (!s || !t) {
      part.remaining.push_back(source);
      continue;
    }
    if (auto cancel = progress.check_cancel()) {
      part.error = std::move(cancel);
      return part;
    }
    const std::string& target = earlier->second;
    if (same_file(*s, *t)) {
      progress.advance(s->size, source);
    } else if (s->type == NodeType::Folder && t->type == NodeType::Folder) {
      std::vector<std::pair<std::string, std::string>> pairs;
      uint64_t bytes = 0;
      identical_below(source, target, pairs, bytes);
      ConflictChoices choices = spec.choices;
      for (const auto& pair : pairs) choices[pair.second] = ConflictPolicy::Skip;
      progress.advance(bytes, source);
      if (auto failed = merge_copy(source, target, choices, record, progress)) {
        part.error = std::move(failed);
        return part;
      }
    } else {
      // Not what the killed job made (a file changed since): copied again
      // by the ordinary rules, which keep what is there.
      part.remaining.push_back(source);
      continue;
    }
    // The whole target counts as this job's copy, as it would have.
    record.created.push_back(target);
    if (auto stamp = stamp_of(target)) record.stamps[target] = *stamp;
  }
  return part;
}

ResumedPart resume_move(const JobSpec& spec, MoveRecord& record, JobProgress& progress) {
  ResumedPart part;
  for (const auto& source : spec.sources) {
    auto earlier = spec.earlier_targets.find(source);
    if (earlier == spec.earlier_targets.end()) {
      part.remaining.push_back(source);
      continue;
    }
    if (auto cancel = progress.check_cancel()) {
      part.error = std::move(cancel);
      return part;
    }
    const std::string& target = earlier->second;
    auto s = info_of(source);
    auto t = info_of(target);
    if (!s && t) {
      // Moved before the kill: the rename, or the copy and then the removal.
      record.moves.emplace_back(source, target);
      continue;
    }
    if (!s || !t) {
      part.remaining.push_back(source);
      continue;
    }
    // Both there: a move across drives was copying or removing. What is
    // there whole and identical is made durable, then its source goes.
    std::vector<std::pair<std::string, std::string>> pairs;
    uint64_t bytes = 0;
    if (same_file(*s, *t)) {
      pairs.emplace_back(source, target);
      bytes = s->size;
    } else if (s->type == NodeType::Folder && t->type == NodeType::Folder) {
      identical_below(source, target, pairs, bytes);
    } else {
      part.remaining.push_back(source);
      continue;
    }
    if (!pairs.empty()) {
      if (auto flushed = platform::flush_to_disk(target); !flushed) {
        part.error = io_error_message(flushed.error(), target);
        return part;
      }
      for (const auto& pair : pairs) {
        if (auto removed = platform::remove_file(pair.first); !removed) {
          part.error = io_error_message(removed.error(), pair.first);
          return part;
        }
      }
      progress.advance(bytes, source);
    }
    if (s->type == NodeType::Folder) {
      if (auto failed = merge_move(source, target, spec.choices, record, progress)) {
        part.error = std::move(failed);
        return part;
      }
    }
    record.moves.emplace_back(source, target);
  }
  return part;
}

}  // namespace tessel
