// The HTTP server of `tessel serve`, with its connections kept in bounds.
//
// cpp-httplib gives each connection a thread from accept to close, reads
// headers without a bound on their count and waits for each header line
// anew: a few slow or huge requests could take every thread and grow the
// server without limit before anyone has signed in. Here a connection holds
// no thread while it sends its request head or sits idle between requests:
// one gate thread watches all of them (epoll) and hands a connection to a
// worker only once its head is complete, then takes it back after the
// answer. The gate bounds what it waits for:
// - a head is at most kMaxHeadBytes in at most kMaxHeadLines lines (431);
// - a head must arrive within kHeadSeconds of the connection waiting (408);
// - at most kMaxUntrusted connections that have not yet made a signed-in
//   call wait at once; a newer one pushes the oldest out.
// A request's body must follow within kBodySeconds; its size is bounded by
// the server's payload limit, a body sent in chunks as one sent with its
// length (413). Before the library reads a complete head, the gate refuses
// one with two Host headers (400) and takes out a Range header the file
// route would ignore (the library would answer it 416).
#pragma once

#include <httplib.h>

#include <memory>

namespace tessel::http {

inline constexpr size_t kMaxHeadBytes = 32 * 1024;
inline constexpr size_t kMaxHeadLines = 100;
inline constexpr int kHeadSeconds = 10;
inline constexpr int kBodySeconds = 30;
inline constexpr size_t kMaxUntrusted = 32;
inline constexpr size_t kMaxIdleTrusted = 64;
inline constexpr size_t kWorkers = 24;

class RequestGate;

class GatedServer : public httplib::Server {
 public:
  GatedServer();
  ~GatedServer() override;

  // For a route handler or check, about the connection whose request it is
  // handling: its requests come from the signed-in page (it is no longer
  // counted among the untrusted ones), or it closes after this answer.
  static void trust_connection();
  static void close_connection_after();

 private:
  // Called by the library for each accepted connection (on its task queue);
  // hands the socket to the gate and returns at once.
  bool process_and_close_socket(socket_t sock) override;

  friend class RequestGate;
  // Runs one request whose head the gate has read, then gives the
  // connection back to the gate or closes it.
  void serve_one(socket_t fd, std::string pending, bool trusted);

  std::unique_ptr<RequestGate> gate_;
  httplib::ThreadPool workers_;
};

}  // namespace tessel::http
