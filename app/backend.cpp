#include "app/backend.h"

#include <rapidjson/document.h>

#include <exception>

#include "app/commands/commands.h"
#include "app/job_worker.h"
#include "app/json_read.h"
#include "app/undo_history_store.h"
#include "core/archive/extract_journal.h"
#include "core/ops/rename_journal.h"
#include "core/ops/temporaries.h"

namespace tessel {

std::string not_handled_message(std::string_view name) {
  return "command " + std::string(name) + " not handled";
}

Backend::Backend(std::vector<std::string> launch_args, size_t pool_threads)
    : launch_args_(std::move(launch_args)),
      pool_(pool_threads),
      walks_(kWalkThreads) {
  register_all_commands(*this);
}

Backend::~Backend() {
  // Searches still running use the state and the event hub: stop and join them first.
  background_.stop_all();
}

void Backend::start() {
  if (worker_) return;
  // Work a killed process left half done is put right first: a batch
  // rename, an extraction, temporary copies.
  recover_renames();
  recover_extracts();
  recover_temporaries();
  // The undo history of earlier runs (and of other Tessel processes).
  state_.undo_journal.attach(make_undo_history_store());
  // Then the jobs a killed process had queued or was running are listed as
  // interrupted, for the user to resume or discard.
  worker_ = std::make_unique<JobWorker>(state_, events_);
}

void Backend::add(std::string name, Handler handler, Lane lane) {
  handlers_[std::move(name)] = Command{std::move(handler), lane};
}

void Backend::invoke(std::string name, std::string args_json, std::function<void(Reply)> reply) {
  invoke(std::move(name), std::move(args_json), std::move(reply), PartSink());
}

void Backend::invoke(std::string name, std::string args_json, std::function<void(Reply)> reply, PartSink parts) {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    reply({false, not_handled_message(name)});
    return;
  }
  const Handler* handler = &it->second.handler;
  ThreadPool& pool = it->second.lane == Lane::Walk ? walks_ : pool_;
  pool.submit([this, handler, name = std::move(name), args_json = std::move(args_json), reply = std::move(reply),
                parts = std::move(parts)] {
    rapidjson::Document doc;
    if (args_json.empty()) {
      doc.SetObject();
    } else if (auto parsed = parse_json(args_json, doc); !parsed) {
      reply({false, "invalid arguments for command " + name + ": " + parsed.error()});
      return;
    }
    if (!doc.IsObject()) {
      reply({false, "invalid arguments for command " + name + ": expected an object"});
      return;
    }
    Reply answer;
    try {
      CommandResult result = (*handler)(Call{CallArgs(name, doc), *this, parts ? &parts : nullptr});
      answer = result ? Reply{true, std::move(result).value()} : Reply{false, std::move(result).error()};
    } catch (const std::exception& e) {
      // A body must never take the process down; its failure is its message.
      answer = Reply{false, e.what()};
    }
    reply(std::move(answer));
  });
}

}  // namespace tessel
