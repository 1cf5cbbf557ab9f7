/*
 * Reads the kernel's boot id on the first call and keeps the result, even an empty one, for the
 * whole process.
 */
#include "Platform/BootSession.h"

#include "Platform/Process/ProcFiles.h"
#include "Platform/Trimmed.h"

namespace halvex {

std::string BootSession::identifier() {
    static const std::string id = [] {
        std::string text;
        if (!procfs::readFile("/proc/sys/kernel/random/boot_id", text, 128)) return std::string();
        return std::string(trimmed(text));
    }();
    return id;
}

}  // namespace halvex
