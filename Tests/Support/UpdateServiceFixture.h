#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A throw-away certificate authority and server certificate for 127.0.0.1, made
/// with `openssl` for one test; nothing of it outlives the test.
class TestCertificates {
public:
    /// `trusted`: the authority is put in the certificate bundle under `root`.
    TestCertificates(const std::string& folder, const std::string& root, bool trusted = true);
    std::string certificate;
    std::string privateKey;
};

/// `halvex-update-service` run as a child on a free loopback port.
class RunningUpdateService {
public:
    /// Starts the program with `arguments` (certificate and port options are added).
    RunningUpdateService(const TestCertificates& certificates, const std::vector<std::string>& arguments,
                         const std::string& folder);
    /// "https://127.0.0.1:<port>".
    const std::string& url() const { return url_; }
    int port() const { return port_; }
    /// Ends the service and waits until it has gone.
    void stop() { process_.reset(); }

private:
    std::unique_ptr<SpawnedProcess> process_;
    int port_ = 0;
    std::string url_;
};

}  // namespace halvex::test
