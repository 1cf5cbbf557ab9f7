/*
 * Turns a daemon reply into one JSON object and back, field by field under the same names. The
 * nested status converts itself, so its layout is kept in HelperStatus. Neither direction ties
 * `ok` to the other fields: a reader has to look at `ok` before it relies on a value.
 */
#include "HalvexCore/HelperProtocol/HelperReply.h"

#include "HalvexCore/HelperProtocol/HelperJSONReader.h"

namespace halvex {

std::string HelperReply::encode() const {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = id;
    object["ok"] = ok;
    HelperJSON::putOptional(object, "error", error);
    HelperJSON::putOptional(object, "intValue", intValue);
    HelperJSON::putOptional(object, "boolValue", boolValue);
    HelperJSON::putOptional(object, "bytes", bytes);
    HelperJSON::putOptional(object, "stringValue", stringValue);
    if (status) object["status"] = status->toJSON();
    return HelperJSON::dump(object);
}

HelperReply HelperReply::decode(std::string_view line) {
    const nlohmann::json object = HelperJSON::parseObject(line);
    const HelperJSONReader read(object);
    HelperReply reply;
    reply.id = read.string("id");
    reply.ok = read.boolean("ok");
    reply.error = read.optionalString("error");
    reply.intValue = read.optionalInteger("intValue");
    reply.boolValue = read.optionalBoolean("boolValue");
    reply.bytes = read.optionalBytes("bytes");
    reply.stringValue = read.optionalString("stringValue");
    // The prefix makes an error inside the nested object name its field under `status`, not as a
    // top-level one.
    if (const nlohmann::json* status = read.optionalObject("status")) {
        reply.status = HelperStatus::fromJSON(*status, read.pathTo("status") + ".");
    }
    return reply;
}

}  // namespace halvex
