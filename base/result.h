// Result<T, E>: a value or an error, the way every fallible call in the
// backend reports its outcome. A small subset of std::expected, which GCC 12
// does not offer in C++20 mode.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessel {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

// Tag for Result<void>.
struct Ok {};

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Result(Unexpected<F> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

// A Result that carries nothing on success.
template <class E = std::string>
using Status = Result<Ok, E>;

}  // namespace tessel

// Returns the error of `expr` from the enclosing function, else yields its value.
#define TESSEL_TRY(var, expr)                                   \
  auto var##_result_ = (expr);                                  \
  if (!var##_result_.ok()) return ::tessel::fail(std::move(var##_result_).error()); \
  auto var = std::move(var##_result_).value()
