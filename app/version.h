/*
 * Product name, version and application identifier, as compile-time constants.
 */
#pragma once

namespace tessel {

inline constexpr const char* kProductName = "Tessel";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kAppIdentifier = "com.quorvane.tesselpc";

}  // namespace tessel
