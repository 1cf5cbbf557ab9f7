#include "Platform/Dispatch/ThreadQuality.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace halvex {

void ThreadQuality::setUserInteractive() {
    // Only a hint: a refusal leaves the default slack, which is merely less punctual.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

int ThreadQuality::currentPriority() {
    // -1 is a valid nice value, so a failure shows only in errno.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return errno == 0 ? nice : 0;
}

bool ThreadQuality::setCurrentPriority(int nice) {
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) == 0;
}

}  // namespace halvex
