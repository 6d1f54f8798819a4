#include "app/args.h"

namespace tessel {

Result<std::string> ArgDecoder<std::string>::decode(const JsonValue& v) {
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
