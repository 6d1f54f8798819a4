// The checks that keep `tessel serve` (and the window's media route) to the
// user who started it: a secret token, the loopback Host, our own Origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::http {

// A fresh secret: 256 random bits from the kernel, as 64 hex digits.
std::string random_token();

// Compares in time that depends only on the lengths, never on where the
// first difference is.
bool same_secret(std::string_view a, std::string_view b);

// The value of cookie `name` in a Cookie header, if present.
std::optional<std::string> cookie_value(std::string_view header, std::string_view name);

// True when `host` names exactly the loopback address and our port. Any
// other name (a DNS rebinding attack) is refused.
bool host_allowed(std::string_view host, int port);

// The origin of the page we serve: "http://127.0.0.1:PORT".
std::string own_origin(int port);

}  // namespace tessel::http
