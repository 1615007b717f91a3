/*
 * Opens a POI file of the caller's own in memory the caller supplies, and answers keyword searches
 * and result queries on it. tmq_poi_FileWorkSize tells how large the buffer must be, and
 * tmq_poi_FileOpen puts a marked FileHead at its first 16-byte boundary with the search context
 * behind it. The later calls take the same buffer pointer, find the context through the head and
 * refuse a buffer without the mark. A search comes before the result and detail calls, which load
 * items on first use and keep them in the context. tmq_poi_FileClose closes the file and removes
 * the mark, while the memory stays the caller's.
 */
#include "poi/caller_file.h"

#include <cstring>
#include <new>

#include "dal/base.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/poi_file_layout.h"
#include "poi/search_engine.h"

namespace L = poi_layout;

namespace {

// The head that marks an opened buffer, at its first 16-byte boundary; the
// search context follows it.
struct FileHead {
  uint64_t magic = 0;
  intptr_t owner = 0;
  TmqPoiSearchContext* context = nullptr;
};
// Not zero, so a cleared buffer can never pass for an open one.
constexpr uint64_t kOpenMagic = 0x31454C4946494F50ull;
// Rounded up to a multiple of 16 so that the context behind the head is aligned as well: a 24-byte
// head takes 32 bytes.
constexpr int64_t kHeadBytes = (sizeof(FileHead) + 15) & ~size_t{15};
// Room for aligning the caller's buffer.
constexpr int64_t kAlignSlack = 16;

// Address 0x1008 becomes 0x1010, and an aligned address stays. At most 15 bytes are skipped, which
// kAlignSlack covers.
uint8_t* aligned(void* buffer) {
  const auto v = reinterpret_cast<uintptr_t>(buffer);
  return reinterpret_cast<uint8_t*>((v + 15) & ~uintptr_t{15});
}

// Reads the head before it knows whether there is one, so the pointer must lead to readable memory
// of at least that size. The buffer must not be moved while open: the boundary may shift and the
// stored context pointer would still name the old place.
FileHead* head_of(void* context) {
  if (context == nullptr) return nullptr;
  auto* h = reinterpret_cast<FileHead*>(aligned(context));
  return h->magic == kOpenMagic && h->context != nullptr ? h : nullptr;
}
TmqPoiSearchContext* context_of(void* context) {
  FileHead* h = head_of(context);
  return h != nullptr ? h->context : nullptr;
}

// Fixed params of a caller's file: all districts, 200 results, names split
// into words at spaces, the character index when the file has one, ranked.
TmqPoiSearchParams file_params() {
  TmqPoiSearchParams p;
  p.district = -1;
  // Must be the same constant as in tmq_poi_FileWorkSize, since the buffer is measured for that
  // many results.
  p.max_results = kTmqPoiFileCapacity;
  p.matcher = kTmqPoiMatchVariants;
  p.separators[0] = u' ';
  p.use_char_index = 1;
  p.ranking = 1;
  p.ranked_scan = 1;
  p.wanted_direct = -1;
  return p;
}

// The item behind a result index, filled from its block when not yet; null
// for a bad index (*rc 210) or a record that does not load (*rc 211).
TmqPoiResultItem* item_at(TmqPoiSearchContext* c, int32_t index, int* rc) {
  const int ranked = tmq_poi_RankedIndex(c, index);
  if (ranked < 0) {
    *rc = ranked == -1 ? kTmqPoiBadArgument : kTmqPoiWrongState;
    return nullptr;
  }
  TmqPoiResultItem& it = c->results[ranked];
  // A class code and x that are both 0 mark an item not yet filled. The fill goes into the
  // context's own list, so later calls for the same index need no load.
  if (it.class_code == 0 && it.x == 0) {
    *rc = tmq_poi_FillResultItem(c, static_cast<int32_t>((it.position >> 8) & 0xFFFF),
                                 static_cast<int32_t>(it.position >> 24), &it);
    if (*rc != 0) return nullptr;
  }
  *rc = 0;
  return &it;
}

// The detail texts of a result's record.
bool texts_of(TmqPoiSearchContext* c, const TmqPoiResultItem& it, ByteSpan* texts, int32_t* name_offset) {
  // Splits the position as item_at does: 0x5000312 gives 3 from bits 8 to 23 and 5 from bit 24 up.
  // The two must stay alike, or the texts would belong to another record.
  return tmq_poi_RecordTexts(c, static_cast<int32_t>((it.position >> 8) & 0xFFFF), static_cast<int32_t>(it.position >> 24),
                             texts, name_offset);
}

}  // namespace

int32_t tmq_poi_FileWorkSize(const char* path) {
  if (path == nullptr || path[0] == 0) return -1;
  TmqFile* f = tmq_file_open(path, "rb");
  if (f == nullptr) return -1;
  const int64_t size = tmq_poi_FileContextSize(f, kTmqPoiFileCapacity, true);
  tmq_dal_close_file(f);
  // The limit is lowered by the head and the slack so that the sum below still fits in 32 bits.
  if (size < 0 || size > 0x7FFFFFFF - kHeadBytes - kAlignSlack) return -1;
  return static_cast<int32_t>(size + kHeadBytes + kAlignSlack);
}

