#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "Platform/Base64.h"

namespace halvex::test {

/// A signing key pair made for one test; nothing of it outlives the test.
class UpdateSigningKeys {
public:
    UpdateSigningKeys() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
        crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    }
    ~UpdateSigningKeys() { sodium_memzero(secretKey_.data(), secretKey_.size()); }

    /// The public key as the bundle's "HXUpdatePublicKey" holds it.
    std::string publicKeyBase64() const { return Base64::encode(publicKey_); }
    /// Base64 of the detached signature over `bytes`.
    std::string sign(std::span<const std::uint8_t> bytes) const {
        std::array<std::uint8_t, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(), secretKey_.data());
        return Base64::encode(signature);
    }

private:
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

}  // namespace halvex::test
