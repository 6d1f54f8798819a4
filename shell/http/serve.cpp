#include "shell/http/serve.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "app/backend.h"
#include "app/channel.h"
#include "app/json.h"
#include "app/wire_listing.h"
#include "shell/http/auth.h"
#include "shell/http/event_stream.h"
#include "shell/http/file_route.h"
#include "shell/http/gated_server.h"
#include "platform/sockets.h"
#include "platform/stop_signals.h"
#include "shell/page/page_assets.h"

namespace tessel::http {

namespace {

// The platform's own listening options: httplib's default also sets
// SO_REUSEPORT, which would let a second server share our port instead of
// being told it is taken.
void socket_options(socket_t sock) { platform::set_listen_options(sock); }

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

// A refused request also ends its connection, so that whoever sent it keeps
// nothing of the server's.
void refuse(httplib::Response& res, int status, const std::string& message, bool json) {
  GatedServer::close_connection_after();
  res.set_header("Connection", "close");
  res.status = status;
  if (json) {
    res.set_content("{\"err\":" + json_string(message) + "}", kJsonType);
  } else {
    res.set_content(message + "\n", "text/plain; charset=utf-8");
  }
}

// The largest request body: an edited file's text (the editor opens up to
// 16 MiB) written as a JSON string.
constexpr size_t kMaxBody = size_t{64} << 20;

// Open event streams at once; a newer one closes the oldest (a page that
// reloads opens a new one before the server notices the old one is gone).
constexpr size_t kMaxEventStreams = 8;

// The header and the query parameter that carry the page secret.
constexpr const char* kSecretHeader = "X-Tessel-Secret";
constexpr const char* kSecretParam = "k";

// The page asks for a listing's compact form with this header ("columns");
// a call without it is answered in the command's plain JSON.
constexpr const char* kWireHeader = "X-Tessel-Wire";
// A compact listing goes out in parts, one JSON answer per line, each
// written as soon as the backend has it, so the page takes in and expands
// the first entries while the rest are read.
constexpr const char* kPartsType = "application/x-ndjson; charset=utf-8";

bool is_protected_route(const std::string& path) {
  return path.rfind("/call/", 0) == 0 || path == "/events" || path.rfind("/file/", 0) == 0;
}

// Three secrets keep the server to the user who started it:
// - the printed token works once and signs the browser in;
// - the session cookie lets that browser load the page. A browser sends
//   cookies to every port of a host, so any other local web server the
//   user visits receives it too: it is not enough for anything else;
// - the page secret is given to the page only, in the fragment of the
//   address it is sent to after signing in (a fragment never leaves the
//   browser). The page keeps it in its own origin's storage and sends it
//   with every call (a header), its event stream and its file addresses
//   (a query parameter, since those requests can carry no header).
class ServeDoor {
 public:
  ServeDoor(Backend& backend)
      : backend_(backend), url_token_(random_token()), session_(random_token()), page_secret_(random_token()) {}

  int run(int port);

 private:
  httplib::Server::HandlerResponse check(const httplib::Request& req, httplib::Response& res);
  void call(const httplib::Request& req, httplib::Response& res);
  void events(httplib::Response& res);
  std::string cookie_name() const { return "tessel_" + std::to_string(port_); }
  bool has_page_secret(const httplib::Request& req) const;

