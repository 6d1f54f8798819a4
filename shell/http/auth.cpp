/*
 * Makes and checks the values that admit a local HTTP request: a 64-hex-digit secret from the
 * system's random source, a comparison of two secrets that does not stop at the first difference,
 * one cookie's value from a Cookie header, and the exact loopback Host and Origin for a port. The
 * functions share no state.
 */
#include "shell/http/auth.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/secure_random.h"

namespace tessel::http {

std::string random_token() {
  // The system's cryptographic generator; never a seeded pseudo-random one.
  std::array<uint32_t, 8> words{};
  if (!platform::secure_random(words.data(), sizeof words)) {
    // No server is better than one with a guessable secret.
    std::fputs("Tessel couldn't get random bytes from the system for its secrets.\n", stderr);
    std::exit(1);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  // Each 32-bit word gives eight digits, lowest nibble first: 0x1234abcd becomes "dcba4321", so
  // eight words make the 64 digits.
  for (uint32_t word : words) {
    for (int j = 0; j < 8; ++j) {
      out.push_back(kHex[word & 0xf]);
      word >>= 4;
    }
  }
  return out;
}

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char diff = 0;
  // Every byte pair is folded into diff, so a mismatch never ends the loop early.
  for (size_t i = 0; i < a.size(); ++i) diff = diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
  return diff == 0;
}

std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = pair.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    // The key must match whole: "tessel_800" is not "tessel_80". The value keeps any trailing
    // spaces.
    if (key == name) return std::string(pair.substr(eq + 1));
  }
  return std::nullopt;
}

bool host_allowed(std::string_view host, int port) {
  // Only this exact spelling passes: for port 4000, "localhost:4000" is refused.
  return host == "127.0.0.1:" + std::to_string(port);
}

std::string own_origin(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace tessel::http
