/*
 * A child writes into a nameless file that this object reads back on demand, cutting it to its
 * last bytes, trimming it and putting it into failure messages.
 */
#include "Support/CapturedOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace halvex::test {

CapturedOutput::CapturedOutput() : file_(::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {
    if (!file_) throw std::runtime_error(std::string("a file for a child's output: ") + std::strerror(errno));
}

std::string CapturedOutput::tail(std::size_t limit) const {
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) return {};
    const auto size = static_cast<std::size_t>(status.st_size);
    // With 5000 bytes written and a limit of 2000, reading starts at 3000; a shorter output is
    // read from 0.
    const std::size_t start = size > limit ? size - limit : 0;
    std::string text(size - start, '\0');
    // Read by position: the child shares the file's offset and writes on.
    const ssize_t got = ::pread(file_.get(), text.data(), text.size(), static_cast<off_t>(start));
    // A short read drops the unused zero bytes, and a failed one leaves an empty text.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::size_t first = text.find_first_not_of("\n ");
    const std::size_t last = text.find_last_not_of("\n ");
    // Output of only blanks and newlines has no first character to keep and counts as empty.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string CapturedOutput::saying(const std::string& what) const {
    const std::string said = tail();
    return said.empty() ? what + ", saying nothing" : what + ", saying:\n" + said;
}

}  // namespace halvex::test
