#include "core/ops/rename_journal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <unordered_set>

#include "core/entries/entry.h"
#include "core/ops/op_paths.h"
#include "core/paths/path_text.h"
#include "platform/file_ops.h"
#include "platform/state_fs.h"

namespace tessel {

namespace {

constexpr const char* kHeader = "tessel-rename 1\n";
constexpr const char* kSecondPass = "second pass\n";

// Paths are bytes: each is written as its length, ":", the bytes and "\n".
void put_field(std::string& out, const std::string& value) {
  out += std::to_string(value.size());
  out += ':';
  out += value;
  out += '\n';
}

std::optional<std::string> take_field(const std::string& in, size_t& at) {
  size_t colon = in.find(':', at);
  if (colon == std::string::npos || colon == at || colon - at > 12) return std::nullopt;
  size_t len = 0;
  for (size_t i = at; i < colon; ++i) {
    if (in[i] < '0' || in[i] > '9') return std::nullopt;
    len = len * 10 + static_cast<size_t>(in[i] - '0');
  }
  if (colon + 1 + len + 1 > in.size() || in[colon + 1 + len] != '\n') return std::nullopt;
  std::string value = in.substr(colon + 1, len);
  at = colon + 1 + len + 1;
  return value;
}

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
  if (!count) return std::nullopt;
  Recorded r;
  size_t n = std::strtoull(count->c_str(), nullptr, 10);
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

// A record's file name: "rename-<pid>-<start>-<n>.journal", naming the
// process that owns the batch.
std::string file_name(const platform::ProcessIdentity& who, uint64_t n) {
  return "rename-" + std::to_string(who.pid) + "-" + std::to_string(who.start) + "-" + std::to_string(n) + ".journal";
}

std::optional<platform::ProcessIdentity> owner_of(const std::string& name) {
  const std::string prefix = "rename-", suffix = ".journal";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t a = middle.find('-'), b = a == std::string::npos ? a : middle.find('-', a + 1);
  if (b == std::string::npos) return std::nullopt;
  return platform::ProcessIdentity{std::strtoull(middle.substr(0, a).c_str(), nullptr, 10),
                                   std::strtoull(middle.substr(a + 1, b - a - 1).c_str(), nullptr, 10)};
}

std::atomic<uint64_t> g_counter{0};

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

void put_back_from_temp(const std::string& temp, const std::string& from) {
  auto back = platform::rename_no_replace(temp, from);
  if (back || back.error().kind != platform::ErrorKind::AlreadyExists) return;
  (void)platform::rename_no_replace(temp, free_name(parent_folder(from), last_component(from)));
}

RenameJournal::RenameJournal(const std::vector<RenameStep>& steps) {
  std::string text = kHeader;
  put_field(text, std::to_string(steps.size()));
  for (const auto& s : steps) {
    put_field(text, s.from);
    put_field(text, s.temp);
    put_field(text, s.to);
  }
  std::string path = join_path(platform::state_folder(), file_name(platform::this_process(), ++g_counter));
  if (platform::write_durable(path, text)) path_ = std::move(path);
}

RenameJournal::~RenameJournal() {
  if (!path_.empty()) (void)platform::remove_file(path_);
}

void RenameJournal::first_pass_done() {
  if (!path_.empty()) (void)platform::append_durable(path_, kSecondPass);
}

void recover_renames(const std::vector<std::string>& folders) {
  const std::string folder = platform::state_folder();
  auto reader = platform::DirHandle::open(folder, platform::FollowLinks::Yes);
  if (!reader) return;
  std::vector<std::string> names;
  while (auto item = (*reader)->next()) names.push_back(std::move(item->name));
  const platform::ProcessIdentity me = platform::this_process();
  for (const auto& name : names) {
    auto owner = owner_of(name);
    if (!owner || platform::process_running(*owner)) continue;
    const std::string path = join_path(folder, name);
    auto text = platform::read_small_file(path);
    if (!text) continue;
    auto recorded = parse(*text);
    if (recorded && !touches(*recorded, folders)) continue;
    // Claimed by renaming it to this process's name: another process
    // repairing at the same time finds it gone, and should this one die
    // while repairing, the next one finds it again.
    const std::string claimed = join_path(folder, file_name(me, ++g_counter));
    if (!platform::rename_no_replace(path, claimed)) continue;
    if (recorded) repair(*recorded);
    (void)platform::remove_file(claimed);
  }
}

}  // namespace tessel
