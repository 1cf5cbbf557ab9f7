#include "Halvex/Model/UpdateSigningKey.h"

#include <sodium.h>

#include <array>

#include "Platform/Bundle/MainBundle.h"

namespace halvex {

bool isUsableUpdateKey(std::string_view base64) {
    if (sodium_init() < 0 || base64.empty()) return false;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
    std::size_t length = 0;
    // No characters are ignored and no end pointer is asked for, so any stray
    // character, missing padding or excess length fails the whole decode.
    if (sodium_base642bin(key.data(), key.size(), base64.data(), base64.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    return length == key.size() && crypto_core_ed25519_is_valid_point(key.data()) == 1;
}

bool bundleHasUsableUpdateKey() {
    const auto value = MainBundle::infoValue(MainBundle::updatePublicKeyKey);
    return value && isUsableUpdateKey(*value);
}

}  // namespace halvex
