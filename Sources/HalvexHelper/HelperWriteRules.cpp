/*
 * Lists the keys that may be read and decides which bytes may be written to a key. A write is
 * matched first against a table of single-byte rules, then against the keys that need a range or a
 * four-byte form, and a key that neither names is refused. Acceptance is a plain return and
 * refusal is a HelperFailure, so the check has to come before the write.
 */
#include "HalvexHelper/HelperWriteRules.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "HalvexHelper/HelperFailure.h"
#include "Platform/ByteOrder.h"

namespace halvex {
namespace {

/// One key that holds a single byte from a short list of values.
struct OneByteRule {
    std::string_view key;
    // Only refers to its values; they last as long as the table below, which has static storage.
    std::initializer_list<std::uint8_t> values;
};

constexpr OneByteRule oneByteRules[] = {
    {"CHIE", {0, 8}}, {"CH0J", {0, 1}},       {"CH0I", {0, 1}},       {"CH0B", {0, 2}},
    {"CH0C", {0, 2}}, {"ACLC", {0, 1, 2, 3}}, {"CHWA", {0, 1, 2, 3}},
};

std::string oneByteText(const OneByteRule& rule) {
    std::string text = std::string(rule.key) + " accepts one byte from [";
    bool first = true;
    for (const auto value : rule.values) {
        if (!first) text += ", ";
        text += std::to_string(value);
        first = false;
    }
    return text + "]";
}

/// Four bytes read as one little-endian unsigned value no greater than `maximum`.
bool fourBytesAtMost(const HelperBytes& bytes, std::uint32_t maximum) {
    // The size is tested first, so a short value is never loaded. With a maximum of 100, bytes 64
    // 00 00 00 pass as 100, while 00 00 00 64 read as 0x64000000 and fail.
    return bytes.size() == 4 && loadLittleEndian(bytes.data()) <= maximum;
}

}  // namespace

const std::set<std::string, std::less<>>& HelperWriteRules::readableKeys() {
    // Holds every key that validateWrite can accept, and six more, from TB0T on, that it refuses.
    static const std::set<std::string, std::less<>> keys = {
        "BCLM", "CH0B", "CH0C", "CHTE", "CH0I", "CH0J", "CHIE", "CHWA", "ACLC",
        "bfF0", "bfD0", "bfE0", "TB0T", "TB1T", "TB2T", "B0AC", "B0FC", "B0RM",
    };
    return keys;
}

void HelperWriteRules::validateWrite(std::string_view key, const HelperBytes& bytes) {
    for (const auto& rule : oneByteRules) {
        if (key != rule.key) continue;
        const bool accepted = bytes.size() == 1 && std::find(rule.values.begin(), rule.values.end(),
                                                             bytes[0]) != rule.values.end();
        if (!accepted) throw HelperFailure(oneByteText(rule));
        return;
    }
    if (key == "BCLM") {
        if (bytes.size() != 1 || bytes[0] > 100) throw HelperFailure("BCLM must be 0...100");
        return;
    }
    if (key == "CHTE") {
        const bool accepted =
            bytes.size() == 4 && bytes[0] <= 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
        if (!accepted) throw HelperFailure("CHTE must be 00000000 or 01000000");
        return;
    }
    if (key == "bfF0") {
        if (!fourBytesAtMost(bytes, 2)) throw HelperFailure("bfF0 must be 0...2");
        return;
    }
    if (key == "bfD0" || key == "bfE0") {
        if (!fourBytesAtMost(bytes, 100)) throw HelperFailure(std::string(key) + " must be 0...100");
        return;
    }
    throw HelperFailure("key " + std::string(key) + " is not writable");
}

}  // namespace halvex
