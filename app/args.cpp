#include "app/args.h"

#include "core/entries/entry.h"
#include "core/paths/path_text.h"
#include "core/text/utf8.h"
#include "platform/fs.h"

namespace tessel {

Result<std::string> ArgDecoder<std::string>::decode(const JsonValue& v) {
  if (!v.IsString()) return fail(std::string("expected text"));
  std::string_view text(v.GetString(), v.GetStringLength());
  // The system reads a path or name only up to its first NUL: with one, the
  // call would act on another item than the one named.
  if (text.find('\0') != std::string_view::npos) return fail(std::string("a NUL character can't be part of a path or name"));
  return bytes_from_escapes(text);
}

Result<std::string> ArgDecoder<PathArg>::decode(const JsonValue& v) {
  auto text = ArgDecoder<std::string>::decode(v);
  if (!text) return text;
  if (text->empty()) return fail(std::string("a path can't be empty"));
  if (!platform::is_absolute_path(*text)) return fail("expected an absolute path, not " + lossy_utf8(*text));
  return normal_path(*text);
}

Result<std::string> ArgDecoder<RelPathArg>::decode(const JsonValue& v) {
  auto text = ArgDecoder<std::string>::decode(v);
  if (!text) return text;
  return normal_path(*text);
}
Result<std::string> ArgDecoder<FileText>::decode(const JsonValue& v) {
  if (!v.IsString()) return fail(std::string("expected text"));
  return std::string(v.GetString(), v.GetStringLength());
}

Result<bool> ArgDecoder<bool>::decode(const JsonValue& v) {
  if (!v.IsBool()) return fail(std::string("expected a boolean"));
  return v.GetBool();
}

Result<uint64_t> ArgDecoder<uint64_t>::decode(const JsonValue& v) {
  // A number with a fraction or an exponent is parsed as a double and refused.
  if (!v.IsUint64()) return fail(std::string("expected an unsigned integer"));
  return static_cast<uint64_t>(v.GetUint64());
}

std::string CallArgs::missing_message(std::string_view key) const {
  return "invalid arguments for command " + std::string(command_) + ": missing argument " + std::string(key);
}

std::string CallArgs::invalid_message(std::string_view key, const std::string& why) const {
  return "invalid arguments for command " + std::string(command_) + ": argument " + std::string(key) + ": " + why;
}

}  // namespace tessel
