// JobSpec: the request for one long file operation, carried by value from
// queue_job to the job worker.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessel {

enum class JobKind { Copy, Move, Trash, Delete, Extract, Compress, Sync };
enum class ConflictPolicy { Replace, KeepBoth, Skip };

struct JobSpec {
  JobKind kind = JobKind::Copy;
  std::vector<std::string> sources;
  std::optional<std::string> dest;
  std::optional<ConflictPolicy> policy;
  std::vector<std::string> members;
  std::vector<std::string> rels;
  std::string label;
};

}  // namespace tessel
