/*
 * Turns the command line, taken as pairs of a name and a value, into the options the service runs
 * on. Numbers pass through one range check, and what does not fit ends in std::invalid_argument.
 * Rules that span several options wait until all pairs are read, since these may come in any
 * order.
 */
#include "UpdateService/UpdateServiceOptions.h"

#include <stdexcept>

#include "Platform/ParseNumber.h"

namespace halvex {

namespace {

// Both ends are allowed: port 65535 passes, 65536 throws.
int number(const std::string& text, int low, int high) {
    const auto value = parseNumber<int>(text);
    if (!value || *value < low || *value > high) throw std::invalid_argument(UpdateServiceOptions::usage());
    return *value;
}

}  // namespace

const char* UpdateServiceOptions::usage() {
    return "usage: halvex-update-service --cert FILE --key FILE [--port N] [--port-file FILE]\n"
           "         [--status CODE] [--info FILE] [--archives FOLDER] [--redirect URL]\n"
           "         [--rate BYTES-PER-SECOND] [--cut-after BYTES]";
}

UpdateServiceOptions UpdateServiceOptions::parse(const std::vector<std::string>& arguments) {
    UpdateServiceOptions options;
    // Takes name and value together, so a last name without a value throws. A repeated option
    // replaces the earlier value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) throw std::invalid_argument(usage());
        const auto& name = arguments[i];
        const auto& value = arguments[i + 1];
        if (name == "--cert") {
            options.certificate = value;
        } else if (name == "--key") {
            options.privateKey = value;
        } else if (name == "--port") {
            options.port = number(value, 0, 65535);
        } else if (name == "--port-file") {
            options.portFile = value;
        } else if (name == "--status") {
            options.status = number(value, 100, 599);
        } else if (name == "--info") {
            options.infoFile = value;
        } else if (name == "--archives") {
            options.archives = value;
        } else if (name == "--redirect") {
            options.redirect = value;
        } else if (name == "--rate") {
            options.rate = number(value, 1, 1 << 30);
        } else if (name == "--cut-after") {
            // 0 is a value of its own: it drops the connection before the first byte of content,
            // while the default of -1 sends the archive whole.
            options.cutAfter = number(value, 0, 1 << 30);
        } else {
            throw std::invalid_argument(usage());
        }
    }
    if (options.certificate.empty() || options.privateKey.empty()) throw std::invalid_argument(usage());
    // Asked for even when a redirect is set; the default status of 204 needs no file.
    if (options.status == 200 && options.infoFile.empty())
        throw std::invalid_argument("--status 200 needs --info");
    return options;
}

}  // namespace halvex
