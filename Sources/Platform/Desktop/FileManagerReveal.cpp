#include "Platform/Desktop/FileManagerReveal.h"

#include <cctype>
#include <filesystem>

#include "Platform/Dispatch/ConcurrentQueue.h"
#include "Platform/Subprocess.h"

namespace halvex {

namespace {

// The path as a file address: every byte but the unreserved ones percent-encoded.
std::string fileAddress(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += digits[c >> 4];
            address += digits[c & 15];
        }
    }
    return address;
}

}  // namespace

void FileManagerReveal::reveal(const std::string& path) {
    // The session bus and the opener may take their time: the caller never waits for them.
    ConcurrentQueue::global()->async([path] { show(path); });
}

void FileManagerReveal::show(const std::string& path) {
    Subprocess::Options options;
    options.timeLimit = timeLimit;
    const auto shown = Subprocess::run(
        "/usr/bin/dbus-send",
        {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1", "--type=method_call",
         "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
         "array:string:" + fileAddress(path), "string:"},
        options);
    if (shown.succeeded()) return;
    // The opener may stay until the window closes: a shell that ends at once starts it
    // in the background, so nothing here waits for it and no child is left unreaped.
    // The folder is the shell's argument, never part of its command.
    Subprocess::run("/bin/sh",
                    {"-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "reveal",
                     std::filesystem::path(path).parent_path().string()},
                    options);
}

}  // namespace halvex
