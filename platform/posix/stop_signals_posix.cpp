/*
 * Lets a thread wait for SIGINT, SIGTERM or SIGHUP: block_stop_signals masks them in the calling
 * thread, and threads it creates afterwards inherit that mask.
 */
#include <pthread.h>
#include <signal.h>

#include "platform/stop_signals.h"

namespace tessel::platform {

namespace {

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void block_stop_signals() {
  sigset_t set = stop_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int wait_for_stop_signal() {
  sigset_t set = stop_set();
  int sig = 0;
  // sigwait returns an error number and does not set errno; this loop retries until a signal
  // arrives.
  while (sigwait(&set, &sig) != 0) {
  }
  return sig;
}

}  // namespace tessel::platform
