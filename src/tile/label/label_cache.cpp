// The label cache inside its memory block: hash, bucket chains raised on use,
// size-class lists that choose the node to recycle, and the free area.
#include "tile/label/label_cache.h"

#include <cstring>

namespace {

constexpr int32_t kAlignment = 8;

int32_t align_up(int32_t n) { return (n + kAlignment - 1) / kAlignment * kAlignment; }

int compare_bytes(const uint8_t* a, const uint8_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return 0;
}

TmqLabelCacheNode* lookup(TmqLabelCache* c, int bucket, const TmqLabelCacheRequest* r, bool raise) {
  TmqLabelCacheBucket& b = c->buckets[bucket];
  for (TmqLabelCacheNode* n = b.head; n != nullptr; n = n->bucketNext) {
    if (n->keyLength != r->keyLength || c->compareKeys(n->Key(), r->key, r->keyLength) != 0) continue;
    if (raise && n->bucketPrev != nullptr) {
      // Swap with the predecessor: the node moves one place toward the head.
      TmqLabelCacheNode* p = n->bucketPrev;
      TmqLabelCacheNode* pp = p->bucketPrev;
      TmqLabelCacheNode* nn = n->bucketNext;
      if (pp != nullptr) pp->bucketNext = n;
      else b.head = n;
      n->bucketPrev = pp;
      n->bucketNext = p;
      p->bucketPrev = n;
      p->bucketNext = nn;
      if (nn != nullptr) nn->bucketPrev = p;
    }
    return n;
  }
  return nullptr;
}

void class_unlink(TmqLabelCache* c, TmqLabelCacheNode* n) {
  if (!n->inClassList) return;
  TmqLabelCacheClass& k = c->classes[n->sizeClass];
  if (n->classPrev) n->classPrev->classNext = n->classNext;
  else k.head = n->classNext;
  if (n->classNext) n->classNext->classPrev = n->classPrev;
  else k.tail = n->classPrev;
  n->classNext = n->classPrev = nullptr;
  n->inClassList = false;
}

void class_append(TmqLabelCache* c, TmqLabelCacheNode* n) {
  TmqLabelCacheClass& k = c->classes[n->sizeClass];
  n->classNext = nullptr;
  n->classPrev = k.tail;
  if (k.tail) k.tail->classNext = n;
  else k.head = n;
  k.tail = n;
  n->inClassList = true;
}

// After a hit or a set: a node outside the list becomes the tail; one inside,
// not at the head, swaps places with its predecessor.
void class_place(TmqLabelCache* c, TmqLabelCacheNode* n) {
  if (!n->inClassList) {
    class_append(c, n);
    return;
  }
  TmqLabelCacheNode* p = n->classPrev;
  if (p == nullptr) return;
  TmqLabelCacheClass& k = c->classes[n->sizeClass];
  TmqLabelCacheNode* pp = p->classPrev;
  TmqLabelCacheNode* nn = n->classNext;
  if (pp) pp->classNext = n;
  else k.head = n;
  n->classPrev = pp;
  n->classNext = p;
  p->classPrev = n;
  p->classNext = nn;
  if (nn) nn->classPrev = p;
  else k.tail = p;
}

// Takes a node out of its bucket chain. Its bucket index is reset, so a node
// recycled later through its class list is not unlinked a second time.
void bucket_unlink(TmqLabelCache* c, int bucket, TmqLabelCacheNode* n) {
  TmqLabelCacheBucket& b = c->buckets[bucket];
  if (n->bucketPrev) n->bucketPrev->bucketNext = n->bucketNext;
  else b.head = n->bucketNext;
  if (n->bucketNext) n->bucketNext->bucketPrev = n->bucketPrev;
  n->bucketNext = n->bucketPrev = nullptr;
  n->bucket = -1;
  --b.count;
}

void evict(TmqLabelCache* c, int bucket, TmqLabelCacheNode* n) { bucket_unlink(c, bucket, n); }

TmqLabelCacheNode* take_node(TmqLabelCache* c, int32_t size) {
  int cls = -1;
  for (int k = c->classCount - 1; k >= 0; --k)
    if (c->classes[k].nodeSize >= size) {
      cls = k;
      break;
    }
  if (cls < 0) return nullptr;
  const int32_t node_size = c->classes[cls].nodeSize;
  TmqLabelCacheNode* n;
  if (c->freeBytes >= node_size) {
    n = reinterpret_cast<TmqLabelCacheNode*>(c->freeStart);
    std::memset(n, 0, sizeof *n);
    n->bucket = -1;
    c->freeStart += node_size;
    c->freeBytes -= node_size;
  } else {
    n = c->classes[cls].tail;
    if (n == nullptr) return nullptr;
    class_unlink(c, n);
    if (n->bucket != -1) c->evict(c, n->bucket, n);
  }
  n->sizeClass = static_cast<int16_t>(cls);
  return n;
}

TmqLabelCacheNode* new_node(TmqLabelCache* c, int bucket, const TmqLabelCacheRequest* r) {
  if (r->keyLength < 0 || r->valueLength < 0) return nullptr;
  const int64_t need = static_cast<int64_t>(sizeof(TmqLabelCacheNode)) + r->keyLength + r->valueLength;
  if (need > c->classes[0].nodeSize) return nullptr;
  TmqLabelCacheNode* n = take_node(c, static_cast<int32_t>(need));
  if (n == nullptr) return nullptr;
  n->valueLength = r->valueLength;
  n->keyLength = r->keyLength;
  n->bucket = static_cast<int16_t>(bucket);
  n->classNext = n->classPrev = nullptr;
  n->inClassList = false;
  std::memcpy(n->Key(), r->key, static_cast<size_t>(r->keyLength));
  TmqLabelCacheBucket& b = c->buckets[bucket];
  n->bucketPrev = nullptr;
  n->bucketNext = b.head;
  if (b.head) b.head->bucketPrev = n;
  b.head = n;
  ++b.count;
  return n;
}

uint8_t* op_get(TmqLabelCache* c, int bucket, const TmqLabelCacheRequest* r) {
  TmqLabelCacheNode* n = lookup(c, bucket, r, true);
  return n != nullptr ? n->Value() : nullptr;
}

uint8_t* op_find_or_allocate(TmqLabelCache* c, int bucket, const TmqLabelCacheRequest* r, int* hit) {
  TmqLabelCacheNode* n = lookup(c, bucket, r, true);
  if (hit) *hit = n != nullptr;
  if (n == nullptr) n = new_node(c, bucket, r);
  return n != nullptr ? n->Value() : nullptr;
}

uint8_t* op_find_or_insert(TmqLabelCache* c, int bucket, const TmqLabelCacheRequest* r, int* hit) {
  TmqLabelCacheNode* n = lookup(c, bucket, r, true);
  if (hit) *hit = n != nullptr;
  if (n != nullptr) {
    if (r->value != nullptr && r->valueLength <= n->valueLength)
      std::memcpy(n->Value(), r->value, static_cast<size_t>(r->valueLength));
    return n->Value();
  }
  n = new_node(c, bucket, r);
  return n != nullptr ? n->Value() : nullptr;
}

uint8_t* op_update(TmqLabelCache* c, int bucket, const TmqLabelCacheRequest* r) {
  TmqLabelCacheNode* n = lookup(c, bucket, r, true);
  if (n == nullptr) return nullptr;
  if (r->value != nullptr && r->valueLength <= n->valueLength)
    std::memcpy(n->Value(), r->value, static_cast<size_t>(r->valueLength));
  return n->Value();
}

TmqLabelCacheNode* node_of_value(uint8_t* value, int32_t keyLength) {
  return reinterpret_cast<TmqLabelCacheNode*>(value - keyLength) - 1;
}

}  // namespace

