#pragma once

#include <string_view>

namespace halvex {

/// True when `base64` is strict, padded base64 of exactly 32 bytes that form a
/// valid Ed25519 public key (a point of the curve's main group, not of small order).
bool isUsableUpdateKey(std::string_view base64);

/// True when the running bundle's "HXUpdatePublicKey" is a string holding a usable
/// key. Read anew on every call.
bool bundleHasUsableUpdateKey();

}  // namespace halvex
