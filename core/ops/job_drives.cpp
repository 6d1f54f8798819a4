#include "core/ops/job_drives.h"

#include <algorithm>
#include <optional>

#include "core/ops/op_paths.h"
#include "platform/fs.h"

namespace tessel {

namespace {

// The drive of `path`, or of the nearest folder above it that exists (a
// destination the job will make, an archive it will write).
std::optional<uint64_t> drive_of(std::string path) {
  for (int up = 0; up < 64 && !path.empty(); ++up) {
    if (auto info = platform::node_info(path, platform::FollowLinks::Yes)) return info->device;
    std::string parent = parent_folder(path);
    if (parent == path) break;
    path = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace

std::vector<uint64_t> job_drives(const JobSpec& spec) {
  std::vector<uint64_t> drives;
  std::vector<std::string> paths = spec.sources;
  if (spec.dest) paths.push_back(*spec.dest);
  for (const auto& path : paths) {
    auto drive = drive_of(path);
    if (!drive) return {};
    drives.push_back(*drive);
  }
  std::sort(drives.begin(), drives.end());
  drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
  return drives;
}

}  // namespace tessel