int32_t tmq_tile_LabelCacheNodeSize(int k) {
  if (k < 0 || k >= kLabelCacheClasses) return 0;
  return align_up(static_cast<int32_t>(sizeof(TmqLabelCacheNode)) + kLabelCachePayload[k]);
}

TmqLabelCache* tmq_tile_LabelCacheInit(uint8_t* block, int32_t length) {
  if (block == nullptr || length <= 0 || length < static_cast<int32_t>(sizeof(TmqLabelCache))) return nullptr;
  std::memset(block, 0, static_cast<size_t>(length));
  auto* c = reinterpret_cast<TmqLabelCache*>(block);
  c->alignment = kAlignment;
  c->ready = 0;
  c->bucketCount = kLabelCacheBuckets;
  c->totalLength = length;
  const int32_t header = align_up(static_cast<int32_t>(sizeof(TmqLabelCache)));
  int64_t left = static_cast<int64_t>(length) - header;
  c->spaceLeft = static_cast<int32_t>(left);
  c->get = op_get;
  c->findOrAllocate = op_find_or_allocate;
  c->findOrInsertWithValue = op_find_or_insert;
  c->update = op_update;
  c->evict = evict;
  const int32_t table = align_up(static_cast<int32_t>(sizeof(TmqLabelCacheClass)) * kLabelCacheClasses);
  left -= table;
  if (left < 0) return nullptr;
  c->classes = reinterpret_cast<TmqLabelCacheClass*>(block + header);
  uint8_t* at = block + header + table;
  for (int k = 0; k < kLabelCacheClasses; ++k) {
    const int32_t size = tmq_tile_LabelCacheNodeSize(k);
    left -= static_cast<int64_t>(kLabelCacheCarved[k]) * size;
    if (left < 0) return nullptr;
    c->classes[k].nodeSize = size;
    for (int j = 0; j < kLabelCacheCarved[k]; ++j) {
      auto* n = reinterpret_cast<TmqLabelCacheNode*>(at);
      n->bucket = -1;
      n->sizeClass = static_cast<int16_t>(k);
      class_append(c, n);
      at += size;
    }
  }
  c->classCount = kLabelCacheClasses;
  c->freeBytes = static_cast<int32_t>(left);
  c->freeStart = at;
  c->ready = 1;
  c->compareKeys = compare_bytes;
  return c;
}

