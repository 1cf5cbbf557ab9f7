/*
 * Answers two routes over TLS on the loopback address: the description of the latest update and
 * the archives in a folder. The constructor loads the certificate, registers both routes and binds
 * the port, so the port number is known before run begins to serve. The handlers read the options
 * kept in the object, so it has to outlive the serving. Those options also select a fixed status,
 * a redirect, a slowed transfer or one cut short.
 */
#include "UpdateService/UpdateService.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Platform/UniqueFd.h"

namespace halvex {

namespace {

constexpr char loopback[] = "127.0.0.1";

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only plain names of files directly in the folder are served.
bool isPlainName(const std::string& name) {
    // The test for a leading dot also turns away "." and ".."; a slash fails in the loop below.
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    for (const char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
    }
    return true;
}

void serveArchive(const UpdateServiceOptions& options, const httplib::Request& request,
                  httplib::Response& response) {
    const std::string& folder = options.archives;
    const std::string name = request.matches[1].str();
    if (folder.empty() || !isPlainName(name)) {
        response.status = 404;
        return;
    }
    // Shared because the content provider runs after this function has returned: the descriptor
    // stays open until the last copy of the lambda is gone. O_NOFOLLOW makes a link fail to open.
    auto fd =
        std::make_shared<UniqueFd>(::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    // Checks the open descriptor, not the path, so the type and size belong to the very file that
    // is sent.
    if (!*fd || ::fstat(fd->get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        response.status = 404;
        return;
    }
    // httplib calls the provider repeatedly with the offset reached and the length left; one call
    // sends one piece, and returning false drops the connection.
    response.set_content_provider(static_cast<size_t>(info.st_size), "application/zip",
                                  [fd, rate = options.rate, cutAfter = options.cutAfter](
                                      size_t offset, size_t length, httplib::DataSink& sink) {
                                      char buffer[65536];
                                      std::size_t piece = std::min(length, sizeof buffer);
                                      if (rate > 0) {
                                          // A rate of 50000 gives 5000 bytes per 100 ms. The lower
                                          // bound of 1 matters for rates under 10, where a piece
                                          // of 0 bytes would end the transfer below.
                                          piece = std::min<std::size_t>(piece, std::max(1, rate / 10));
                                          std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                      }
                                      if (cutAfter >= 0) {
                                          if (offset >= static_cast<size_t>(cutAfter)) return false;
                                          // With a cut after 100000 and no rate, the pieces are
                                          // 65536 and 34464 bytes, and the third call starts at
                                          // 100000 and drops the connection.
                                          piece = std::min(piece, static_cast<size_t>(cutAfter) - offset);
                                      }
                                      const auto got =
                                          ::pread(fd->get(), buffer, piece, static_cast<off_t>(offset));
                                      // 0 means that the file has become shorter than the size
                                      // announced.
                                      if (got <= 0) return false;
                                      return sink.write(buffer, static_cast<size_t>(got));
                                  });
}

}  // namespace

UpdateService::UpdateService(UpdateServiceOptions options) : options_(std::move(options)) {
    server_ = std::make_unique<httplib::SSLServer>(options_.certificate.c_str(), options_.privateKey.c_str());
    if (!server_->is_valid()) throw std::runtime_error("cannot load the certificate or its key");
    server_->Get("/v1/updates/latest", [this](const httplib::Request&, httplib::Response& response) {
        // A redirect wins over the status and the description file.
        if (!options_.redirect.empty()) {
            response.set_redirect(options_.redirect);
            return;
        }
        response.status = options_.status;
        if (options_.status != 200) return;
        // Read anew for each request, so a changed description is served without a restart.
        const auto info = readFile(options_.infoFile);
        if (!info) {
            response.status = 500;
            return;
        }
        response.set_content(*info, "application/json");
    });
    server_->Get(R"(/archives/([^/]+))",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     serveArchive(options_, request, response);
                 });
    port_ = options_.port == 0 ? server_->bind_to_any_port(loopback) : options_.port;
    // A failed bind to a given port is turned into -1, so that one test below covers both ways of
    // binding.
    if (options_.port != 0 && !server_->bind_to_port(loopback, options_.port)) port_ = -1;
    if (port_ <= 0) throw std::runtime_error("cannot listen on the loopback address");
}

// Defined here because the header only declares SSLServer, and unique_ptr needs the complete type
// to delete it.
UpdateService::~UpdateService() = default;

// Blocks the calling thread, so stop has to be called from another one.
void UpdateService::run() {
    server_->listen_after_bind();
}

void UpdateService::stop() {
    server_->stop();
}

}  // namespace halvex
