// The file route: local files by absolute path, read-only, GET and HEAD,
// with byte ranges. Shared by `tessel serve` and the window's media route.
#pragma once

#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tessel::http {

// Answers GET/HEAD for `path`: 200 with the whole file, 206 for one range
// (so media players can seek), 416 past the end, 404/403 when it cannot be
// served. Every answer carries the file policy (kFileCsp: sandboxed, no
// other host contacted) and `X-Content-Type-Options: nosniff`.
void answer_file(const httplib::Request& req, httplib::Response& res, const std::string& path);

// Routes GET/HEAD `PREFIX/<percent-encoded absolute path>` to answer_file.
// The caller checks who may ask before routing.
void add_file_route(httplib::Server& server, const std::string& prefix);

}  // namespace tessel::http
