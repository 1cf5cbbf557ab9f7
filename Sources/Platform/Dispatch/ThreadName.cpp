#include "Platform/Dispatch/ThreadName.h"

#include <pthread.h>

namespace halvex {

std::string ThreadName::shortened(std::string_view label) {
    if (label.size() <= maxBytes) return std::string(label);
    std::size_t cut = maxBytes;
    // Back off over continuation bytes so that a multi-byte character is dropped whole.
    while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
    return std::string(label.substr(0, cut));
}

void ThreadName::setCurrent(std::string_view label) {
    const std::string name = shortened(label);
    pthread_setname_np(pthread_self(), name.c_str());
}

std::string ThreadName::current() {
    char buffer[maxBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

}  // namespace halvex
