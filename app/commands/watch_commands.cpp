// watch: a client names every folder (or archive file) it shows now; their
// changes on disk arrive as "folder" events (app/folder_watch.h). One call
// with the whole set rather than a watch and an unwatch per folder: the
// set replaces what the client had, so a call lost, refused or answered out
// of turn leaves nothing watched for good, and a page that starts again
// simply sends its set.
#include <string>

#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/json.h"

namespace tessel {

namespace {

// A page shows two folders; a script a few more. The cap keeps a caller
// from making the backend hold watches without end.
constexpr size_t kMaxWatchPaths = 256;

}  // namespace

void register_watch_commands(Backend& backend) {
  backend.add("watch", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<std::string, std::vector<PathArg>>("client", "paths");
    if (!args) return fail(args.error());
    auto& [client, paths] = *args;
    if (client.empty()) return fail(std::string("invalid arguments for command watch: argument client: can't be empty"));
    if (paths.size() > kMaxWatchPaths)
      return fail("Tessel watches at most " + std::to_string(kMaxWatchPaths) + " folders for one caller.");
    return to_json(call.backend.folder_watch().set(client, paths));
  });
}

}  // namespace tessel
