/*
 * Multiplies the system's count of physical pages by its page size, widening both factors to 64
 * bits first.
 */
#include "Platform/PhysicalMemory.h"

#include <unistd.h>

namespace halvex {

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

}  // namespace halvex
