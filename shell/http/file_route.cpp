/*
 * Serves one local file over HTTP: answer_file opens it, answers a matching If-None-Match or
 * If-Modified-Since with 304, turns a Range header into 416, 206 or 200, and streams the chosen
 * bytes through a content provider that shares ownership of the open file. add_file_route sends
 * everything after a path prefix to answer_file.
 */
#include "shell/http/file_route.h"

#include <httplib.h>

#include <memory>
#include <regex>

#include "shell/http/local_file.h"
#include "shell/http/ranges.h"

namespace tessel::http {

namespace {

void refuse(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_header("Content-Security-Policy", kFileCsp);
  res.set_header("X-Content-Type-Options", kNoSniff);
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

void answer_file(const httplib::Request& req, httplib::Response& res, const std::string& path) {
  auto opened = LocalFile::open(path);
  if (!opened) {
    // A Forbidden refusal becomes 403; any other open failure becomes 404.
    bool forbidden = opened.error().kind == FileRefusal::Forbidden;
    refuse(res, forbidden ? 403 : 404, forbidden ? "This file can't be served." : "File not found.");
    return;
  }
  // The provider runs after this call returns, while httplib writes the body, so it captures a
  // shared_ptr that keeps the file open.
  auto file = std::make_shared<LocalFile>(std::move(opened).value());
  uint64_t size = file->size();

  std::optional<std::string> header;
  if (req.has_header("Range")) header = req.get_header_value("Range");
  RangeAnswer answer = resolve_range(header, size);
  // We answer ranges ourselves; httplib must not apply them a second time.
  const_cast<httplib::Request&>(req).ranges.clear();

  res.set_header("Content-Security-Policy", kFileCsp);
  res.set_header("X-Content-Type-Options", kNoSniff);
  res.set_header("Accept-Ranges", "bytes");
  // Kept by the engine, checked before each use: an unchanged file is a 304.
  const FileStamp& stamp = file->stamp();
  res.set_header("Cache-Control", kFileCacheControl);
  res.set_header("ETag", etag_of(stamp));
  res.set_header("Last-Modified", last_modified_of(stamp));
  std::optional<std::string> none_match, modified_since;
  if (req.has_header("If-None-Match")) none_match = req.get_header_value("If-None-Match");
  if (req.has_header("If-Modified-Since")) modified_since = req.get_header_value("If-Modified-Since");
  // The 304 check comes before the range is looked at, so an unchanged file gets 304 even when its
  // range is past the end.
  if (not_modified(stamp, none_match, modified_since)) {
    res.status = 304;
    return;
  }
  if (answer.kind == RangeKind::Unsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  ByteRange slice{0, size};
  res.status = 200;
  if (answer.kind == RangeKind::Part) {
    slice = answer.range;
    res.status = 206;
    // The end is inclusive: first 100 and length 50 of a 1000-byte file give "bytes 100-149/1000".
    res.set_header("Content-Range", "bytes " + std::to_string(slice.first) + "-" +
                                        std::to_string(slice.first + slice.length - 1) + "/" +
                                        std::to_string(size));
  }
  std::string type(content_type_for(path));
  // A zero-length body, such as an empty file sent whole, is set directly without a provider.
  if (slice.length == 0) {
    res.set_content("", type);
    return;
  }
  res.set_content_provider(
      slice.length, type, [file, slice](size_t offset, size_t length, httplib::DataSink& sink) {
        char buf[64 * 1024];
        // offset counts from the slice's start; each call reads at most 64 KiB and writes only the
        // bytes that came.
        size_t want = length < sizeof buf ? length : sizeof buf;
        long n = file->read_at(slice.first + offset, buf, want);
        // A file that shrank or failed under us ends the answer early.
        if (n <= 0) return false;
        return sink.write(buf, static_cast<size_t>(n));
      });
}

void add_file_route(httplib::Server& server, const std::string& prefix) {
  // The group captures everything from the first slash after the prefix, newlines included, as the
  // path.
  server.Get(prefix + R"((/[\s\S]*))", [](const httplib::Request& req, httplib::Response& res) {
    answer_file(req, res, req.matches[1].str());
  });
}

}  // namespace tessel::http
