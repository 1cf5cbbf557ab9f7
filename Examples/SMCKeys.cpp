// Reads the battery and charging keys of the running (simulated) laptop through the
// SMC layer and prints them, one key a line.
#include <cstdio>
#include <string>

#include "HalvexCore/SMC/SMCConnection.h"

namespace {

// Turns a value into text by its type where the sign or a fraction matters, then by its size as an
// unsigned number, and otherwise as hex. A decoder's result is tested before it is dereferenced.
std::string reading(const halvex::SMCValue& value) {
    char text[64];
    // Tested before the sizes, because a four-byte float would otherwise print as its bit pattern:
    // 1.0 as 1065353216.
    if (value.type == "flt" && value.floatLittleEndian()) {
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(*value.floatLittleEndian()));
    } else if (value.type == "si16" && value.int16LittleEndian()) {
        std::snprintf(text, sizeof text, "%d", *value.int16LittleEndian());
    } else if (value.size == 4 && value.uint32LittleEndian()) {
        std::snprintf(text, sizeof text, "%u", *value.uint32LittleEndian());
    } else if (value.size == 2 && value.uint16LittleEndian()) {
        std::snprintf(text, sizeof text, "%u", *value.uint16LittleEndian());
    } else if (value.size == 1 && value.uint8()) {
        std::snprintf(text, sizeof text, "%u", *value.uint8());
    } else {
        return value.hexString();
    }
    return text;
}

}  // namespace

int main() {
    const auto smc = halvex::SMCConnection::open();
    if (!smc) {
        std::fprintf(stderr, "Could not open the AppleSMC service\n");
        return 1;
    }
    const char* keys[] = {"TB0T", "B0AC", "B0AV", "B0FC", "B0RM", "PDTR", "PSTR", "bfF0", "bfD0",
                          "bfE0", "CHTE", "CH0B", "CH0C", "BCLM", "CHIE", "CH0J", "CH0I"};
    // The column widths match those of the rows below.
    std::printf("%-5s %-5s %-5s %-10s %s\n", "key", "type", "size", "bytes", "value");
    for (const char* key : keys) {
        // The try sits inside the loop, so a key that cannot be read costs its own row and the
        // rest are still printed.
        try {
            const halvex::SMCValue value = smc->read(key);
            std::printf("%-5s %-5s %-5u %-10s %s\n", key, value.type.c_str(), value.size,
                        value.hexString().c_str(), reading(value).c_str());
        } catch (const halvex::SMCError& error) {
            std::printf("%-5s %s\n", key, error.what());
        }
    }
    return 0;
}
