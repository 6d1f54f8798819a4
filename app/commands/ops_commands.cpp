/*
 * Registers the job queue, conflict and undo commands, all working on the one AppState reached
 * through call.backend.state(). queue_job decodes a JobSpec with the ArgDecoder specialization
 * below, draws an id, registers a cancel flag for it and pushes the job onto state.jobs. The
 * cancel, pause, resume, move and settings commands then act on that queue by id. Cancel
 * registration and queue membership are kept in step: a registration is dropped whenever a push
 * fails, a waiting job is removed or an interrupted job cannot be resumed. The undo commands read
 * and change state.undo_journal.
 */
#include "app/args.h"
#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/job_worker.h"
#include "app/records.h"
#include "core/ops/file_jobs.h"
#include "core/ops/job_drives.h"
#include "core/ops/job_record.h"
#include "core/ops/job_spec.h"
#include "core/ops/merge.h"
#include "core/ops/undo.h"
#include "core/ops/undo_selective.h"

namespace tessel {

namespace {

// A kind or policy word: a plain string naming one of the listed words.
template <class T>
Result<T> decode_word(const JsonValue& v, std::string_view field, std::optional<T> (*from_word)(std::string_view),
                      std::string_view expected) {
  // A value that is not a string is rejected with the list of words. A string that names no word
  // is rejected quoting that word, for example field kind: unknown word "copy2", expected one of
  // copy, move, ….
  if (!v.IsString()) return fail("field " + std::string(field) + ": expected one of " + std::string(expected));
  std::string_view word(v.GetString(), v.GetStringLength());
  auto value = from_word(word);
  if (!value) {
    return fail("field " + std::string(field) + ": unknown word \"" + std::string(word) + "\", expected one of " +
                std::string(expected));
  }
  return *value;
}

// An optional field: absent or null gives `fallback`.
template <class T>
Result<ArgValue<T>> decode_field(const JsonValue& object, const char* key, ArgValue<T> fallback) {
  auto it = object.FindMember(key);
  // Absent and explicit null both give the fallback. Any other value must decode as T, and its
  // error is prefixed with the field name.
  if (it == object.MemberEnd() || it->value.IsNull()) return fallback;
  auto value = ArgDecoder<T>::decode(it->value);
  if (!value) return fail("field " + std::string(key) + ": " + value.error());
  return value;
}

constexpr std::string_view kPolicyWords = "replace, keep_both, skip, merge";

// The answers for single targets: a list of [path, policy word] pairs.
Result<ConflictChoices> decode_choices(const JsonValue& v) {
  // The same message covers a value that is not a list and a pair that is not exactly two items
  // long.
  const std::string expected = "field choices: expected a list of [path, policy] pairs";
  if (!v.IsArray()) return fail(expected);
  ConflictChoices choices;
  for (const auto& pair : v.GetArray()) {
    if (!pair.IsArray() || pair.Size() != 2) return fail(expected);
    auto path = ArgDecoder<PathArg>::decode(pair[0]);
    if (!path) return fail("field choices: " + path.error());
    auto policy = decode_word<ConflictPolicy>(pair[1], "choices", policy_from_word, kPolicyWords);
    if (!policy) return fail(std::move(policy).error());
    // Storing by path means that when a path repeats, the last policy given for it is the one
    // kept.
    choices[std::move(path).value()] = *policy;
  }
  return choices;
}

}  // namespace

// Lets call.args.get<JobSpec>("spec") decode a whole job. Only kind is required; every other field
// falls back to a default when absent or null.
template <>
struct ArgDecoder<JobSpec> {
  static Result<JobSpec> decode(const JsonValue& v) {
    if (!v.IsObject()) return fail(std::string("expected an object"));
    JobSpec spec;
    auto kind = v.FindMember("kind");
    if (kind == v.MemberEnd()) return fail(std::string("missing field kind"));
    auto k = decode_word<JobKind>(kind->value, "kind", job_kind_from_word,
                                  "copy, move, trash, delete, extract, compress, sync");
    if (!k) return fail(std::move(k).error());
    spec.kind = *k;
    // sources defaults to an empty list and dest to none, and a wrong type fails naming the field.
    TESSEL_TRY(sources, decode_field<std::vector<PathArg>>(v, "sources", {}));
    spec.sources = std::move(sources);
    TESSEL_TRY(dest, decode_field<std::optional<PathArg>>(v, "dest", std::nullopt));
    spec.dest = std::move(dest);
    // An absent or null policy leaves spec.policy at JobSpec's own default.
    if (auto p = v.FindMember("policy"); p != v.MemberEnd() && !p->value.IsNull()) {
      auto policy = decode_word<ConflictPolicy>(p->value, "policy", policy_from_word, kPolicyWords);
      if (!policy) return fail(std::move(policy).error());
      spec.policy = *policy;
    }
    TESSEL_TRY(members, decode_field<std::vector<std::string>>(v, "members", {}));
    spec.members = std::move(members);
    TESSEL_TRY(rels, decode_field<std::vector<RelPathArg>>(v, "rels", {}));
    spec.rels = std::move(rels);
    TESSEL_TRY(label, decode_field<std::string>(v, "label", ""));
    spec.label = std::move(label);
    if (auto c = v.FindMember("choices"); c != v.MemberEnd() && !c->value.IsNull()) {
      auto choices = decode_choices(c->value);
      if (!choices) return fail(std::move(choices).error());
      spec.choices = std::move(choices).value();
    }
    // verify is off unless given as true.
    TESSEL_TRY(verify, decode_field<bool>(v, "verify", false));
    spec.verify = verify;
    return spec;
  }
};

void register_ops_commands(Backend& backend) {
  backend.add("queue_job", [](const Call& call) -> CommandResult {
    auto spec = call.args.get<JobSpec>("spec");
    if (!spec) return fail(spec.error());
    AppState& state = call.backend.state();
    // The id is drawn and its cancel flag registered before the push, so a cancel_job for this id
    // can find it straight away.
    const uint64_t id = state.draw_id();
    state.register_cancel(id);
    WaitingJob job;
    job.id = id;
    job.spec = std::move(spec).value();
    job.drives = job_drives(job.spec);
    // Recorded before it waits, so that a kill loses no queued job.
    job.record = std::make_shared<OwnRecord>("job", job_record_text(job.spec));
    // A refused push undoes the cancel registration, so no flag is left without a job.
    if (!state.jobs.push(std::move(job))) {
      state.unregister_cancel(id);
      return fail(std::string("sending on a closed channel"));
    }
    // The answer is the new job's id as a JSON number.
    return to_json(id);
  });

  // A running job stops at its next check point; one still waiting (or
  // interrupted) leaves the queue at once.
  backend.add("cancel_job", [](const Call& call) -> CommandResult {
    auto id = call.args.get<uint64_t>("id");
    if (!id) return fail(id.error());
    AppState& state = call.backend.state();
    // The cancel flag is set first, so a job that is already running sees it. A job still in the
    // queue is then removed and its flag dropped; an unknown id still answers null.
    state.cancel(*id);
    if (auto waiting = state.jobs.remove(*id)) {
      state.unregister_cancel(*id);
      // A job that never started reports its cancellation here. One that was interrupted gets no
      // such event.
      if (!waiting->interrupted) emit_cancelled_before_start(call.backend.events(), *id, waiting->spec);
    }
    return std::string("null");
  });

  backend.add("pause_job", [](const Call& call) -> CommandResult {
    auto id = call.args.get<uint64_t>("id");
    if (!id) return fail(id.error());
    // The result of pause is not used, so pausing an unknown id still answers null.
    call.backend.state().jobs.pause(*id, true);
    return std::string("null");
  });

  // A paused job goes on; an interrupted one waits its turn again.
  backend.add("resume_job", [](const Call& call) -> CommandResult {
    auto id = call.args.get<uint64_t>("id");
    if (!id) return fail(id.error());
    AppState& state = call.backend.state();
    // A true result from unpausing means a paused job was resumed. Otherwise the id may name an
    // interrupted job, which needs a fresh cancel flag before it rejoins the queue. The flag is
    // dropped again if there is no such job.
    if (state.jobs.pause(*id, false)) return std::string("null");
    state.register_cancel(*id);
    if (!state.jobs.resume_interrupted(*id)) state.unregister_cancel(*id);
    return std::string("null");
  });

  backend.add("move_job", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<uint64_t, std::string>("id", "to");
    if (!args) return fail(args.error());
    auto& [id, to] = *args;
    // first is the default and the word first keeps it; up and down change it, and any other word
    // is rejected.
    QueueMove where = QueueMove::First;
    if (to == "up") {
      where = QueueMove::Up;
    } else if (to == "down") {
      where = QueueMove::Down;
    } else if (to != "first") {
      return fail("field to: unknown word \"" + to + "\", expected one of up, down, first");
    }
    call.backend.state().jobs.move(id, where);
    return std::string("null");
  });

