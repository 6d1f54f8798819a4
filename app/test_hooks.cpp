#include "app/test_hooks.h"

#include <cstdlib>
#include <string>

#include "app/backend.h"
#include "platform/watcher.h"

namespace tessel {

void add_test_hooks(Backend& backend) {
  const char* on = std::getenv("TESSEL_TEST_HOOKS");
  if (!on || std::string(on) != "1") return;
  backend.add("test_emit", [](const Call& call) -> CommandResult {
    auto args = call.args.decode<std::string, std::string>("channel", "payload");
    if (!args) return fail(args.error());
    auto& [channel, payload] = *args;
    call.backend.events().emit(channel, payload);
    return std::string("null");
  });
  // TESSEL_TEST_WATCH_LIMIT=N: at most N folders watched, as if the
  // system's limit were reached, so the page's fallback can be seen.
  if (const char* limit = std::getenv("TESSEL_TEST_WATCH_LIMIT")) {
    const long n = std::strtol(limit, nullptr, 10);
    if (n > 0) platform::set_watch_limit_for_tests(static_cast<size_t>(n));
  }
}

}  // namespace tessel
