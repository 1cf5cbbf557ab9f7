/*
 * Changes and reads the calling thread's signal mask.
 */
#include "Platform/Dispatch/SignalMask.h"

#include <pthread.h>

#include <csignal>
#include <cstring>
#include <string>

#include "Platform/Dispatch/DispatchError.h"

namespace halvex {

void SignalMask::block(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals) {
        if (sigaddset(&set, signal) != 0)
            throw DispatchError("Signal " + std::to_string(signal) + " does not exist");
    }
    // SIG_BLOCK adds to the mask, so signals blocked earlier stay blocked. The error comes back as
    // the result, not in errno.
    const int result = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (result != 0) throw DispatchError(std::string("Could not block signals: ") + std::strerror(result));
}

bool SignalMask::isBlocked(int signal) {
    sigset_t current;
    sigemptyset(&current);
    // A null new set changes nothing and only reads the mask; failure counts as not blocked.
    if (pthread_sigmask(SIG_BLOCK, nullptr, &current) != 0) return false;
    return sigismember(&current, signal) == 1;
}

}  // namespace halvex
