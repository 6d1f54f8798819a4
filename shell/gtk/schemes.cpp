/*
 * Serves the window's two custom schemes to WebKit. Each handler builds a libsoup header set,
 * picks a body stream and a status, and passes them to finish(), which wraps them in a response.
 * app: answers from the embedded page assets. asset: opens a local file and answers with 403 or
 * 404, with 304 when a validator matches, with 416 for an unsatisfiable range, with the whole file
 * as a stream, or with a capped slice read into memory.
 */
#include "shell/gtk/schemes.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>

#include <string>

#include "shell/http/local_file.h"
#include "shell/http/ranges.h"
#include "shell/page/page_assets.h"

namespace tessel::gtk {

namespace {

// A range read into memory is capped; the player asks again for the rest.
constexpr uint64_t kMaxRangeBytes = 8u << 20;

// The string moves to the heap and the GBytes owns it, so the stream reads it without a copy, and
// the deleter frees it when the last reference goes.
GInputStream* stream_of(std::string bytes) {
  auto* owned = new std::string(std::move(bytes));
  GBytes* gb = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                          [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gb);
  g_bytes_unref(gb);
  return stream;
}

// Takes over the caller's stream reference and the headers; `length` is passed to WebKit as the
// body's size, and an empty `mime` leaves the content type unset.
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, int status,
            const char* reason, const std::string& mime, SoupMessageHeaders* headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, reason);
  if (!mime.empty()) webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto* csp = static_cast<const std::string*>(data);
  const page::Asset* asset = page::find_asset(webkit_uri_scheme_request_get_path(request));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (!asset) {
    // 10 is the length of "Not found.".
    finish(request, stream_of("Not found."), 10, 404, "Not Found", "text/plain", headers);
    return;
  }
  std::string type(asset->content_type);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  // The header keeps parameters such as a charset, while WebKit's content type gets only the part
  // before ';': "text/html; charset=utf-8" gives "text/html".
  std::string mime = type.substr(0, type.find(';'));
  finish(request, stream_of(page::inflate(*asset)), static_cast<gint64>(asset->size), 200, "OK", mime, headers);
}

void serve_file(WebKitURISchemeRequest* request, gpointer) {
  char* raw = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  // A path that cannot be unescaped becomes empty and goes to LocalFile::open like any other.
  std::string path = raw ? raw : "";
  g_free(raw);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", http::kFileCsp);
  soup_message_headers_append(headers, "X-Content-Type-Options", http::kNoSniff);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");

  auto opened = http::LocalFile::open(path);
  if (!opened) {
    // Forbidden gives 403, and every other refusal gives 404.
    bool forbidden = opened.error().kind == http::FileRefusal::Forbidden;
    finish(request, stream_of(""), 0, forbidden ? 403 : 404, forbidden ? "Forbidden" : "Not Found", "text/plain",
           headers);
    return;
  }
  http::LocalFile file = std::move(opened).value();
  std::string mime(http::content_type_for(path));
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  // Kept by the engine, checked before each use: an unchanged file is a 304.
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const http::FileStamp& stamp = file.stamp();
  soup_message_headers_append(headers, "Cache-Control", http::kFileCacheControl);
  soup_message_headers_append(headers, "ETag", http::etag_of(stamp).c_str());
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "ETag");
  soup_message_headers_append(headers, "Last-Modified", http::last_modified_of(stamp).c_str());
  const char* none_match = asked ? soup_message_headers_get_one(asked, "If-None-Match") : nullptr;
  const char* since = asked ? soup_message_headers_get_one(asked, "If-Modified-Since") : nullptr;
  // The validators are checked before the range, so an unchanged file answers 304 even when a
  // range was asked for.
  if (http::not_modified(stamp, none_match ? std::optional<std::string_view>(none_match) : std::nullopt,
                         since ? std::optional<std::string_view>(since) : std::nullopt)) {
    finish(request, stream_of(""), 0, 304, "Not Modified", mime, headers);
    return;
  }

  std::optional<std::string_view> range;
  const char* range_text = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
  if (range_text) range = range_text;
  http::RangeAnswer answer = http::resolve_range(range, file.size());

  if (answer.kind == http::RangeKind::Unsatisfiable) {
    std::string cr = "bytes */" + std::to_string(file.size());
    soup_message_headers_append(headers, "Content-Range", cr.c_str());
    finish(request, stream_of(""), 0, 416, "Range Not Satisfiable", mime, headers);
    return;
  }
  if (answer.kind == http::RangeKind::Whole) {
    // The whole file streams from the descriptor; GIO reads it off the
    // main thread.
    gint64 size = static_cast<gint64>(file.size());
    // release() hands the descriptor to the stream, which closes it when unreffed (TRUE).
    finish(request, g_unix_input_stream_new(file.release(), TRUE), size, 200, "OK", mime, headers);
    return;
  }
  http::ByteRange r = answer.range;
  // kMaxRangeBytes is 8 MiB, so a full read of a range from 0 to 20 MiB returns 8388608 bytes and
  // the header "bytes 0-8388607/SIZE".
  if (r.length > kMaxRangeBytes) r.length = kMaxRangeBytes;
  std::string bytes(r.length, '\0');
  long n = file.read_at(r.first, bytes.data(), bytes.size());
  // A failed read sends an empty body, and a short read shrinks both the body and the
  // Content-Range end to what was read.
  if (n < 0) n = 0;
  bytes.resize(static_cast<size_t>(n));
  std::string cr = "bytes " + std::to_string(r.first) + "-" + std::to_string(r.first + (n > 0 ? n - 1 : 0)) + "/" +
                   std::to_string(file.size());
  soup_message_headers_append(headers, "Content-Range", cr.c_str());
  finish(request, stream_of(std::move(bytes)), n, 206, "Partial Content", mime, headers);
}

}  // namespace

void register_schemes(WebKitWebContext* context, const std::string* csp) {
  // The policy string is passed as user data without a destroy function, so it must outlive the
  // context.
  webkit_web_context_register_uri_scheme(context, "app", serve_page, const_cast<std::string*>(csp), nullptr);
  webkit_web_context_register_uri_scheme(context, "asset", serve_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure origins, so modules, fetch and the clipboard work in the page.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
  // CORS on asset: lets the page fetch files from another origin, and each answer carries a
  // matching Allow-Origin header.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");
}

}  // namespace tessel::gtk