  backend.add("job_queue", [](const Call& call) -> CommandResult { return to_json(call.backend.state().jobs.list()); });

  backend.add("job_settings", [](const Call& call) -> CommandResult {
    auto different = call.args.get<bool>("different_drives");
    if (!different) return fail(different.error());
    call.backend.state().jobs.set_different_drives(*different);
    return std::string("null");
  });

  backend.add("conflicts", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<std::vector<PathArg>, PathArg>("sources", "dest");
    if (!args) return fail(args.error());
    auto& [sources, dest] = *args;
    return to_json(conflicts(sources, dest));
  });

  backend.add("merge_conflicts", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<std::vector<PathArg>, PathArg>("sources", "dest");
    if (!args) return fail(args.error());
    auto& [sources, dest] = *args;
    return to_json(merge_conflicts(sources, dest));
  });

  backend.add("undo", [](const Call& call) -> CommandResult {
    // A null or absent id passes none to undo.
    auto id = call.args.get<std::optional<uint64_t>>("id");
    if (!id) return fail(id.error());
    auto message = undo(call.backend.state().undo_journal, *id);
    if (!message) return fail(message.error());
    return to_json(*message);
  });

  backend.add("undo_list", [](const Call& call) -> CommandResult {
    return to_json(call.backend.state().undo_journal.list());
  });

  backend.add("undo_history", [](const Call& call) -> CommandResult {
    auto& journal = call.backend.state().undo_journal;
    UndoHistory history{undo_history(journal), std::nullopt};
    // A problem with the journal's store is reported next to the history instead of failing the
    // command.
    history.problem = journal.store_problem();
    return to_json(history);
  });

  backend.add("undo_entry", [](const Call& call) -> CommandResult {
    auto id = call.args.get<uint64_t>("id");
    if (!id) return fail(id.error());
    // undo_selected undoes the one journal entry with this id, rather than the latest one.
    auto message = undo_selected(call.backend.state().undo_journal, *id);
    if (!message) return fail(message.error());
    return to_json(*message);
  });
}

}  // namespace tessel
