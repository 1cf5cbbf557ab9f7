/*
 * Accepts an archive by returning normally and refuses it by throwing, so a caller must not
 * install before this has returned. The digest ties the bytes to the offer, the signature ties
 * them to the given key.
 */
#include "Halvex/Updater/UpdateVerification.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "Halvex/Model/UpdateSigningKey.h"
#include "Halvex/Updater/UpdateError.h"
#include "Platform/Base64.h"
#include "Platform/Hex.h"

namespace halvex {

void verifyUpdate(std::span<const std::uint8_t> archive, const UpdateInfo& info,
                  const std::optional<std::string>& publicKeyBase64) {
    // sodium_init() returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) throw UpdateError(UpdateError::cannotVerify);
    // A negative size is refused before the cast, which would turn -1 into 2^64 - 1.
    if (info.size < 0 || archive.size() != static_cast<std::uint64_t>(info.size)) {
        throw UpdateError(UpdateError::incomplete);
    }
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, archive.data(), archive.size());
    std::string expected = info.sha256;
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (hexText(digest) != expected) throw UpdateError(UpdateError::corrupted);
    // The decoded key is dereferenced below without a test of its own, so this check must stay
    // ahead of it.
    if (!publicKeyBase64 || !isUsableUpdateKey(*publicKeyBase64))
        throw UpdateError(UpdateError::cannotVerify);
    const auto key = Base64::decode(*publicKeyBase64);
    const auto signature = Base64::decode(info.signature);
    // libsodium takes the signature as a bare pointer and reads 64 bytes from it, so the length is
    // tested first.
    if (!signature || signature->size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(signature->data(), archive.data(), archive.size(), key->data()) != 0) {
        throw UpdateError(UpdateError::notSigned);
    }
}

}  // namespace halvex
