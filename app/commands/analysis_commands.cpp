#include "app/backend.h"
#include "app/commands/commands.h"
#include "app/json.h"

namespace tessel {

void register_analysis_commands(Backend& backend) {}

}  // namespace tessel
