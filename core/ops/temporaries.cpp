#include "core/ops/temporaries.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/ops/state_records.h"
#include "platform/dir_handle.h"
#include "platform/file_ops.h"
#include "platform/state_fs.h"

namespace tessel {

namespace {

constexpr const char* kKind = "temporaries";
constexpr const char* kHeader = "tessel-temporaries 1\n";

struct Recorded {
  uint64_t pid = 0;
  std::string prefix;  // ".tessel-copy-<pid>-"
  std::vector<std::string> folders;
};

// The process id and the folders; a folder whose field was cut short by
// the kill is left out.
std::optional<Recorded> parse(const std::string& text) {
  const std::string header = kHeader;
  if (text.compare(0, header.size(), header) != 0) return std::nullopt;
  size_t at = header.size();
  auto pid = take_field(text, at);
  if (!pid || pid->empty() || pid->size() > 20 || pid->find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  Recorded r{std::strtoull(pid->c_str(), nullptr, 10), ".tessel-copy-" + *pid + "-", {}};
  while (auto folder = take_field(text, at)) r.folders.push_back(std::move(*folder));
  return r;
}

bool is_copy_of(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

void remove_copies(const std::string& folder, const std::string& prefix) {
  auto reader = platform::DirHandle::open(folder, platform::FollowLinks::No);
  if (!reader) return;
  std::vector<std::string> names;
  while (auto item = (*reader)->next()) {
    if (is_copy_of(item->name, prefix)) names.push_back(std::move(item->name));
  }
  for (const auto& name : names) {
    const std::string path = join_path(folder, name);
    auto info = platform::node_info(path, platform::FollowLinks::No);
    if (info && info->type == platform::NodeType::File) (void)platform::remove_file(path);
  }
}

}  // namespace

void recover_temporaries() {
  recover_records(
      kKind, parse,
      [](const std::optional<Recorded>& recorded) {
        // The names carry the process id alone: while another process has
        // that id, copies under them may be its own, so they wait for a
        // later start.
        const bool in_use = recorded && platform::pid_in_use(recorded->pid);
        return in_use ? RecordVerdict{RecordVerdict::Do::Leave, {}} : RecordVerdict{};
      },
      [](const Recorded& recorded) {
        // Only folders named as the copy names them: absolute, without "..".
        for (const auto& folder : recorded.folders) {
          if (folder == "/" || is_plain_absolute(folder)) remove_copies(folder, recorded.prefix);
        }
      });
}

}  // namespace tessel
