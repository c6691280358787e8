// Guarded blocks: one mapping each, the data pages and the guard page side by side, and
// a small per-thread store of freed ones.
#include "host/guard_pages.h"

#include <cstdint>

#if defined(_WIN32)
#include "host/windows_api.h"
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qxjhost {
namespace {

size_t DataPages(size_t size) {
  const size_t page = PageSize();
  const size_t pages = size / page + (size % page != 0 ? 1 : 0);
  return pages != 0 ? pages : 1;
}

// A mapping of `pages` data pages and one guard page: the guard last for kAfter, first
// for kBefore. Answers its first byte.
unsigned char *Map(size_t pages, Guard side) {
  const size_t page = PageSize();
  const size_t total = (pages + 1) * page;
#if defined(_WIN32)
  auto *base = static_cast<unsigned char *>(
      VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base == nullptr) return nullptr;
#else
  void *p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto *base = static_cast<unsigned char *>(p);
#endif
  unsigned char *guard = side == Guard::kAfter ? base + pages * page : base;
  if (!ForbidPages(guard, page)) {
#if defined(_WIN32)
    VirtualFree(base, 0, MEM_RELEASE);
#else
    munmap(base, total);
#endif
    return nullptr;
  }
  return base;
}

void Unmap(unsigned char *base, size_t pages) {
#if defined(_WIN32)
  (void)pages;
  VirtualFree(base, 0, MEM_RELEASE);
#else
  munmap(base, (pages + 1) * PageSize());
#endif
}

unsigned char *BlockOf(unsigned char *base, size_t pages, size_t size, Guard side) {
  const size_t page = PageSize();
  return side == Guard::kAfter ? base + pages * page - size : base + page;
}

unsigned char *BaseOf(unsigned char *block, size_t pages, size_t size, Guard side) {
  const size_t page = PageSize();
  return side == Guard::kAfter ? block + size - pages * page : block - page;
}

// Freed mappings of 1 to kKeptPages data pages, by side and size, linked through their
// first data byte. Plain data, so that it outlives the owner below: a block freed while
// the thread ends, after the owner has let the kept ones go, is unmapped at once.
constexpr size_t kKeptPages = 4;
constexpr int kKeptPerList = 512;
struct Kept {
  unsigned char *head[2][kKeptPages];
  int count[2][kKeptPages];
  bool closed;
};
thread_local Kept t_kept;

unsigned char *&Link(unsigned char *base, Guard side) {
  unsigned char *first = side == Guard::kAfter ? base : base + PageSize();
  return *reinterpret_cast<unsigned char **>(first);
}

struct KeptOwner {
  bool active = false;
  ~KeptOwner() {
    for (int s = 0; s < 2; ++s) {
      const Guard side = s == 0 ? Guard::kAfter : Guard::kBefore;
      for (size_t i = 0; i < kKeptPages; ++i) {
        while (unsigned char *base = t_kept.head[s][i]) {
          t_kept.head[s][i] = Link(base, side);
          Unmap(base, i + 1);
        }
      }
    }
    t_kept.closed = true;
  }
};
thread_local KeptOwner t_kept_owner;

int SideIndex(Guard side) { return side == Guard::kAfter ? 0 : 1; }

}  // namespace

size_t PageSize() {
  static const size_t size = [] {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<size_t>(info.dwPageSize);
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  }();
  return size;
}

bool ForbidPages(void *page, size_t size) {
#if defined(_WIN32)
  DWORD old = 0;
  return VirtualProtect(page, size, PAGE_NOACCESS, &old) != 0;
#else
  return mprotect(page, size, PROT_NONE) == 0;
#endif
}

unsigned char *AllocateGuarded(size_t size, Guard side) {
  const size_t pages = DataPages(size);
  unsigned char *base = nullptr;
  if (pages <= kKeptPages && !t_kept.closed) {
    const int s = SideIndex(side);
    base = t_kept.head[s][pages - 1];
    if (base != nullptr) {
      t_kept.head[s][pages - 1] = Link(base, side);
      --t_kept.count[s][pages - 1];
    }
  }
  if (base == nullptr) base = Map(pages, side);
  return base != nullptr ? BlockOf(base, pages, size, side) : nullptr;
}

void FreeGuarded(unsigned char *block, size_t size, Guard side) {
  const size_t pages = DataPages(size);
  unsigned char *base = BaseOf(block, pages, size, side);
  const int s = SideIndex(side);
  if (pages <= kKeptPages && !t_kept.closed && t_kept.count[s][pages - 1] < kKeptPerList) {
    t_kept_owner.active = true;  // constructs the owner, so that the thread's end frees these
    Link(base, side) = t_kept.head[s][pages - 1];
    t_kept.head[s][pages - 1] = base;
    ++t_kept.count[s][pages - 1];
    return;
  }
  Unmap(base, pages);
}

}  // namespace qxjhost
