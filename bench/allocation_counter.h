#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>

// Counts every heap allocation of the program at the C library's level, so a benchmark can say how
// many one run makes: malloc, calloc, realloc and the aligned forms, which operator new (aligned or
// not), std::string and the C library itself all come down to. Defined in the program, these stand
// in for glibc's own in every library the program loads; glibc's implementations do the work.
namespace cab::bench {
inline std::atomic<std::size_t> allocations{0};
inline std::size_t count() {
    return allocations.load(std::memory_order_relaxed);
}
}  // namespace cab::bench

namespace cab::bench::detail {
inline void counted() {
    allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace cab::bench::detail

// glibc's own allocator, under the names it exports for programs that stand in for it.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* p) noexcept;

void* malloc(std::size_t size) noexcept {
    cab::bench::detail::counted();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    cab::bench::detail::counted();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    cab::bench::detail::counted();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    cab::bench::detail::counted();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    cab::bench::detail::counted();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    cab::bench::detail::counted();
    void* p = __libc_memalign(alignment, size);
    if (!p && size != 0) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    __libc_free(p);
}
}
