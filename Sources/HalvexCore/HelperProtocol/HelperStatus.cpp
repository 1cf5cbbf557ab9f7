/*
 * Holds the daemon's state and converts it to and from the JSON object nested in a reply. Both
 * directions use the same names and units, so a field added to one needs its twin in the other.
 * Dates pass through the shared date helpers, and the optional fields may be absent.
 */
#include "HalvexCore/HelperProtocol/HelperStatus.h"

#include <nlohmann/json.hpp>

#include "HalvexCore/HelperProtocol/HelperJSONReader.h"

namespace halvex {

// The parameter order differs from the member order: `protocolVersion` comes last here but is the
// second member. Three flags stand side by side, so a swapped pair would still compile.
HelperStatus::HelperStatus(std::string version, std::int64_t pid, bool adapterCut, bool sleepDisabledByHelper,
                           bool nativeEnabled, std::optional<std::int64_t> nativeLimit, std::string backend,
                           Date startedAt, std::optional<Date> lastHeartbeat,
                           std::optional<std::int64_t> protocolVersion)
    : version(std::move(version)),
      protocolVersion(protocolVersion),
      pid(pid),
      adapterCut(adapterCut),
      sleepDisabledByHelper(sleepDisabledByHelper),
      nativeEnabled(nativeEnabled),
      nativeLimit(nativeLimit),
      backend(std::move(backend)),
      startedAt(startedAt),
      lastHeartbeat(lastHeartbeat) {}

nlohmann::json HelperStatus::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["version"] = version;
    HelperJSON::putOptional(object, "protocolVersion", protocolVersion);
    object["pid"] = pid;
    object["adapterCut"] = adapterCut;
    object["sleepDisabledByHelper"] = sleepDisabledByHelper;
    object["nativeEnabled"] = nativeEnabled;
    HelperJSON::putOptional(object, "nativeLimit", nativeLimit);
    object["backend"] = backend;
    // The field name goes along so that a date that cannot be encoded can be reported by name.
    object["startedAt"] = HelperJSON::encodeDate(startedAt, "startedAt");
    if (lastHeartbeat) object["lastHeartbeat"] = HelperJSON::encodeDate(*lastHeartbeat, "lastHeartbeat");
    return object;
}

HelperStatus HelperStatus::fromJSON(const nlohmann::json& object, const std::string& path) {
    // Fields are read in declaration order, so the first bad one is the one reported.
    const HelperJSONReader read(object, path);
    // Each value gets its own local because C++ leaves the evaluation order of function arguments
    // open; reads placed inside the constructor call could report a later bad field first.
    auto version = read.string("version");
    const auto protocolVersion = read.optionalInteger("protocolVersion");
    const auto pid = read.integer("pid");
    const bool adapterCut = read.boolean("adapterCut");
    const bool sleepDisabledByHelper = read.boolean("sleepDisabledByHelper");
    const bool nativeEnabled = read.boolean("nativeEnabled");
    const auto nativeLimit = read.optionalInteger("nativeLimit");
    auto backend = read.string("backend");
    const Date startedAt = read.date("startedAt");
    const auto lastHeartbeat = read.optionalDate("lastHeartbeat");
    // A missing protocol version stays absent instead of becoming 1 here;
    // `effectiveProtocolVersion()` supplies the 1, and encoding the status again does not invent a
    // field.
    return HelperStatus(std::move(version), pid, adapterCut, sleepDisabledByHelper, nativeEnabled,
                        nativeLimit, std::move(backend), startedAt, lastHeartbeat, protocolVersion);
}

}  // namespace halvex
