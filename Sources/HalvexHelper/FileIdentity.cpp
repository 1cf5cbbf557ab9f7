/*
 * Writes a device and inode pair as two decimal numbers, so device 5 and inode 12 become "5 12",
 * and reads such text back.
 */
#include "HalvexHelper/FileIdentity.h"

#include <sstream>

namespace halvex {

std::string FileIdentity::text() const {
    return std::to_string(device) + " " + std::to_string(inode);
}

std::optional<FileIdentity> FileIdentity::parse(const std::string& text) {
    std::istringstream stream(text);
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (!(stream >> device >> inode)) return std::nullopt;
    return FileIdentity{static_cast<dev_t>(device), static_cast<ino_t>(inode)};
}

}  // namespace halvex
