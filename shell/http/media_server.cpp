/*
 * Runs a second httplib server on a loopback port and a thread of its own, with the file route
 * mounted under a random token. Before any route runs, a pre-routing check answers 403 when the
 * Host does not name this port or the path lacks the token prefix. The destructor stops and joins
 * the thread only if start launched it.
 */
#include "shell/http/media_server.h"

#include <httplib.h>

#include <thread>

#include "platform/sockets.h"
#include "shell/http/auth.h"
#include "shell/http/file_route.h"

namespace tessel::http {

struct MediaServer::Impl {
  httplib::Server server;
  std::string token = random_token();
  int port = 0;
  std::thread thread;
};

MediaServer::MediaServer() : impl_(std::make_unique<Impl>()) {}

MediaServer::~MediaServer() {
  if (impl_->thread.joinable()) {
    impl_->server.stop();
    impl_->thread.join();
  }
}

bool MediaServer::start() {
  Impl& m = *impl_;
  m.server.set_socket_options([](socket_t sock) { platform::set_listen_options(sock); });
  m.server.set_pre_routing_handler([&m](const httplib::Request& req, httplib::Response& res) {
    using R = httplib::Server::HandlerResponse;
    std::string prefix = "/" + m.token + "/";
    // The path must be longer than '/TOKEN/', so the bare prefix is refused; same_secret compares
    // the prefix, trailing slash included.
    bool keyed = req.path.size() > prefix.size() && same_secret(req.path.substr(0, prefix.size()), prefix);
    if (!host_allowed(req.get_header_value("Host"), m.port) || !keyed) {
      res.status = 403;
      res.set_content("Refused.\n", "text/plain");
      return R::Handled;
    }
    return R::Unhandled;
  });
  add_file_route(m.server, "/" + m.token);
  // The check lambda reads m.port by reference, so the Host check uses the port bound here even
  // though the lambda was installed earlier.
  m.port = m.server.bind_to_any_port("127.0.0.1");
  if (m.port <= 0) return false;
  // The thread holds m by reference; the destructor stops and joins it before Impl goes away.
  m.thread = std::thread([&m] { m.server.listen_after_bind(); });
  return true;
}

std::string MediaServer::origin() const { return own_origin(impl_->port); }

std::string MediaServer::base_url() const { return origin() + "/" + impl_->token; }

}  // namespace tessel::http
