#include <sys/mman.h>

#include <cstdint>

#include "large_pages.h"

void PreferLargePages(void* data, std::size_t bytes) {
  // The whole large pages inside the block; the rest stays as it is.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (data == nullptr || end <= begin) return;
  // A refusal (no large pages on this system) leaves small pages, which work too.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
