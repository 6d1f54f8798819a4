// With TESSEL_TEST_HOOKS=1 the tests get one extra command, `test_emit`
// {channel, payload}, which sends an event as a job or search would. The
// window and `tessel serve` add it; without the variable nothing is added.
// With it, TESSEL_TEST_WATCH_LIMIT=N also holds the folders watched to N.
#pragma once

namespace tessel {

class Backend;

void add_test_hooks(Backend& backend);

}  // namespace tessel
