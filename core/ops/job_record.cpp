/*
 * Turns a JobSpec into the text of its job record and back, and finds the records that dead
 * processes left. The record is a fixed header, then fields in a fixed order: kind word, dest
 * flag, dest, policy word, label, verify flag, three counted lists (sources, members, rels), the
 * counted choice pairs, and then any number of target notes appended as the job goes.
 * parse_job_record reads the fields in that same order, so the writer and the reader must change
 * together. interrupted_jobs sorts the dead records into the order they were made, parses each
 * one, and claims it. TargetNotes keeps a thread-local pointer, so each worker thread sees only
 * the notes of its own job.
 */
#include "core/ops/job_record.h"

#include <algorithm>
#include <cstdlib>

namespace tessel {

namespace {

constexpr const char* kKind = "job";
constexpr const char* kHeader = "tessel-job 1\n";
constexpr const char* kTarget = "target";

// The word is the lowercased display name, so "Copy" becomes "copy". That is the word
// job_kind_from_word accepts, which means the two tables in job_spec.cpp must stay in step.
std::string kind_word(JobKind kind) {
  std::string word(display_name(kind));
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return word;
}

// An absent policy is written as an empty field, and parse_job_record reads an empty field as "no
// policy". For that reason no policy may ever have "" as its word.
std::string policy_word(const std::optional<ConflictPolicy>& policy) {
  if (!policy) return "";
  switch (*policy) {
    case ConflictPolicy::Replace: return "replace";
    case ConflictPolicy::KeepBoth: return "keep_both";
    case ConflictPolicy::Skip: return "skip";
    case ConflictPolicy::Merge: return "merge";
  }
  return "";
}

// A list is its item count as one field, followed by one field per item.
void put_list(std::string& out, const std::vector<std::string>& items) {
  put_field(out, std::to_string(items.size()));
  for (const auto& item : items) put_field(out, item);
}

// Only 1 to 9 decimal digits are accepted, so std::stoul can neither throw nor overflow; the
// largest count is 999999999. A field such as "", "-1" or "12a" gives nullopt.
std::optional<size_t> take_count(const std::string& in, size_t& at) {
  auto field = take_field(in, at);
  if (!field || field->empty() || field->size() > 9 ||
      !std::all_of(field->begin(), field->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoul(*field);
}

// If the text ends before `n` items have been read, the whole list fails instead of coming back
// short.
std::optional<std::vector<std::string>> take_list(const std::string& in, size_t& at) {
  auto n = take_count(in, at);
  if (!n) return std::nullopt;
  std::vector<std::string> items;
  for (size_t i = 0; i < *n; ++i) {
    auto item = take_field(in, at);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  return items;
}

thread_local TargetNotes* t_notes = nullptr;

}  // namespace

// dest is written as a flag plus a value, so an absent dest is told apart from an empty one.
std::string job_record_text(const JobSpec& spec) {
  std::string out = kHeader;
  put_field(out, kind_word(spec.kind));
  put_field(out, spec.dest ? "1" : "0");
  put_field(out, spec.dest.value_or(""));
  put_field(out, policy_word(spec.policy));
  put_field(out, spec.label);
  put_field(out, spec.verify ? "1" : "0");
  put_list(out, spec.sources);
  put_list(out, spec.members);
  put_list(out, spec.rels);
  // Each choice always has a policy, so the policy word written here is never empty.
  put_field(out, std::to_string(spec.choices.size()));
  for (const auto& [path, policy] : spec.choices) {
    put_field(out, path);
    put_field(out, policy_word(policy));
  }
  // The targets a resumed job took over go again, so a second kill loses
  // none of them.
  for (const auto& [source, target] : spec.earlier_targets) out += target_note_text(source, target);
  return out;
}

// A note is three fields: the tag "target", the source and the chosen target. Notes are appended
// after the spec, and this function also writes them while the job runs.
std::string target_note_text(const std::string& source, const std::string& target) {
  std::string out;
  put_field(out, kTarget);
  put_field(out, source);
  put_field(out, target);
  return out;
}

std::optional<JobSpec> parse_job_record(const std::string& text) {
  const std::string header = kHeader;
  // If the text is shorter than the header, or begins with anything else, the record is refused.
  if (text.compare(0, header.size(), header) != 0) return std::nullopt;
  size_t at = header.size();
  JobSpec spec;
  auto kind = take_field(text, at);
  auto has_dest = take_field(text, at);
  auto dest = take_field(text, at);
  auto policy = take_field(text, at);
  auto label = take_field(text, at);
  auto verify = take_field(text, at);
  if (!kind || !has_dest || !dest || !policy || !label || !verify) return std::nullopt;
  auto k = job_kind_from_word(*kind);
  if (!k) return std::nullopt;
  spec.kind = *k;
  // The dest field is taken only when the flag is exactly "1". Any other flag leaves dest unset
  // and ignores that field.
  if (*has_dest == "1") {
    if (!is_plain_absolute(*dest)) return std::nullopt;
    spec.dest = *dest;
  }
  if (!policy->empty()) {
    spec.policy = policy_from_word(*policy);
    if (!spec.policy) return std::nullopt;
  }
  spec.label = std::move(*label);
  spec.verify = *verify == "1";
  auto sources = take_list(text, at);
  auto members = take_list(text, at);
  auto rels = take_list(text, at);
  auto choices = take_count(text, at);
  if (!sources || !members || !rels || !choices) return std::nullopt;
  // Only the sources, dest, choice paths and notes must be plain and absolute; members and rels
  // are taken as they stand.
  auto plain = [](const std::string& p) { return is_plain_absolute(p); };
  if (!std::all_of(sources->begin(), sources->end(), plain)) return std::nullopt;
  spec.sources = std::move(*sources);
  spec.members = std::move(*members);
  spec.rels = std::move(*rels);
  for (size_t i = 0; i < *choices; ++i) {
    auto path = take_field(text, at);
    auto word = take_field(text, at);
    if (!path || !word || !is_plain_absolute(*path)) return std::nullopt;
    auto p = policy_from_word(*word);
    if (!p) return std::nullopt;
    // If a path appears twice, its later choice wins.
    spec.choices[*path] = *p;
  }
  // The notes that follow; the first malformed one was being written when
  // the process died, and it and anything after it are left out.
  while (at < text.size()) {
    auto tag = take_field(text, at);
    // Each take runs only when the one before it succeeded, so a note torn at any field ends the
    // loop. A tag other than "target" ends it too.
    auto source = tag ? take_field(text, at) : std::nullopt;
    auto target = source ? take_field(text, at) : std::nullopt;
    if (!target || *tag != kTarget || !is_plain_absolute(*source) || !is_plain_absolute(*target)) break;
    spec.earlier_targets[*source] = *target;
  }
  // Every spec read back is marked resumed, which sends run_job down the resume paths.
  spec.resumed = true;
  return spec;
}

std::vector<InterruptedJob> interrupted_jobs() {
  std::vector<DeadRecord> dead = dead_records(kKind);
  // Records are named "job-<pid>-<start>-<n>.journal": in the order they
  // were made, by process and then by n.
  auto number = [](const std::string& path) {
    // For "job-12-34-5.journal", `end` is the position of the dot and `dash` the one before "5",
    // so the number is 5. A path with no dash gives 0.
    size_t end = path.rfind('.');
    size_t dash = path.rfind('-', end);
    return dash == std::string::npos ? 0ull : std::strtoull(path.c_str() + dash + 1, nullptr, 10);
  };
  // Records are ordered by process start time, then by pid, then by the record number. The sort is
  // stable, so ties keep the order dead_records gave.
  std::stable_sort(dead.begin(), dead.end(), [&](const DeadRecord& a, const DeadRecord& b) {
    if (a.owner.pid != b.owner.pid || a.owner.start != b.owner.start) {
      return a.owner.start != b.owner.start ? a.owner.start < b.owner.start : a.owner.pid < b.owner.pid;
    }
    return number(a.path) < number(b.path);
  });
  std::vector<InterruptedJob> out;
  for (const auto& record : dead) {
    auto spec = parse_job_record(record.text);
    if (!spec) {
      discard_record(record.path, "it is not a job Tessel recorded");
      continue;
    }
    auto claimed = claim_record(record, kKind);
    // A record that cannot be claimed is skipped and is not returned.
    if (!claimed) continue;
    out.push_back(InterruptedJob{std::move(*spec), OwnRecord::adopt(std::move(*claimed))});
  }
  return out;
}

TargetNotes* TargetNotes::current() { return t_notes; }
void TargetNotes::set_current(TargetNotes* notes) { t_notes = notes; }

}  // namespace tessel