uint32_t tmq_tile_LabelCacheHash(const uint8_t* key, int32_t length) {
  uint32_t h = static_cast<uint32_t>(length);
  const int32_t step = (length >> 5) + 1;
  for (int32_t l = length; l >= step; l -= step)
    h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(key[l - 1])));
  return h;
}

int tmq_tile_LabelCacheBucket(const uint8_t* key, int32_t length) {
  return static_cast<int>(tmq_tile_LabelCacheHash(key, length) % kLabelCacheBuckets);
}

uint8_t* tmq_tile_LabelCacheGet(TmqLabelCache* c, const TmqLabelCacheRequest* r) {
  if (c == nullptr || c->ready != 1 || r == nullptr || r->key == nullptr || r->keyLength < 0) return nullptr;
  const int bucket = tmq_tile_LabelCacheBucket(r->key, r->keyLength);
  uint8_t* v = c->get(c, bucket, r);
  if (v != nullptr) class_place(c, node_of_value(v, r->keyLength));
  return v;
}

uint8_t* tmq_tile_LabelCacheSet(TmqLabelCache* c, const TmqLabelCacheRequest* r) {
  if (c == nullptr || c->ready != 1 || r == nullptr || r->key == nullptr || r->keyLength < 0) return nullptr;
  const int bucket = tmq_tile_LabelCacheBucket(r->key, r->keyLength);
  if (TmqLabelCacheNode* old = lookup(c, bucket, r, false)) bucket_unlink(c, bucket, old);
  TmqLabelCacheNode* n = new_node(c, bucket, r);
  if (n == nullptr) return nullptr;
  class_place(c, n);
  return n->Value();
}
