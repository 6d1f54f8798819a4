/*
 * Compresses a whole text in a single deflate call: the output buffer is sized by deflateBound
 * beforehand, so Z_FINISH can complete the stream in one pass, and the buffer is then cut to the
 * bytes written.
 */
#include "shell/http/gzip_text.h"

#include <zlib.h>

namespace tessel::http {

std::optional<std::string> gzip_text(std::string_view text) {
  z_stream z{};
  // 16 + the window bits: the gzip wrapper rather than zlib's own.
  if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&z, Z_FINISH);
  size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  // Any status other than stream end means the output is incomplete; the stream is already freed
  // above, so this return needs no cleanup.
  if (status != Z_STREAM_END) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace tessel::http
