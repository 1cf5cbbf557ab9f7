#include "Support/ThreadAsUser.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace halvex::test {

void onThreadAsUser(uid_t uid, const std::function<void()>& work) {
    std::thread thread([uid, &work] {
        // The system call itself, not the C library's wrapper, which would change every thread
        // of the process. Root stays the saved user, so the thread could come back; it ends.
        if (::syscall(SYS_setresuid, -1, uid, -1) != 0) return;
        work();
    });
    thread.join();
}

}  // namespace halvex::test
