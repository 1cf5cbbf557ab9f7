/*
 * Shortens names before setting them, because pthread_setname_np refuses a name that is too long
 * instead of cutting it.
 */
#include "Platform/Dispatch/ThreadName.h"

#include <pthread.h>

#include "Platform/Utf8.h"

namespace halvex {

std::string ThreadName::shortened(std::string_view label) {
    return std::string(utf8Prefix(label, maxBytes));
}

void ThreadName::setCurrent(std::string_view label) {
    const std::string name = shortened(label);
    pthread_setname_np(pthread_self(), name.c_str());
}

std::string ThreadName::current() {
    // One byte more than the limit, for the terminating null.
    char buffer[maxBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

}  // namespace halvex
