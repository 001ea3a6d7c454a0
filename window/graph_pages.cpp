// The window's four pages: their memory, the texts waiting for them, the
// lock the program's thread shares with the window's thread, and reading
// them back (graph_inspect.h).
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "window/graph_inspect.h"
#include "window/graph_state.h"
#include "window/graph_text.h"

namespace {

// The four pages in one mapping of their own, zeroed by the system as each
// part is first touched: the pages a program never draws on cost it nothing.
// The mapping starts on a 2 MiB boundary and asks for huge pages where the
// system gives them, so that a whole page takes a few faults instead of 470.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPagesBytes = (4 * sizeof(GraphPage) + kHugePage - 1) / kHugePage * kHugePage;

}  // namespace

GraphPage* MapPages() {
  void* mapping = mmap(nullptr, kPagesBytes + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  // The part before the boundary and the rest after the pages go back.
  const auto start = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapping, aligned - start);
  if (start + kHugePage > aligned)
    munmap(reinterpret_cast<void*>(aligned + kPagesBytes), start + kHugePage - aligned);
  madvise(reinterpret_cast<void*>(aligned), kPagesBytes, MADV_HUGEPAGE);
  return reinterpret_cast<GraphPage*>(aligned);
}

void UnmapPages::operator()(GraphPage* pages) const {
  munmap(pages, kPagesBytes);
}

void TakePages() {
  while (gw.shared.pageWanted.load(std::memory_order_acquire)) std::this_thread::yield();
  gw.shared.pageLock.lock();
  gw.holdingPages = true;
}

void ReleasePages() {
  if (!gw.holdingPages) return;
  gw.holdingPages = false;
  const bool changed = gw.drewShownPage;
  gw.drewShownPage = false;
  gw.shared.shownPageDrawn.store(false, std::memory_order_relaxed);
  gw.shared.pageLock.unlock();
  if (changed) gw.platform->PageChanged();
}

void DrawWaitingTexts(int page) {
  if (!(gw.pagesWithWaitingTexts & (1u << page))) return;
  if (gw.lockPages && !gw.holdingPages) TakePages();
  std::erase_if(gw.waitingTexts, [page](const WaitingText& waiting) {
    if (waiting.page != page) return false;
    LoadedGraphText().pageText(gw.pages[page], waiting.x, waiting.y, waiting.text.c_str(),
                               waiting.style, waiting.colour);
    return true;
  });
  gw.pagesWithWaitingTexts &= ~(1u << page);
}

void DropWaitingTexts(int page) {
  if (!(gw.pagesWithWaitingTexts & (1u << page))) return;
  std::erase_if(gw.waitingTexts,
                [page](const WaitingText& waiting) { return waiting.page == page; });
  gw.pagesWithWaitingTexts &= ~(1u << page);
}

uint32_t GraphPagePixel(int page, int x, int y) {
  if (!gw.open || page < 0 || page >= 4 || x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight)
    return 0;
  DrawWaitingTexts(page);
  return gw.pages[page].pixels[y][x];
}

const uint32_t* GraphPagePixels(int page) {
  if (!gw.open || page < 0 || page >= 4) return nullptr;
  DrawWaitingTexts(page);
  return &gw.pages[page].pixels[0][0];
}
