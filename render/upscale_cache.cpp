// The cache of upscaled images (least recently used first out, within a byte
// budget) and the per-image verdicts of the pixel-art test. Main thread only.
#include <list>
#include <unordered_map>

#include "render/upscale.h"

namespace {

// Pairs a recency list, which owns the entries, with a hash index of iterators into it, so that
// lookup, promotion and eviction need no scan. A hit moves its entry to the front; an insert
// pushes there and then trims from the back. List, index and byte total must change together.
// Verdicts sit in a separate map that trimming never touches.
struct CacheEntry {
  uint64_t key;
  UpscaleImage image;
  uint64_t bytes;
};

struct UpscaleCache {
  std::list<CacheEntry> lru;  // most recently used first
  std::unordered_map<uint64_t, std::list<CacheEntry>::iterator> index;
  uint64_t total_bytes = 0;
  uint64_t budget = kUpscaleCacheUnit;
  uint64_t runs = 0, hits = 0, evictions = 0;
};

UpscaleCache& cache() {
  static UpscaleCache c;
  return c;
}

std::unordered_map<uint64_t, uint8_t>& verdicts() {
  static std::unordered_map<uint64_t, uint8_t> v;
  return v;
}

}  // namespace

UpscaleImage upscale_cache_get(uint64_t key_hash, int32_t scale) {
  UpscaleCache& c = cache();
  auto it = c.index.find(upscale_cache_key(key_hash, scale));
  if (it == c.index.end()) return nullptr;
  // splice relinks the node without moving it, so the iterator held in the index stays valid.
  c.lru.splice(c.lru.begin(), c.lru, it->second);
  ++c.hits;
  return it->second->image;
}

void upscale_cache_put(uint64_t key_hash, int32_t scale, UpscaleImage image, uint64_t texels) {
  UpscaleCache& c = cache();
  const uint64_t key = upscale_cache_key(key_hash, scale);
  // A key already present keeps its image and its place in the list, and does not count as a run.
  if (c.index.count(key) != 0) return;
  ++c.runs;
  c.lru.push_front(CacheEntry{key, std::move(image), texels * 4});
  c.index[key] = c.lru.begin();
  c.total_bytes += texels * 4;
  upscale_cache_trim();
}

void upscale_cache_set_scale(int32_t scale) {
  if (scale < 2 || scale > 4) return;
  cache().budget = static_cast<uint64_t>(scale - 1) * kUpscaleCacheUnit;
  upscale_cache_trim();
}

void upscale_cache_trim() {
  UpscaleCache& c = cache();
  // The size test keeps the newest image even when it alone exceeds the budget.
  while (c.total_bytes > c.budget && c.lru.size() > 1) {
    const CacheEntry& last = c.lru.back();
    c.total_bytes -= last.bytes;
    // last refers into the node, so its key must be read before pop_back destroys it.
    c.index.erase(last.key);
    c.lru.pop_back();
    ++c.evictions;
  }
}

UpscaleCacheStats upscale_cache_stats() {
  const UpscaleCache& c = cache();
  return UpscaleCacheStats{c.runs, c.hits, c.total_bytes, c.evictions};
}

uint64_t upscale_cache_budget() { return cache().budget; }
size_t upscale_cache_size() { return cache().lru.size(); }

int upscale_verdict_get(uint64_t key_hash) {
  const auto& v = verdicts();
  auto it = v.find(key_hash);
  // -1 means that no verdict is stored, as distinct from a stored 0.
  return it == v.end() ? -1 : it->second;
}

void upscale_verdict_set(uint64_t key_hash, uint8_t verdict) { verdicts()[key_hash] = verdict; }

// Part of upscale_reset_for_tests.
void upscale_cache_reset() {
  cache() = UpscaleCache{};
  verdicts().clear();
}
