/*
 * Builds requests and carries them over the wire as single JSON objects. Every request is made by
 * the constructor, which draws a fresh id; decoding goes through it too and then puts the sender's
 * id back. Whether the arguments suit the command is not checked here, so code that acts on a
 * decoded request must test the optionals it needs.
 */
#include "HalvexCore/HelperProtocol/HelperRequest.h"

#include "HalvexCore/HelperProtocol/HelperIdentifier.h"
#include "HalvexCore/HelperProtocol/HelperJSONReader.h"

namespace halvex {

HelperRequest::HelperRequest(HelperCommand command, std::optional<std::string> key,
                             std::optional<std::int64_t> value, std::optional<HelperBytes> bytes,
                             std::optional<bool> flag)
    : id(HelperIdentifier::fresh()),
      command(command),
      key(std::move(key)),
      value(value),
      bytes(std::move(bytes)),
      flag(flag) {}

std::string HelperRequest::encode() const {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = id;
    object["command"] = wireName(command);
    HelperJSON::putOptional(object, "key", key);
    HelperJSON::putOptional(object, "value", value);
    HelperJSON::putOptional(object, "bytes", bytes);
    HelperJSON::putOptional(object, "flag", flag);
    return HelperJSON::dump(object);
}

HelperRequest HelperRequest::decode(std::string_view line) {
    const nlohmann::json object = HelperJSON::parseObject(line);
    const HelperJSONReader read(object);
    auto id = read.string("id");
    const auto commandName = read.string("command");
    const auto command = helperCommandNamed(commandName);
    // An unknown name stops decoding before the arguments are read, so no request object exists
    // for a command this build cannot name.
    if (!command) throw HelperDecodingError("\"command\" is not a known command");
    auto key = read.optionalString("key");
    const auto value = read.optionalInteger("value");
    auto bytes = read.optionalBytes("bytes");
    const auto flag = read.optionalBoolean("flag");
    HelperRequest request(*command, std::move(key), value, std::move(bytes), flag);
    // Replaces the id drawn by the constructor; without this a reply could not be matched to its
    // request.
    request.id = std::move(id);
    return request;
}

}  // namespace halvex
