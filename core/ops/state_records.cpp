/*
 * Names, writes and finds the journal records kept in the state folder, and provides the field
 * encoding and path checks that records rely on. A process's own record is written durably by
 * OwnRecord, appended to while work goes on and removed when the object is destroyed. Later,
 * dead_records lists the records of one kind whose owning process is no longer running, but only
 * when the folder is private. claim_record then takes a record over by renaming it, before
 * recover_records (in the header) acts on it and removes it. put_field and take_field write and
 * read the length-prefixed fields that record texts are made of.
 */
#include "core/ops/state_records.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/ops/op_paths.h"
#include "core/text/utf8.h"
#include "platform/dir_handle.h"
#include "platform/file_ops.h"

namespace tessel {

namespace {

// Counts the record names this process hands out, so two records of one kind never share a name;
// it is atomic so that threads can draw from it at the same time.
std::atomic<uint64_t> g_counter{0};

// For example, kind "rename", pid 41, start 900 and n 3 give "rename-41-900-3.journal".
std::string name_for(const std::string& kind, const platform::ProcessIdentity& who, uint64_t n) {
  return kind + "-" + std::to_string(who.pid) + "-" + std::to_string(who.start) + "-" + std::to_string(n) + ".journal";
}

bool all_digits(const std::string& s) {
  // Twenty digits is the length of the largest 64-bit value, which keeps what strtoull is given
  // within that length.
  if (s.empty() || s.size() > 20) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void note(const std::string& text) { std::fprintf(stderr, "Tessel: %s\n", lossy_utf8(text).c_str()); }

}  // namespace

std::string new_record_name(const std::string& kind) { return name_for(kind, platform::this_process(), ++g_counter); }

OwnRecord::OwnRecord(const std::string& kind, const std::string& text) {
  // Too big to be read back (dead_records reads at most kMaxRecordBytes), so path_ stays empty and
  // every other member does nothing.
  if (text.size() > kMaxRecordBytes) return;
  std::string path = join_path(platform::state_folder(), new_record_name(kind));
  // path_ is set only once the whole text is on disk; an empty path_ is the "no record" state that
  // the destructor, append, note and replace all check.
  if (platform::write_durable(path, text)) path_ = std::move(path);
}

OwnRecord::~OwnRecord() {
  if (!path_.empty()) (void)platform::remove_file(path_);
}

void OwnRecord::note(const std::string& text) {
  if (!path_.empty()) (void)platform::append_record(path_, text);
}

std::unique_ptr<OwnRecord> OwnRecord::adopt(std::string path) {
  std::unique_ptr<OwnRecord> record(new OwnRecord());
  record->path_ = std::move(path);
  return record;
}

void OwnRecord::append(const std::string& text) {
  if (!path_.empty()) (void)platform::append_durable(path_, text);
}

bool OwnRecord::replace(const std::string& target) {
  // Once the record has taken target's place it is cleared here, so the destructor does not remove
  // target.
  if (path_.empty() || !platform::replace_durable(path_, target)) return false;
  path_.clear();
  return true;
}

std::optional<platform::ProcessIdentity> record_owner(const std::string& name, const std::string& kind) {
  const std::string prefix = kind + "-", suffix = ".journal";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  // With "rename-41-900-3.journal", middle is "41-900-3": a = 2 and b = 6 give "41", "900" and
  // "3". A further dash stays in n and fails all_digits.
  std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t a = middle.find('-');
  size_t b = a == std::string::npos ? a : middle.find('-', a + 1);
  if (b == std::string::npos) return std::nullopt;
  std::string pid = middle.substr(0, a), start = middle.substr(a + 1, b - a - 1), n = middle.substr(b + 1);
  if (!all_digits(pid) || !all_digits(start) || !all_digits(n)) return std::nullopt;
  return platform::ProcessIdentity{std::strtoull(pid.c_str(), nullptr, 10), std::strtoull(start.c_str(), nullptr, 10)};
}

std::vector<DeadRecord> dead_records(const std::string& kind) {
  std::vector<DeadRecord> out;
  const std::string folder = platform::state_folder();
  auto reader = platform::DirHandle::open(folder, platform::FollowLinks::Yes);
  if (!reader) return out;
  std::vector<std::string> names;
  while (auto item = (*reader)->next()) {
    if (record_owner(item->name, kind)) names.push_back(std::move(item->name));
  }
  // The privacy check and its note come only when there are matching records to ignore.
  if (names.empty()) return out;
  // Records in a folder that others can write may have been put there by
  // them: none is acted on, and none is removed.
  if (auto why = platform::not_private_folder(folder)) {
    note("ignored the records in " + folder + ": the folder is " + *why + ".");
    return out;
  }
  for (const auto& name : names) {
    // Always present, because names holds only names that record_owner accepted.
    auto owner = record_owner(name, kind);
    // A running owner may still be writing its record, so the record is not touched.
    if (platform::process_running(*owner)) continue;
    const std::string path = join_path(folder, name);
    auto text = platform::read_own_record(path, kMaxRecordBytes);
    // A record that read_own_record refuses (for instance one over the size bound) is removed with
    // a note rather than left to be found again.
    if (!text) {
      discard_record(path, text.error());
      continue;
    }
    out.push_back(DeadRecord{path, *owner, std::move(text).value()});
  }
  return out;
}

std::optional<std::string> claim_record(const DeadRecord& record, const std::string& kind) {
  const std::string claimed = join_path(platform::state_folder(), new_record_name(kind));
  // rename_no_replace fails when another recovering process has already renamed the record away,
  // and that process then owns it.
  if (!platform::rename_no_replace(record.path, claimed)) return std::nullopt;
  return claimed;
}

void discard_record(const std::string& path, const std::string& why) {
  note("removed " + path + " without acting on it: " + why + ".");
  (void)platform::remove_file(path);
}

void remove_record(const std::string& path) { (void)platform::remove_file(path); }

void put_field(std::string& out, const std::string& value) {
  out += std::to_string(value.size());
  out += ':';
  out += value;
  out += '\n';
}

std::optional<std::string> take_field(const std::string& in, size_t& at) {
  size_t colon = in.find(':', at);
  // An empty length, or one longer than 12 digits, is malformed.
  if (colon == std::string::npos || colon == at || colon - at > 12) return std::nullopt;
  size_t len = 0;
  for (size_t i = at; i < colon; ++i) {
    if (in[i] < '0' || in[i] > '9') return std::nullopt;
    len = len * 10 + static_cast<size_t>(in[i] - '0');
  }
  // Testing len against in.size() first keeps the sum that follows from overflowing. With
  // "3:abc\n" at 0: colon is 1, len is 3, in[5] is '\n', the value is "abc" and at becomes 6.
  if (len > in.size() || colon + 1 + len + 1 > in.size() || in[colon + 1 + len] != '\n') return std::nullopt;
  std::string value = in.substr(colon + 1, len);
  at = colon + 1 + len + 1;
  return value;
}

namespace {

// The names from `at` on, separated by `sep` (or `alt`), none of them
// empty, "." or "..", nor holding `bad` (when not 0); nothing after the
// last one.
bool plain_names(std::string_view path, size_t at, char sep, char alt, char bad) {
  // Using <= makes a trailing separator yield an empty last name, which is refused.
  while (at <= path.size()) {
    size_t end = at;
    while (end < path.size() && path[end] != sep && path[end] != alt) ++end;
    std::string_view part = path.substr(at, end - at);
    if (part.empty() || part == "." || part == ".." || (bad != 0 && part.find(bad) != std::string_view::npos)) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

bool is_slash(char c) { return c == '\\' || c == '/'; }

bool windows_plain_absolute(std::string_view path) {
  if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && is_slash(path[2])) {
    return path.size() == 3 || plain_names(path, 3, '\\', '/', ':');
  }
  // A share: "\\server\share" and the names below it; the device and
  // verbatim forms ("\\.\", "\\?\") are no share.
  if (path.size() < 5 || !is_slash(path[0]) || !is_slash(path[1])) return false;
  if (path[2] == '.' || path[2] == '?') {
    if (path.size() == 3 || is_slash(path[3])) return false;
  }
  // Requires a separator after the server name, so "\\server" with no share is refused.
  return plain_names(path, 2, '\\', '/', ':') && path.find_first_of("\\/", 2) != std::string_view::npos;
}

}  // namespace

bool is_plain_absolute(const std::string& path, PathRules rules) {
  if (rules == PathRules::Windows) return windows_plain_absolute(path);
  // Refuses "/" alone and a trailing slash; plain_names then checks each name after the leading
  // one.
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  return plain_names(path, 1, '/', '/', 0);
}

bool is_plain_absolute(const std::string& path) {
  // The platform's separator picks the rules: a backslash means Windows.
  return is_plain_absolute(path, platform::kSeparator == '\\' ? PathRules::Windows : PathRules::Posix);
}

}  // namespace tessel
