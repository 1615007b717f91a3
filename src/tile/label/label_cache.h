// The label cache: byte keys to placement results inside one memory block. A
// hash table of 56 buckets over nodes of five size classes carved at
// initialisation and, while it lasts, cut from a free area; when neither serves,
// the tail node of the size class is evicted and reused. Nothing is allocated.
#pragma once

#include <cstdint>

struct TmqLabelCache;
struct TmqLabelCacheNode;

struct TmqLabelCacheRequest {
  const uint8_t* key;
  int32_t keyLength;
  const uint8_t* value;  // copied by update and find-or-insert only
  int32_t valueLength;
};

using TmqLabelCacheCompareFn = int (*)(const uint8_t* a, const uint8_t* b, int32_t length);
using TmqLabelCacheGetFn = uint8_t* (*)(TmqLabelCache* cache, int bucket, const TmqLabelCacheRequest* request);
using TmqLabelCacheFindAllocFn = uint8_t* (*)(TmqLabelCache* cache, int bucket, const TmqLabelCacheRequest* request,
                                              int* hit);
using TmqLabelCacheEvictFn = void (*)(TmqLabelCache* cache, int bucket, TmqLabelCacheNode* node);

inline constexpr int kLabelCacheBuckets = 56;
inline constexpr int kLabelCacheClasses = 5;

struct TmqLabelCacheNode {
  int32_t valueLength;
  int32_t keyLength;
  int16_t bucket;  // -1: holds no entry
  int16_t sizeClass;
  TmqLabelCacheNode* classNext;
  TmqLabelCacheNode* classPrev;
  TmqLabelCacheNode* bucketNext;
  TmqLabelCacheNode* bucketPrev;
  bool inClassList;

  uint8_t* Key() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t* Value() { return Key() + keyLength; }
};

struct TmqLabelCacheClass {
  TmqLabelCacheNode* head;
  TmqLabelCacheNode* tail;
  int32_t nodeSize;
};

struct TmqLabelCacheBucket {
  TmqLabelCacheNode* head;
  int32_t count;
};

struct TmqLabelCache {
  uint8_t alignment;
  uint8_t ready;
  int16_t bucketCount;
  int16_t classCount;
  int32_t spaceLeft;
  int32_t totalLength;
  int32_t freeBytes;
  uint8_t* freeStart;
  TmqLabelCacheCompareFn compareKeys;
  TmqLabelCacheGetFn get;
  TmqLabelCacheFindAllocFn findOrAllocate;
  TmqLabelCacheFindAllocFn findOrInsertWithValue;
  TmqLabelCacheGetFn update;
  TmqLabelCacheEvictFn evict;
  TmqLabelCacheClass* classes;
  TmqLabelCacheBucket buckets[kLabelCacheBuckets];
};

// Payload sizes and node counts carved per class.
inline constexpr int32_t kLabelCachePayload[kLabelCacheClasses] = {16384, 8192, 4096, 2048, 1024};
inline constexpr int32_t kLabelCacheCarved[kLabelCacheClasses] = {4, 4, 16, 16, 20};

// The block (8-byte aligned) as a ready, empty cache; null when it cannot hold the classes.
TmqLabelCache* tmq_tile_LabelCacheInit(uint8_t* block, int32_t length);
uint32_t tmq_tile_LabelCacheHash(const uint8_t* key, int32_t length);
int tmq_tile_LabelCacheBucket(const uint8_t* key, int32_t length);
// The value area of the key (raised on a hit), or null.
uint8_t* tmq_tile_LabelCacheGet(TmqLabelCache* cache, const TmqLabelCacheRequest* request);
// A value area of the request's value length for the key (an entry present is
// replaced), or null when no node can be had. The caller writes the value.
uint8_t* tmq_tile_LabelCacheSet(TmqLabelCache* cache, const TmqLabelCacheRequest* request);
// Node size of a class (header and payload, aligned).
int32_t tmq_tile_LabelCacheNodeSize(int sizeClass);
