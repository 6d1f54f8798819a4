// The window's loopback file route. WebKitGTK cannot play audio or video
// from a custom scheme, so the window serves media files over HTTP on
// 127.0.0.1 at http://127.0.0.1:PORT/TOKEN/<path>; the token in the path
// is the only key.
#pragma once

#include <memory>
#include <string>

namespace tessel::http {

class MediaServer {
 public:
  MediaServer();
  ~MediaServer();

  // Binds a free loopback port and serves on a thread of its own.
  bool start();
  // "http://127.0.0.1:PORT" and the base of file URLs, token included.
  std::string origin() const;
  std::string base_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessel::http
