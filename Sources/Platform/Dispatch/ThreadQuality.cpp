#include "Platform/Dispatch/ThreadQuality.h"

#include <sys/prctl.h>

namespace halvex {

void ThreadQuality::setUserInteractive() {
    // Only a hint: a refusal leaves the default slack, which is merely less punctual.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace halvex
