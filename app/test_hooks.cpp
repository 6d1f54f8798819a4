#include "app/test_hooks.h"

#include <cstdlib>
#include <string>

#include "app/backend.h"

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
}

}  // namespace tessel
