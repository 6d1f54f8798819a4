// Backend: the one command service that every front door shares.
//
// A front door hands each call to invoke() on its own thread and gets the
// answer through the reply callback, on a pool thread, exactly once. It hears
// events by subscribing to events(). Nothing here knows which front door
// is calling.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/app_state.h"
#include "app/args.h"
#include "app/background_threads.h"
#include "app/event_hub.h"
#include "app/folder_watch.h"
#include "app/thread_pool.h"
#include "base/result.h"

namespace tessel {

class Backend;
class JobWorker;

// A part of an answer sent ahead of the rest (see Backend::invoke).
using PartSink = std::function<void(std::string)>;

// What a command body gets: its decoded-on-demand arguments, the backend,
// and, when the front door takes an answer in parts, where to send them.
struct Call {
  CallArgs args;
  Backend& backend;
  const PartSink* parts = nullptr;
};

// A command body answers its result as compact JSON text, or a message.
using CommandResult = Result<std::string>;
using Handler = std::function<CommandResult(const Call&)>;

// Where a call runs. A walk (a folder's size, checksums, a comparison, the
// archive tool) may take seconds or minutes; the few threads of its own
// lane keep any number of them from taking every thread, so a call that
// touches one item (stat, list_dir, read_text, …) is answered while they run.
enum class Lane { Quick, Walk };
inline constexpr size_t kWalkThreads = 4;

// The answer of one call: `ok` with JSON text, or a message for the user.
struct Reply {
  bool ok = false;
  std::string value;
};

class Backend {
 public:
  // `launch_args` are the command-line arguments handed to the page.
  explicit Backend(std::vector<std::string> launch_args, size_t pool_threads = ThreadPool::default_size());
  ~Backend();

  // Runs the start-up hook (the job worker). Call once, before invoke().
  void start();

  // Looks `name` up; an unknown name is answered at once, on this thread.
  // A known one runs on the pool: arguments decoded, body run, reply sent.
  void invoke(std::string name, std::string args_json, std::function<void(Reply)> reply);
  // The same, for a front door that can carry an answer in parts: a command
  // that offers them (the page's compact listing) sends each finished part
  // to `parts` as it goes, on the pool's thread, and its reply is the last
  // part. Other commands answer whole, as above.
  void invoke(std::string name, std::string args_json, std::function<void(Reply)> reply, PartSink parts);

  // Blocks until every call under way has been answered.
  void wait_idle() {
    walks_.wait_idle();
    pool_.wait_idle();
  }

  bool has_command(std::string_view name) const { return handlers_.count(std::string(name)) != 0; }

  AppState& state() { return state_; }
  EventHub& events() { return events_; }
  // The watched folders behind the "folder" events (the `watch` command).
  FolderWatch& folder_watch() { return folder_watch_; }
  const std::vector<std::string>& launch_args() const { return launch_args_; }

  // Registers a command body; used by the register_*_commands functions.
  void add(std::string name, Handler handler, Lane lane = Lane::Quick);

  // Threads that outlive their command (searches): stopped through `stop`
  // and joined when the backend ends. False when none could be started.
  bool spawn(CancelFlag stop, std::function<void()> body) { return background_.spawn(std::move(stop), std::move(body)); }

 private:
  std::vector<std::string> launch_args_;
  AppState state_;
  EventHub events_;
  struct Command {
    Handler handler;
    Lane lane;
  };
  std::unordered_map<std::string, Command> handlers_;
  BackgroundThreads background_;  // stopped first in ~Backend, destroyed after the pool
  ThreadPool pool_;
  ThreadPool walks_;  // the Walk lane
  // Last, so it stops first: the running job still reaches state_ and events_.
  std::unique_ptr<JobWorker> worker_;
  // After the hub it sends to, so its thread ends first.
  FolderWatch folder_watch_{events_};
};

// The message for a command name that is not among the registered ones.
std::string not_handled_message(std::string_view name);

}  // namespace tessel
