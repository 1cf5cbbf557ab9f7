#pragma once

#include <memory>

#include "UpdateService/UpdateServiceOptions.h"

namespace httplib {
class SSLServer;
}

namespace halvex {

/// The update service over HTTPS on the loopback address only.
class UpdateService {
public:
    /// Loads the certificate and key and binds; throws std::runtime_error when it cannot.
    explicit UpdateService(UpdateServiceOptions options);
    ~UpdateService();

    int port() const { return port_; }
    /// Serves until `stop()`.
    void run();
    void stop();

private:
    UpdateServiceOptions options_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
};

}  // namespace halvex
