/*
 * Decides whether an update key, given as text or read from the running bundle, can serve to
 * verify signatures.
 */
#include "Halvex/Model/UpdateSigningKey.h"

#include <sodium.h>

#include "Platform/Base64.h"
#include "Platform/Bundle/MainBundle.h"

namespace halvex {

bool isUsableUpdateKey(std::string_view base64) {
    // A repeated call returns 1, so only a negative result means failure.
    if (sodium_init() < 0) return false;
    const auto key = Base64::decode(base64);
    // The length is tested first because the point check reads 32 bytes.
    return key && key->size() == crypto_sign_PUBLICKEYBYTES &&
           crypto_core_ed25519_is_valid_point(key->data()) == 1;
}

bool bundleHasUsableUpdateKey() {
    const auto value = MainBundle::infoValue(MainBundle::updatePublicKeyKey);
    return value && isUsableUpdateKey(*value);
}

}  // namespace halvex
