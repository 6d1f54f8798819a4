// The signals that ask the whole program to stop: SIGINT, SIGTERM and
// SIGHUP on POSIX (Ctrl+C, kill, a closed terminal). One set, so every front
// door that stops on a signal stops on the same ones.
#pragma once

namespace tessel::platform {

// Blocks the stop signals in the calling thread and in every thread it
// starts afterwards. Call it before any thread starts, so that only the
// thread that waits (wait_for_stop_signal) takes them.
void block_stop_signals();

// Waits until a stop signal arrives (block_stop_signals first) and answers
// its number.
int wait_for_stop_signal();

}  // namespace tessel::platform
