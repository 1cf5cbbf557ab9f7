#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Halvex/Model/UpdateInfo.h"

namespace halvex {

/// Proves a downloaded archive is the offered one, in this order: its length, its
/// SHA-256 digest (letter case aside), a usable signing key, and an Ed25519 signature by
/// that key over every byte. Throws UpdateError at the first test that fails.
void verifyUpdate(std::span<const std::uint8_t> archive, const UpdateInfo& info,
                  const std::optional<std::string>& publicKeyBase64);

}  // namespace halvex
