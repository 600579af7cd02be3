#include "platform/MemoryAdvice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

bool adviseLargePages(void *address, std::size_t length)
{
#ifdef MADV_HUGEPAGE
    const long page = sysconf(_SC_PAGESIZE);
    if (!address || page <= 0 || length < std::size_t(page))
        return false;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(address) + std::uintptr_t(page) - 1) &
                                 ~(std::uintptr_t(page) - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(address) + length) & ~(std::uintptr_t(page) - 1);
    if (end <= begin)
        return false;
    return madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE) == 0;
#else
    (void)address;
    (void)length;
    return false;
#endif
}

void *allocateZeroedRegion(std::size_t length)
{
    if (length == 0)
        return nullptr;
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void freeZeroedRegion(void *address, std::size_t length)
{
    if (address && length)
        munmap(address, length);
}

void discardPages(void *address, std::size_t length)
{
    const long page = sysconf(_SC_PAGESIZE);
    if (!address || page <= 0)
        return;
    const std::uintptr_t mask = std::uintptr_t(page) - 1;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(address) + mask) & ~mask;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(address) + length) & ~mask;
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

} // namespace platform