int tmq_poi_FileOpen(const char* path, void* buffer, int32_t size) {
  if (path == nullptr || path[0] == 0 || buffer == nullptr || size < 0) return kTmqPoiBadArgument;
  // Also wipes the mark and context of an earlier open, so a buffer in use has to be closed first
  // or its file can no longer be reached. If opening fails without a context, the buffer stays
  // unmarked.
  std::memset(buffer, 0, static_cast<size_t>(size));
  uint8_t* start = aligned(buffer);
  // What remains after alignment and head: 100 bytes starting 8 short of a boundary, with a
  // 32-byte head, leave 60.
  const int64_t room = size - (start - static_cast<uint8_t*>(buffer)) - kHeadBytes;
  if (room <= 0) return kTmqPoiNoMemory;
  TmqFile* f = tmq_file_open(path, "rb");
  if (f == nullptr) return kTmqPoiNoData;
  const TmqPoiSearchParams params = file_params();
  TmqPoiSearchContext* c = nullptr;
  const int rc = tmq_poi_OpenContextIn(f, &params, start + kHeadBytes, room, &c);
  // Depends on the context and not on rc, so whenever a context came back tmq_poi_FileClose can
  // find it and close its file.
  if (c != nullptr) {
    auto* h = new (start) FileHead();
    h->magic = kOpenMagic;
    h->context = c;
  }
  return rc;
}

// Works on the path alone and needs no open buffer. out is cleared before the file is opened, so a
// failure leaves an empty string, and a size of 8 yields at most 7 characters and a terminator.
int tmq_poi_FileReadTitle(const char* path, char* out, int32_t size) {
  if (path == nullptr || out == nullptr || size <= 0) return kTmqPoiBadArgument;
  std::memset(out, 0, static_cast<size_t>(size));
  TmqFile* f = tmq_file_open(path, "rb");
  if (f == nullptr) return kTmqPoiNotFound;
  char header[L::province::kHeaderSize];
  const bool read = tmq_dal_read_at(header, f, 0, sizeof header) != 0;
  tmq_dal_close_file(f);
  if (!read) return kTmqPoiNotFound;
  // A title without its terminator in the header ends with the header.
  size_t n = 0;
  while (n < sizeof header && header[n] != 0 && n + 1 < static_cast<size_t>(size)) ++n;
  std::memcpy(out, header, n);
  return 0;
}

// A second close finds no mark and answers kTmqPoiBadArgument, so the file is closed once.
int tmq_poi_FileClose(void* context) {
  FileHead* h = head_of(context);
  if (h == nullptr) return kTmqPoiBadArgument;
  tmq_dal_close_file(h->context->file);
  h->context->file = nullptr;
  h->magic = 0;
  h->context = nullptr;
  return 0;
}

int tmq_poi_FileSetOwner(void* context, intptr_t word) {
  FileHead* h = head_of(context);
  if (h == nullptr) return kTmqPoiBadArgument;
  // Kept for the caller and not interpreted here; opening the buffer again resets it to 0.
  h->owner = word;
  return 0;
}

intptr_t tmq_poi_FileOwner(const void* context) {
  FileHead* h = head_of(const_cast<void*>(context));
  // 0 stands both for a word never set and for a buffer that is not open.
  return h != nullptr ? h->owner : 0;
}

int32_t tmq_poi_FileKeywordSearch(void* context, int kind, const void* text, int32_t district_count,
                                  const int32_t* districts, int32_t class_count, const int32_t* classes) {
  TmqPoiSearchContext* c = context_of(context);
  if (c == nullptr) return kTmqPoiKeywordBadArgument;
  // Any kind other than 1 is passed on as 0.
  return tmq_poi_SearchContext(c, text, kind == 1 ? 1 : 0, district_count, districts, class_count, classes);
}

int tmq_poi_FileGetResult(void* context, int32_t index, TmqPoiResult* out) {
  if (out == nullptr) return kTmqPoiBadArgument;
  *out = TmqPoiResult{};
  TmqPoiSearchContext* c = context_of(context);
  if (c == nullptr) return kTmqPoiBadArgument;
  int rc = 0;
  const TmqPoiResultItem* it = item_at(c, index, &rc);
  if (it == nullptr) return rc;
  tmq_poi_ResultOfItem(*it, kTmqPoiSourceDistrict, out);
  return 0;
}

int32_t tmq_poi_FileGetDetailSize(void* context, int32_t index) {
  TmqPoiSearchContext* c = context_of(context);
  if (c == nullptr) return -1;
  int rc = 0;
  const TmqPoiResultItem* it = item_at(c, index, &rc);
  // Keeps two cases apart: -1 for a buffer that is not open or a bad index, 0 for a result whose
  // record or texts cannot be had.
  if (it == nullptr) return rc == kTmqPoiBadArgument ? -1 : 0;
  ByteSpan texts;
  int32_t name = 0;
  if (!texts_of(c, *it, &texts, &name)) return 0;
  return static_cast<int32_t>(texts.size);
}

// There is no parameter for the buffer's size, so the caller must provide the room beforehand;
// tmq_poi_FileGetDetailSize gives the byte length of the same texts.
int tmq_poi_FileGetDetailTexts(void* context, int32_t index, TmqPoiDetailEntry* out, void* buffer) {
  TmqPoiSearchContext* c = context_of(context);
  if (c == nullptr || out == nullptr || buffer == nullptr) return kTmqPoiBadArgument;
  *out = TmqPoiDetailEntry{};
  int rc = 0;
  const TmqPoiResultItem* it = item_at(c, index, &rc);
  // A bad index keeps its own code; any other failure to get the item is reported as not found.
  if (it == nullptr) return rc == kTmqPoiBadArgument ? kTmqPoiBadArgument : kTmqPoiNotFound;
  ByteSpan texts;
  int32_t name = 0;
  if (!texts_of(c, *it, &texts, &name)) return kTmqPoiNotFound;
  return tmq_poi_CopyRecordTexts(texts, name, out, buffer);
}
