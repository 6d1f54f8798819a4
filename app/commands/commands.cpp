#include "app/commands/commands.h"

namespace tessel {

void register_all_commands(Backend& backend) {
  register_entry_commands(backend);
  register_search_commands(backend);
  register_analysis_commands(backend);
}

}  // namespace tessel
