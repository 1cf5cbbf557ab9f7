/*
 * Makes Ed25519 key pairs with libsodium and signs archives with them. makeKey leaves the secret
 * key in a file as base64 text, the constructor loads such a file, and describe hashes and signs
 * an archive and reports both results as JSON. Both makeKey and the constructor start libsodium
 * before they use it.
 */
#include "UpdateService/UpdateSigner.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Platform/Base64.h"
#include "Platform/Hex.h"
#include "Platform/UniqueFd.h"

namespace halvex {

namespace {

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void startSodium() {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure and
    // repeated calls do no harm.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::string UpdateSigner::makeKey(const std::string& secretKeyFile) {
    startSodium();
    std::vector<std::uint8_t> publicKey(crypto_sign_PUBLICKEYBYTES), secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(publicKey.data(), secretKey.data());
    const std::string text = Base64::encode(secretKey);
    sodium_memzero(secretKey.data(), secretKey.size());
    // O_EXCL makes an existing file an error, so a key already stored there is not overwritten.
    // The mode is given at creation, so the file does not exist with wider rights first.
    UniqueFd file(::open(secretKeyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file || ::write(file.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write the secret key to " + secretKeyFile);
    }
    return Base64::encode(publicKey);
}

UpdateSigner::UpdateSigner(const std::string& secretKeyFile) {
    startSodium();
    const auto text = readBytes(secretKeyFile);
    auto key = Base64::decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    // A secret key has 64 bytes and a public key 32, so a file holding the public key is refused
    // too.
    if (!key || key->size() != crypto_sign_SECRETKEYBYTES) throw std::runtime_error("not a secret key");
    secretKey_ = std::move(*key);
}

UpdateSigner::~UpdateSigner() {
    // Uses sodium_memzero because a compiler may drop a plain memset on memory that is not read
    // again.
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

std::string UpdateSigner::describe(const std::string& archive, const std::string& version, std::int64_t build,
                                   const std::string& url, const std::string& notes) const {
    const auto bytes = readBytes(archive);
    std::vector<std::uint8_t> digest(crypto_hash_sha256_BYTES), signature(crypto_sign_BYTES);
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    // The signature covers the archive's bytes, not the digest, so checking it takes the whole
    // file. The null pointer skips the signature's length, which is fixed.
    crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(), secretKey_.data());
    nlohmann::json info = {{"version", version},
                           {"build", build},
                           {"url", url},
                           {"size", bytes.size()},
                           {"sha256", hexText(digest)},
                           {"signature", Base64::encode(signature)}};
    // Without notes the field is left out, not written as an empty string.
    if (!notes.empty()) info["notes"] = notes;
    return info.dump(2);
}

}  // namespace halvex