  Backend& backend_;
  GatedServer server_;
  const std::string url_token_;
  const std::string session_;
  const std::string page_secret_;
  std::atomic<bool> token_used_{false};
  int port_ = 0;
  std::mutex streams_mutex_;
  std::deque<std::shared_ptr<EventQueue>> streams_;
};

bool ServeDoor::has_page_secret(const httplib::Request& req) const {
  if (req.has_header(kSecretHeader)) return same_secret(req.get_header_value(kSecretHeader), page_secret_);
  return req.has_param(kSecretParam) && same_secret(req.get_param_value(kSecretParam), page_secret_);
}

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
    // The token works once to sign a browser in; the browser signed in with
    // it may open the printed address again (a new tab) and is given the
    // page secret again. A cookie without the token gets nothing here.
    bool right = same_secret(req.get_param_value("token"), url_token_);
    bool fresh = right && (signed_in || !token_used_.exchange(true));
    if (!fresh) {
      refuse(res, 403,
             "This address is wrong or was already used. Stop tessel serve and start it again for a new one.",
             false);
      return R::Handled;
    }
    if (!signed_in) {
      res.set_header("Set-Cookie", cookie_name() + "=" + session_ + "; HttpOnly; SameSite=Strict; Path=/");
    }
    // The token leaves the address bar and the history at once; the page
    // takes the secret from the fragment and drops it too.
    res.set_redirect("/#" + std::string(kSecretParam) + "=" + page_secret_, 303);
    res.set_header("Cache-Control", "no-store");
    return R::Handled;
  }
  if (!signed_in || (is_protected_route(req.path) && !has_page_secret(req))) {
    refuse(res, 403, "Open the address that tessel serve printed when it started.", api);
    return R::Handled;
  }
  // Refused before it is read (the library would read a body past its limit
  // to the end before answering).
  if (req.get_header_value<uint64_t>("Content-Length") > kMaxBody) {
    refuse(res, 413, "This request is too large.", api);
    return R::Handled;
  }
  if (is_protected_route(req.path)) GatedServer::trust_connection();
  return R::Unhandled;
}

void ServeDoor::call(const httplib::Request& req, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
    refuse(res, 415, "Commands are sent as JSON.", true);
    return;
  }
  std::string name = req.matches[1].str();
  const bool compact = req.get_header_value(kWireHeader) == "columns";
  if (compact && wire_command(name) != name) {
    // Lines separated by a line feed, none after the last: an answer of
    // one part is the same text as a whole answer.
    // The lines go from the pool's thread to this worker, the last one
    // marked; sends after the browser has gone are dropped.
    auto [sender, receiver] = Channel<std::pair<std::string, bool>>::make();
    backend_.invoke(
        std::string(wire_command(name)), req.body,
        [sender](Reply r) {
          sender.send({r.ok ? "{\"ok\":" + r.value + "}" : "{\"err\":" + json_string(r.value) + "}", true});
        },
        [sender](std::string part) { sender.send({"{\"ok\":" + part + "}\n", false}); });
    auto lines = std::make_shared<decltype(receiver)>(std::move(receiver));
    res.set_chunked_content_provider(kPartsType, [lines](size_t, httplib::DataSink& sink) {
      for (;;) {
        auto [line, last] = lines->receive();
        if (!sink.write(line.data(), line.size())) return false;
        if (last) break;
      }
      sink.done();
      return true;
    });
    return;
  }
  std::promise<Reply> promise;
  auto answer = promise.get_future();
  backend_.invoke(std::move(name), req.body, [&promise](Reply r) { promise.set_value(std::move(r)); });
  Reply reply = answer.get();
  // Answers go out uncompressed: on loopback compressing only costs time
  // (a 20 MB listing took over a minute at the library's brotli level). The
  // library compresses "application/json" exactly, so the charset parameter
  // keeps it from doing so.
  std::string body = reply.ok ? "{\"ok\":" + reply.value + "}" : "{\"err\":" + json_string(reply.value) + "}";
  res.set_content(std::move(body), kJsonType);
}

void ServeDoor::events(httplib::Response& res) {
  auto queue = std::make_shared<EventQueue>();
  {
    std::lock_guard lock(streams_mutex_);
    while (!streams_.empty() && streams_.size() >= kMaxEventStreams) {
      streams_.front()->close();
      streams_.pop_front();
    }
    streams_.push_back(queue);
  }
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
        std::lock_guard lock(streams_mutex_);
        std::erase(streams_, queue);
      });
}

int ServeDoor::run(int port) {
  server_.set_socket_options(socket_options);
  server_.set_payload_max_length(kMaxBody);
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
