// The stop signals on Windows: Ctrl+C, Ctrl+Break, the console closed, the
// user logging off and the system shutting down, all delivered to a handler
// thread of the system's, which hands the event on to the waiting thread.

#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "platform/stop_signals.h"

namespace tessel::platform {

namespace {

std::mutex g_mutex;
std::condition_variable g_arrived;
int g_signal = 0;

BOOL WINAPI on_console_event(DWORD type) {
  {
    std::lock_guard lock(g_mutex);
    if (g_signal == 0) g_signal = static_cast<int>(type) + 1;
  }
  g_arrived.notify_all();
  // For a closing console the system ends the process once the handler
  // returns: give the waiting thread time to stop the program in order.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) Sleep(5000);
  return TRUE;
}

}  // namespace

void block_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

int wait_for_stop_signal() {
  std::unique_lock lock(g_mutex);
  g_arrived.wait(lock, [] { return g_signal != 0; });
  return g_signal;
}

}  // namespace tessel::platform
