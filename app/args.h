// Decoding a command's arguments from its JSON argument object.
//
// Each parameter is looked up by its key, in the order the command declares
// them; the first one that is missing or of the wrong JSON type ends the call
// with a message naming the argument and the command, before the body runs.
// An optional parameter accepts null or a missing key.
//
// Text is checked here, once, for every command: a NUL is refused (the
// system would cut the path there and name another file), and the escapes
// "\udc80".."\udcff" become the bytes of a name that is not UTF-8. A path
// parameter is declared as PathArg, which also drops trailing separators
// and "." components; file contents are FileText, taken as sent.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"

namespace tessel {

using JsonValue = rapidjson::Value;

// ArgDecoder<T>::decode(value) reads one JSON value as T, or answers what is
// wrong with it ("expected a boolean"). Record types (JobSpec, SearchOpts)
// add their own specialisations beside their commands. A decoder may give
// another type than its tag (PathArg gives std::string): it names it `Value`.
template <class T>
struct ArgDecoder;

template <class T, class = void>
struct ArgValueOf {
  using type = T;
};
template <class T>
struct ArgValueOf<T, std::void_t<typename ArgDecoder<T>::Value>> {
  using type = typename ArgDecoder<T>::Value;
};
// What decoding a parameter declared as T gives.
template <class T>
using ArgValue = typename ArgValueOf<T>::type;

// A path: text, normalised (normal_path), so "lk/" names the link itself.
// Always absolute: an empty path or one relative to the backend's working
// folder is refused, so no call ever acts on the root or the working folder
// by omission.
struct PathArg {};
// A path inside a folder the call names elsewhere: normalised only; the
// command itself refuses one that leads outside that folder.
struct RelPathArg {};
// A file's new contents: any text, NUL included, taken as sent.
struct FileText {};

template <>
struct ArgDecoder<std::string> {
  static Result<std::string> decode(const JsonValue& v);
};
template <>
struct ArgDecoder<PathArg> {
  using Value = std::string;
  static Result<std::string> decode(const JsonValue& v);
};
template <>
struct ArgDecoder<RelPathArg> {
  using Value = std::string;
  static Result<std::string> decode(const JsonValue& v);
};
template <>
struct ArgDecoder<FileText> {
  using Value = std::string;
  static Result<std::string> decode(const JsonValue& v);
};
template <>
struct ArgDecoder<bool> {
  static Result<bool> decode(const JsonValue& v);
};
template <>
struct ArgDecoder<uint64_t> {
  static Result<uint64_t> decode(const JsonValue& v);
};

template <class T>
struct ArgDecoder<std::optional<T>> {
  using Value = std::optional<ArgValue<T>>;
  static Result<Value> decode(const JsonValue& v) {
    if (v.IsNull()) return Value();
    auto inner = ArgDecoder<T>::decode(v);
    if (!inner) return fail(std::move(inner).error());
    return Value(std::move(inner).value());
  }
};

template <class T>
struct ArgDecoder<std::vector<T>> {
  using Value = std::vector<ArgValue<T>>;
  static Result<Value> decode(const JsonValue& v) {
    if (!v.IsArray()) return fail(std::string("expected a list"));
    Value out;
    out.reserve(v.Size());
    for (const auto& item : v.GetArray()) {
      auto one = ArgDecoder<T>::decode(item);
      if (!one) return fail(std::move(one).error());
      out.push_back(std::move(one).value());
    }
    return out;
  }
};

template <class A, class B>
struct ArgDecoder<std::pair<A, B>> {
  using Value = std::pair<ArgValue<A>, ArgValue<B>>;
  static Result<Value> decode(const JsonValue& v) {
    if (!v.IsArray() || v.Size() != 2) return fail(std::string("expected a pair"));
    auto a = ArgDecoder<A>::decode(v[0]);
    if (!a) return fail(std::move(a).error());
    auto b = ArgDecoder<B>::decode(v[1]);
    if (!b) return fail(std::move(b).error());
    return Value(std::move(a).value(), std::move(b).value());
  }
};

template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

// The argument object of one call, with the command's name for messages.
class CallArgs {
 public:
  CallArgs(std::string_view command, const JsonValue& object) : command_(command), object_(object) {}

  std::string_view command() const { return command_; }

  // Decodes one parameter by key.
  template <class T>
  Result<ArgValue<T>> get(std::string_view key) const {
    auto member = object_.FindMember(rapidjson::StringRef(key.data(), key.size()));
    if (member == object_.MemberEnd()) {
      if constexpr (kIsOptional<T>) {
        return ArgValue<T>();
      } else {
        return fail(missing_message(key));
      }
    }
    auto value = ArgDecoder<T>::decode(member->value);
    if (!value) return fail(invalid_message(key, value.error()));
    return value;
  }

  // Decodes the parameters in order: args.decode<std::string, bool>("path", "hidden").
  template <class... T, class... K>
  Result<std::tuple<ArgValue<T>...>> decode(K... keys) const {
    static_assert(sizeof...(T) == sizeof...(K));
    std::optional<std::string> error;
    std::tuple<std::optional<ArgValue<T>>...> parts;
    decode_into<0, T...>(parts, error, keys...);
    if (error) return fail(std::move(*error));
    return std::apply([](auto&... p) { return std::tuple<ArgValue<T>...>(std::move(*p)...); }, parts);
  }

 private:
  template <size_t I, class T0, class... T, class Tuple, class K0, class... K>
  void decode_into(Tuple& parts, std::optional<std::string>& error, K0 key, K... keys) const {
    auto value = get<T0>(key);
    if (!value) {
      error = std::move(value).error();
      return;
    }
    std::get<I>(parts) = std::move(value).value();
    if constexpr (sizeof...(T) > 0) decode_into<I + 1, T...>(parts, error, keys...);
  }

  std::string missing_message(std::string_view key) const;
  std::string invalid_message(std::string_view key, const std::string& why) const;

  std::string_view command_;
  const JsonValue& object_;
};

}  // namespace tessel
