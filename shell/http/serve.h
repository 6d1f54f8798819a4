// `tessel serve`: the page and the command service for any browser on this
// machine, over loopback HTTP.
#pragma once

#include <string>
#include <vector>

namespace tessel {

class Backend;

namespace http {

// Fixed, so that the browser keeps the page's local storage between runs.
inline constexpr int kDefaultPort = 47860;

struct ServeOptions {
  int port = kDefaultPort;  // 0: any free port
  std::vector<std::string> launch_args;
};

// Parses the words after `serve`: "--port N" or "--port=N", and folders.
// On bad input, the message for the user.
bool parse_serve_args(const std::vector<std::string>& words, ServeOptions& out, std::string& error);

// Serves until SIGINT, SIGTERM or SIGHUP, which end the process at once
// with status 0. Prints the address to open (with a one-time token) as the
// first line of standard output. Returns 1 when the port cannot be had.
int run_serve(Backend& backend, const ServeOptions& options);

}  // namespace http
}  // namespace tessel
