/*
 * Opens files for the page through platform::ReadFile, sorting its failures into the two refusals
 * the routes answer with, and maps file names to content types. open checks the path's form before
 * touching the file system, and the type lookup searches a fixed table by lower-cased extension.
 */
#include "shell/http/local_file.h"

#include <cerrno>
#include <utility>

namespace tessel::http {

Result<LocalFile, FileError> LocalFile::open(const std::string& path) {
  // Only absolute paths with no NUL byte go on; a path holding a NUL could not be handed to the
  // system whole as a C string.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return fail(FileError{FileRefusal::NotFound, "not an absolute path"});
  }
  auto file = platform::ReadFile::open(path);
  if (!file) {
    const platform::SysError& e = file.error();
    // Not ours to read: refused access, a folder, a special file. Anything
    // else (missing, a dangling link, a bad path) is simply not there.
    bool refused = e.kind == platform::ErrorKind::PermissionDenied || e.code == 0 || e.code == EISDIR;
    return fail(FileError{refused ? FileRefusal::Forbidden : FileRefusal::NotFound, e.text});
  }
  // LocalFile takes the ReadFile out of the result and owns its descriptor until release is
  // called.
  return LocalFile(std::move(file).value());
}

long LocalFile::read_at(uint64_t offset, char* buf, size_t len) const {
  auto got = file_.read_at(offset, buf, len);
  // A successful read gives its count, 0 included; a failed one gives -1.
  return got ? static_cast<long>(*got) : -1;
}

platform::NativeHandle LocalFile::release() { return file_.release(); }

std::string_view content_type_for(std::string_view name) {
  struct Type {
    std::string_view ext;
    std::string_view type;
  };
  static constexpr Type kTypes[] = {
      {"html", "text/html"}, {"htm", "text/html"}, {"txt", "text/plain"}, {"css", "text/css"},
      {"js", "text/javascript"}, {"mjs", "text/javascript"}, {"json", "application/json"},
      {"xml", "application/xml"}, {"csv", "text/csv"}, {"md", "text/markdown"},
      {"svg", "image/svg+xml"}, {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
      {"gif", "image/gif"}, {"webp", "image/webp"}, {"bmp", "image/bmp"}, {"ico", "image/x-icon"},
      {"avif", "image/avif"}, {"heic", "image/heic"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
      {"pdf", "application/pdf"}, {"mp3", "audio/mpeg"}, {"wav", "audio/wav"}, {"ogg", "audio/ogg"},
      {"oga", "audio/ogg"}, {"opus", "audio/ogg"}, {"flac", "audio/flac"}, {"m4a", "audio/mp4"},
      {"aac", "audio/aac"}, {"weba", "audio/webm"}, {"mp4", "video/mp4"}, {"m4v", "video/mp4"},
      {"webm", "video/webm"}, {"ogv", "video/ogg"}, {"mov", "video/quicktime"},
      {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"}, {"3gp", "video/3gpp"},
      {"woff", "font/woff"}, {"woff2", "font/woff2"}, {"ttf", "font/ttf"}, {"otf", "font/otf"},
      {"wasm", "application/wasm"},
  };
  // Only the last path segment is examined, so a dot in a folder name gives no extension: for
  // '/a.b/c' the base is 'c' and the type is octet-stream.
  size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  // When the last dot is the first character, as in '.profile', there is no extension; 'x.' gives
  // an empty extension, which no entry matches.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string ext(base.substr(dot + 1));
  // Lower-casing covers ASCII letters only and ignores the locale, so 'PHOTO.JPG' matches 'jpg'.
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // A linear scan of the table; the first entry with an equal extension wins.
  for (const auto& t : kTypes) {
    if (t.ext == ext) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace tessel::http
