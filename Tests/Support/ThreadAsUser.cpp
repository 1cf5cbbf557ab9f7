#include "Support/ThreadAsUser.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace halvex::test {

void onThreadAsUser(uid_t uid, const std::function<void()>& work) {
    std::thread thread([uid, &work] {
        // The system calls themselves, not the C library's wrappers, which would change every
        // thread of the process. The thread leaves root's groups as well: a user of the
        // machine is in none of them, and a file whose group is root's would otherwise let
        // the thread in by its group. Root stays the saved user, so the thread could come
        // back; it ends.
        if (::syscall(SYS_setgroups, 0, nullptr) != 0) return;
        if (::syscall(SYS_setresgid, -1, static_cast<gid_t>(uid), -1) != 0) return;
        if (::syscall(SYS_setresuid, -1, uid, -1) != 0) return;
        work();
    });
    thread.join();
}

}  // namespace halvex::test
