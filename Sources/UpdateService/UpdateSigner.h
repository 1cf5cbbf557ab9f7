#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvex {

/// Signs update archives for the update service's stand-in and describes them as the
/// service offers them. The secret key lives in a private file of its own.
class UpdateSigner {
public:
    /// Makes a new key pair, writes the secret key to `secretKeyFile` (created new,
    /// mode 0600) and returns the public key in base64. Throws std::runtime_error.
    static std::string makeKey(const std::string& secretKeyFile);
    /// Reads the secret key from `secretKeyFile`. Throws std::runtime_error.
    explicit UpdateSigner(const std::string& secretKeyFile);
    ~UpdateSigner();

    /// The service's JSON description of `archive`, offered as `version` and `build` at `url`.
    std::string describe(const std::string& archive, const std::string& version, std::int64_t build,
                         const std::string& url, const std::string& notes) const;

private:
    std::vector<std::uint8_t> secretKey_;
};

}  // namespace halvex
