#include "core/ops/rename_journal.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "core/entries/entry.h"
#include "core/ops/op_paths.h"
#include "core/ops/state_records.h"
#include "core/paths/path_text.h"
#include "platform/file_ops.h"
#include "platform/state_fs.h"

namespace tessel {

namespace {

constexpr const char* kKind = "rename";
constexpr const char* kHeader = "tessel-rename 1\n";
constexpr const char* kSecondPass = "second pass\n";

struct Recorded {
  std::vector<RenameStep> steps;
  bool second_pass = false;
};

// The plan in `text`; nullopt when it was never written whole (the process
// died before its first rename).
std::optional<Recorded> parse(const std::string& text) {
  const std::string header = kHeader;
  if (text.compare(0, header.size(), header) != 0) return std::nullopt;
  size_t at = header.size();
  auto count = take_field(text, at);
  if (!count || count->empty() || count->size() > 12) return std::nullopt;
  Recorded r;
  size_t n = std::strtoull(count->c_str(), nullptr, 10);
  // Each step takes at least six bytes: a count past that is not ours.
  if (n > text.size() / 6) return std::nullopt;
  for (size_t i = 0; i < n; ++i) {
    auto from = take_field(text, at);
    auto temp = from ? take_field(text, at) : std::nullopt;
    auto to = temp ? take_field(text, at) : std::nullopt;
    if (!to) return std::nullopt;
    r.steps.push_back(RenameStep{std::move(*from), std::move(*temp), std::move(*to)});
  }
  r.second_pass = text.compare(at, std::string::npos, kSecondPass) == 0;
  return r;
}

// A temporary name a batch gives: ".tessel-rename-<pid>-<n>".
std::optional<std::string> temporary_pid(const std::string& name) {
  const std::string prefix = ".tessel-rename-";
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash + 1 == name.size()) return std::nullopt;
  std::string pid = name.substr(prefix.size(), dash - prefix.size());
  if (pid.find_first_not_of("0123456789") != std::string::npos ||
      name.find_first_not_of("0123456789", dash + 1) != std::string::npos) {
    return std::nullopt;
  }
  return pid;
}

// Why the recorded plan is not one this program makes, or nothing: every
// step keeps its item in one folder (plain absolute paths, no ".."), under
// a temporary name of one and the same process. (The record itself may
// have been taken over by a process that died while repairing it, so its
// name need not name that process.)
std::optional<std::string> untrusted(const Recorded& r) {
  std::optional<std::string> batch_pid;
  for (const auto& s : r.steps) {
    if (!is_plain_absolute(s.from) || !is_plain_absolute(s.temp) || !is_plain_absolute(s.to)) {
      return "a path that is not a plain absolute path";
    }
    const std::string folder = parent_folder(s.from);
    if (parent_folder(s.temp) != folder || parent_folder(s.to) != folder) return "a step that leaves its folder";
    auto pid = temporary_pid(last_component(s.temp));
    if (!pid || (batch_pid && *pid != *batch_pid)) return "a temporary name that is not one of Tessel's";
    batch_pid = pid;
  }
  return std::nullopt;
}

void repair(const Recorded& r) {
  if (r.second_pass) {
    for (const auto& s : r.steps) {
      if (!platform::node_info(s.temp, platform::FollowLinks::No)) continue;
      if (!platform::rename_no_replace(s.temp, s.to)) put_back_from_temp(s.temp, s.from);
    }
    return;
  }
  for (auto it = r.steps.rbegin(); it != r.steps.rend(); ++it) {
    if (platform::node_info(it->temp, platform::FollowLinks::No)) put_back_from_temp(it->temp, it->from);
  }
}

bool touches(const Recorded& r, const std::vector<std::string>& folders) {
  if (folders.empty()) return true;
  std::unordered_set<std::string> recorded;
  for (const auto& s : r.steps) recorded.insert(parent_folder(s.from));
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return recorded.count(f) > 0; });
}

}  // namespace

std::string temp_prefix(uint64_t pid) { return ".tessel-rename-" + std::to_string(pid) + "-"; }

void put_back_from_temp(const std::string& temp, const std::string& from) {
  auto back = platform::rename_no_replace(temp, from);
  if (back || back.error().kind != platform::ErrorKind::AlreadyExists) return;
  (void)platform::rename_no_replace(temp, free_name(parent_folder(from), last_component(from)));
}

namespace {

std::string record_text(const std::vector<RenameStep>& steps) {
  std::string text = kHeader;
  put_field(text, std::to_string(steps.size()));
  for (const auto& s : steps) {
    put_field(text, s.from);
    put_field(text, s.temp);
    put_field(text, s.to);
  }
  return text;
}

}  // namespace

// A plan too big to be read back runs without a record (OwnRecord), as when
// the state folder can't be written.
RenameJournal::RenameJournal(const std::vector<RenameStep>& steps) : record_(kKind, record_text(steps)) {}

RenameJournal::~RenameJournal() = default;

void RenameJournal::first_pass_done() { record_.append(kSecondPass); }

void recover_renames(const std::vector<std::string>& folders) {
  recover_records(
      kKind, parse,
      [&](const std::optional<Recorded>& recorded) {
        using Do = RecordVerdict::Do;
        if (!recorded) return RecordVerdict{};
        if (auto why = untrusted(*recorded)) return RecordVerdict{Do::Discard, "it holds " + *why};
        return touches(*recorded, folders) ? RecordVerdict{} : RecordVerdict{Do::Leave, {}};
      },
      [](const Recorded& recorded) { repair(recorded); });
}

}  // namespace tessel
