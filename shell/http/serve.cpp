#include "shell/http/serve.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "app/backend.h"
#include "app/json.h"
#include "shell/http/auth.h"
#include "shell/http/event_stream.h"
#include "shell/http/file_route.h"
#include "platform/stop_signals.h"
#include "shell/page/page_assets.h"

namespace tessel::http {

namespace {

// SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which would
// let a second server share our port instead of being told it is taken.
void socket_options(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool accepts_gzip(const httplib::Request& req) {
  return req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
}

void serve_asset(const httplib::Request& req, httplib::Response& res) {
  const page::Asset* asset = page::find_asset(req.path);
  if (!asset) {
    res.status = 404;
    res.set_content("Not found.\n", "text/plain; charset=utf-8");
    return;
  }
  res.set_header("Content-Security-Policy", page::kServeCsp);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-cache");
  std::string type(asset->content_type);
  if (accepts_gzip(req)) {
    // The stored bytes go out as they are; a provider keeps httplib from
    // compressing them again.
    res.set_header("Content-Encoding", "gzip");
    res.set_header("Vary", "Accept-Encoding");
    res.set_content_provider(asset->gzip.size(), type,
                             [asset](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(asset->gzip.data() + offset, length);
                             });
  } else {
    res.set_content(page::inflate(*asset), type);
  }
}

constexpr const char* kJsonType = "application/json; charset=utf-8";

void refuse(httplib::Response& res, int status, const std::string& message, bool json) {
  res.status = status;
  if (json) {
    res.set_content("{\"err\":" + json_string(message) + "}", kJsonType);
  } else {
    res.set_content(message + "\n", "text/plain; charset=utf-8");
  }
}

class ServeDoor {
 public:
  ServeDoor(Backend& backend) : backend_(backend), url_token_(random_token()), session_(random_token()) {}

  int run(int port);

 private:
  httplib::Server::HandlerResponse check(const httplib::Request& req, httplib::Response& res);
  void call(const httplib::Request& req, httplib::Response& res);
  void events(httplib::Response& res);
  std::string cookie_name() const { return "tessel_" + std::to_string(port_); }

  Backend& backend_;
  httplib::Server server_;
  const std::string url_token_;
  const std::string session_;
  std::atomic<bool> token_used_{false};
  int port_ = 0;
};

httplib::Server::HandlerResponse ServeDoor::check(const httplib::Request& req, httplib::Response& res) {
  using R = httplib::Server::HandlerResponse;
  bool api = req.path.rfind("/call/", 0) == 0;
  // DNS rebinding: a foreign name that resolves to us is not us.
  if (!host_allowed(req.get_header_value("Host"), port_)) {
    refuse(res, 403, "This address is not served here.", api);
    return R::Handled;
  }
  // Cross-site requests: only our own page may ask.
  if (req.has_header("Origin") ? req.get_header_value("Origin") != own_origin(port_) : req.method == "POST") {
    refuse(res, 403, "Requests from other sites are refused.", api);
    return R::Handled;
  }
  auto cookie = cookie_value(req.get_header_value("Cookie"), cookie_name());
  bool signed_in = cookie && same_secret(*cookie, session_);
  if (req.path == "/" && req.has_param("token")) {
    if (!signed_in) {
      bool fresh = same_secret(req.get_param_value("token"), url_token_) && !token_used_.exchange(true);
      if (!fresh) {
        refuse(res, 403,
               "This address is wrong or was already used. Stop tessel serve and start it again for a new one.",
               false);
        return R::Handled;
      }
      res.set_header("Set-Cookie", cookie_name() + "=" + session_ + "; HttpOnly; SameSite=Strict; Path=/");
    }
    // The token leaves the address bar and the history at once.
    res.set_redirect("/", 303);
    res.set_header("Cache-Control", "no-store");
    return R::Handled;
  }
  if (!signed_in) {
    refuse(res, 403, "Open the address that tessel serve printed when it started.", api);
    return R::Handled;
  }
  return R::Unhandled;
}

void ServeDoor::call(const httplib::Request& req, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
    refuse(res, 415, "Commands are sent as JSON.", true);
    return;
  }
  std::promise<Reply> promise;
  auto answer = promise.get_future();
  backend_.invoke(req.matches[1].str(), req.body, [&promise](Reply r) { promise.set_value(std::move(r)); });
  Reply reply = answer.get();
  // Answers go out uncompressed: on loopback compressing only costs time
  // (a 20 MB listing took over a minute at the library's brotli level). The
  // library compresses "application/json" exactly, so the charset parameter
  // keeps it from doing so.
  res.set_content(reply.ok ? "{\"ok\":" + reply.value + "}" : "{\"err\":" + json_string(reply.value) + "}",
                  kJsonType);
}

void ServeDoor::events(httplib::Response& res) {
  auto queue = std::make_shared<EventQueue>();
  uint64_t token = backend_.events().subscribe(
      [queue](std::string_view channel, const std::string& payload) { queue->push(channel, payload); });
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [queue](size_t, httplib::DataSink& sink) {
        std::string text;
        if (!queue->take(text, 15000)) {
          sink.done();
          return true;
        }
        // A comment line when nothing happened, so a closed page is noticed.
        if (text.empty()) text = ": idle\n\n";
        return sink.write(text.data(), text.size());
      },
      [this, queue, token](bool) {
        backend_.events().unsubscribe(token);
        queue->close();
      });
}

int ServeDoor::run(int port) {
  server_.set_socket_options(socket_options);
  // Calls block their thread until answered, and each open page holds one
  // thread for its event stream.
  server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return check(req, res);
  });
  server_.Post(R"(/call/([a-z_]+))", [this](const httplib::Request& req, httplib::Response& res) { call(req, res); });
  server_.Get("/events", [this](const httplib::Request&, httplib::Response& res) { events(res); });
  add_file_route(server_, "/file");
  server_.Get(R"(/[\s\S]*)", serve_asset);

  if (port == 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) {
    std::fprintf(stderr,
                 "Tessel can't listen on 127.0.0.1:%d: the port is taken by another program. "
                 "Choose another one with --port N.\n",
                 port);
    return 1;
  }
  std::printf("http://127.0.0.1:%d/?token=%s\n", port_, url_token_.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "Tessel is serving on 127.0.0.1:%d. Open the address above; Ctrl+C stops it.\n", port_);

  // Signals are taken by one thread, which stops the server.
  std::thread([] {
    platform::wait_for_stop_signal();
    // Stopping ends the process at once, as closing the window does: calls
    // under way and open event streams are dropped, nothing is kept.
    std::fflush(stdout);
    std::_Exit(0);
  }).detach();

  server_.listen_after_bind();
  return 0;
}

}  // namespace

bool parse_serve_args(const std::vector<std::string>& words, ServeOptions& out, std::string& error) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    std::string value;
    if (w == "--port") {
      if (i + 1 >= words.size()) {
        error = "--port needs a number.";
        return false;
      }
      value = words[++i];
    } else if (w.rfind("--port=", 0) == 0) {
      value = w.substr(7);
    } else if (!w.empty() && w[0] == '-') {
      error = "unknown option " + w;
      return false;
    } else {
      out.launch_args.push_back(w);
      continue;
    }
    char* end = nullptr;
    long p = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || p < 0 || p > 65535) {
      error = "--port needs a number from 0 to 65535.";
      return false;
    }
    out.port = static_cast<int>(p);
  }
  return true;
}

int run_serve(Backend& backend, const ServeOptions& options) {
  // Blocked before any thread starts, so only the signal thread takes them.
  platform::block_stop_signals();
  ServeDoor door(backend);
  return door.run(options.port);
}

}  // namespace tessel::http
