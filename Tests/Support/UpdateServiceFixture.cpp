/*
 * Provides an HTTPS service on the loopback address for a test. The openssl program first makes an
 * authority and a server certificate signed by it; the service program is then started as a child
 * with that certificate, and its port is read from a file. The certificates must therefore exist
 * before the service is constructed. A failed openssl run, or a service that gives no port, ends
 * in std::runtime_error.
 */
#include "Support/UpdateServiceFixture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Platform/Subprocess.h"

namespace halvex::test {

namespace {

void openssl(const std::vector<std::string>& arguments) {
    const auto result = Subprocess::run(SpawnedProcess::findProgram("openssl"), arguments);
    if (!result.succeeded()) throw std::runtime_error("openssl failed: " + arguments.front());
}

// Shared by both certificates: a new P-256 key written to `key`, valid for two days. -nodes leaves
// the key unencrypted, so openssl asks for no passphrase.
std::vector<std::string> newKey(const std::string& key) {
    return {"-newkey", "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            key,       "-days", "2"};
}

}  // namespace

TestCertificates::TestCertificates(const std::string& folder, const std::string& root, bool trusted) {
    const std::string authority = folder + "/authority.crt", authorityKey = folder + "/authority.key";
    auto makeAuthority = std::vector<std::string>{"req", "-x509"};
    for (const auto& a : newKey(authorityKey)) makeAuthority.push_back(a);
    for (const auto& a : {"-subj", "/CN=Halvex test authority", "-out"}) makeAuthority.push_back(a);
    makeAuthority.push_back(authority);
    openssl(makeAuthority);

    certificate = folder + "/server.crt";
    privateKey = folder + "/server.key";
    auto makeServer = std::vector<std::string>{"req", "-x509"};
    for (const auto& a : newKey(privateKey)) makeServer.push_back(a);
    // Clients match an IP address against subjectAltName, so the common name alone would not do.
    // -CA has the authority made above sign this certificate instead of its own key.
    for (const auto& a : {"-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-addext",
                          "basicConstraints=critical,CA:FALSE", "-CA"}) {
        makeServer.push_back(a);
    }
    for (const auto& a : {authority, std::string("-CAkey"), authorityKey, std::string("-out"), certificate}) {
        makeServer.push_back(a);
    }
    openssl(makeServer);

    // An untrusted pair still has both paths filled in, so a service can run with it.
    if (!trusted) return;
    const auto certs = std::filesystem::path(root) / "etc/ssl/certs";
    std::filesystem::create_directories(certs);
    std::filesystem::copy_file(authority, certs / "ca-certificates.crt",
                               std::filesystem::copy_options::overwrite_existing);
}

RunningUpdateService::RunningUpdateService(const TestCertificates& certificates,
                                           const std::vector<std::string>& arguments,
                                           const std::string& folder) {
    const std::string portFile = folder + "/service-port";
    // A port file left by an earlier service in this folder would otherwise be taken for this
    // one's.
    std::filesystem::remove(portFile);
    std::vector<std::string> argv{HALVEX_UPDATE_SERVICE_PROGRAM,
                                  "--cert",
                                  certificates.certificate,
                                  "--key",
                                  certificates.privateKey,
                                  "--port",
                                  "0",
                                  "--port-file",
                                  portFile};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<SpawnedProcess>(HALVEX_UPDATE_SERVICE_PROGRAM, argv);
    // Waits for a real child process to listen.
    for (int i = 0; i < 400 && port_ == 0; ++i) {
        std::ifstream file(portFile);
        // A missing or still empty file fails the read, and the port goes back to 0 to keep the
        // loop going: 400 tries, 25 ms apart, wait about 10 seconds.
        if (!(file >> port_)) {
            port_ = 0;
            if (process_->waitUntilExited(0))
                throw std::runtime_error("halvex-update-service ended at start");
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    if (port_ == 0) throw std::runtime_error("halvex-update-service did not start");
    // The host is the address named in the certificate, so the name check can pass.
    url_ = "https://127.0.0.1:" + std::to_string(port_);
}

}  // namespace halvex::test
