#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvex {

/// What `halvex-update-service` serves, from its command line:
///
///   halvex-update-service --cert FILE --key FILE [--port N] [--port-file FILE]
///       [--status CODE] [--info FILE] [--archives FOLDER] [--redirect URL]
///       [--rate BYTES-PER-SECOND] [--cut-after BYTES]
struct UpdateServiceOptions {
    std::string certificate;
    std::string privateKey;
    /// 0 picks a free port, written to `portFile`.
    int port = 8443;
    std::string portFile;
    /// The answer of "/v1/updates/latest": 200 serves `info`'s bytes, 204 nothing,
    /// anything else that status.
    int status = 204;
    std::string infoFile;
    /// Served as "/archives/<name>" for the plain file names in it.
    std::string archives;
    /// When set, "/v1/updates/latest" redirects here (302).
    std::string redirect;
    /// When above 0, archives are sent at about this many bytes a second, a tenth of
    /// it every tenth of a second: a slow server for the download's speed limit.
    int rate = 0;
    /// When 0 or more, the connection of an archive is dropped after this many bytes.
    int cutAfter = -1;

    /// The options of `arguments` (without the program's name); throws
    /// std::invalid_argument with the usage text when they do not parse.
    static UpdateServiceOptions parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

}  // namespace halvex
