/*
 * Scans the packed name blocks of a province POI file and collects matching records in a ranked
 * list of limited capacity. Control runs from the class entries that pass the area test to their
 * blocks and name records, which are matched, turned into items and inserted by score. A lower
 * score ranks higher; items keep their slot in results while order lists the slots by rank. The
 * scan ends early on cancel, when the stop test holds or when its block budget is spent.
 */
#include "poi/province_scan.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "poi/keyword_search.h"
#include "poi/poi_file_layout.h"

namespace {

// Where an item of this score goes in the score order of n ranked items:
// an equal score met by a probe puts it in front, otherwise it goes behind
// every item not worse.
int32_t rank_position(const TmqPoiSearchContext* c, int32_t n, int32_t score) {
  // Scores ascend along order. With 10, 20, 20, 30 a new 20 meets the probe at 2 and goes there,
  // between its equals; a new 25 moves lo to 3, then hi to 3, and goes in front of the 30.
  int32_t lo = 0, hi = n;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t s = c->results[c->order[mid]].score;
    if (s == score) return mid;
    if (s < score)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void text8_of(const ByteSpan& text, char* out, size_t capacity) {
  size_t n = 0;
  while (n + 1 < capacity && n < text.size && text.data[n] != 0) {
    out[n] = static_cast<char>(text.data[n]);
    ++n;
  }
  out[n] = 0;
}

}  // namespace

// Adds an item if there is room or if it beats the worst one kept, and tells whether it went in.
// Items do not move, only the slot numbers in order do.
int tmq_poi_InsertRankedResult(const TmqPoiResultItem* item, TmqPoiSearchContext* c) {
  if (c->capacity <= 0) return 0;
  if (c->count == 0) {
    c->results[0] = *item;
    c->order[0] = 0;
    c->count = 1;
    return 1;
  }
  const bool full = c->count >= c->capacity;
  if (full && item->score >= c->results[c->order[c->count - 1]].score) return 0;
  const int32_t rank = rank_position(c, c->count, item->score);
  if (!full) {
    c->results[c->count] = *item;
    std::memmove(c->order + rank + 1, c->order + rank, sizeof(int32_t) * static_cast<size_t>(c->count - rank));
    c->order[rank] = c->count;
    ++c->count;
    return 1;
  }
  // The worst item's slot is reused. With scores 30, 10, 20 in slots 0 to 2, order is 1, 2, 0; a
  // new 15 takes slot 0 at rank 1 and order becomes 1, 0, 2. The rank is found before the
  // overwrite, since the probes read the old scores.
  const int32_t slot = c->order[c->count - 1];
  c->results[slot] = *item;
  std::memmove(c->order + rank + 1, c->order + rank, sizeof(int32_t) * static_cast<size_t>(c->count - 1 - rank));
  c->order[rank] = slot;
  return 1;
}

int tmq_poi_SearchComplete(const TmqPoiSearchContext* c, const TmqPoiSearchParams* p) {
  // With ranking and a matcher, a full list may not be enough: a positive wanted_direct asks for
  // that many direct matches too, 0 settles for the full list, and a negative value asks for as
  // many as the capacity.
  if (p->ranking != 0 && p->matcher != 0) {
    if (c->count < c->capacity) return 0;
    if (p->wanted_direct > 0) return c->direct >= p->wanted_direct ? 1 : 0;
    if (p->wanted_direct == 0) return 1;
    return c->direct >= c->capacity ? 1 : 0;
  }
  return c->count >= c->capacity ? 1 : 0;
}

namespace {

// Loads a block's name part into the block buffer: the unpacked part, or an
// empty span when it does not fit or unpack.
ByteSpan load_name_part(TmqPoiSearchContext* c, const TmqPoiProvBlock& b) {
  if (int64_t{b.name_stored} + b.name_unpacked > c->buffer_size) return ByteSpan();
  // The name part overwrites the buffer that also holds a loaded detail part, so the block number
  // is dropped and tmq_poi_LoadBlock has to read again.
  c->loaded_block = -1;
  int32_t size = c->buffer_size;
  if (tmq_poi_ReadScrambledPart(c->scramble_type, &c->window_a, b.name_offset, c->buffer, &size, b.name_stored) != 0)
    return ByteSpan();
  return ByteSpan(c->buffer, static_cast<size_t>(size));
}

}  // namespace

TmqPoiBlockVisits::TmqPoiBlockVisits(const TmqPoiSearchContext* c)
    : budget_(std::max(0, std::min(c->head.block_count, c->block_bytes / poi_layout::province::kBlockSize))),
      seen_(static_cast<size_t>(budget_)) {}

bool TmqPoiBlockVisits::Take(const TmqPoiClassEntry& e, int32_t j) {
  ++steps_;
  // The 64-bit sum cannot wrap back into range. The step is already counted, so repeated blocks
  // use up the budget too.
  const int64_t block = int64_t{e.first_block} + j;
  if (block < 0 || block >= budget_ || seen_[static_cast<size_t>(block)]) return false;
  seen_[static_cast<size_t>(block)] = 1;
  return true;
}

bool tmq_poi_OpenNameBlock(TmqPoiSearchContext* c, const TmqPoiClassEntry& e, int32_t j, TmqPoiNameBlock* out) {
  const int32_t block = e.first_block + j + 1;
  TmqPoiProvBlock b;
  if (!tmq_poi_BlockAt(c, block - 1, &b)) return false;
  *out = TmqPoiNameBlock{};
  out->part = load_name_part(c, b);
  out->records = b.records;
  return true;
}

bool tmq_poi_NextNameRecord(TmqPoiNameBlock* b, TmqPoiNameRecord* r) {
  if (b->read >= b->records || !tmq_poi_ReadNameRecord(b->part, b->at, r, &b->at)) return false;
  ++b->read;
  return true;
}

void tmq_poi_ItemFromName(TmqPoiSearchContext* c, const TmqPoiNameRecord& r, const TmqPoiClassEntry& e,
                          TmqPoiResultItem* item) {
  *item = TmqPoiResultItem{};
  item->x = r.x;
  item->y = r.y;
  tmq_poi_CopyWide(r.name, item->name16, 32);
  char text[8193];
  text8_of(r.text, text, sizeof text);
  std::memcpy(item->name8, text, std::min(std::strlen(text), sizeof item->name8 - 1));
  const uint32_t half = r.name.size > 65 ? 32 : static_cast<uint32_t>(r.name.size / 2);
  // Bits 2 and up hold the UTF-16 length, at most 32; an upper half of 0xFFFF means no long name.
  // A 20-byte name gives 0xFFFF0028, or 0x00038028 with its text in long-name slot 3.
  item->name_word = half << 2 | 0xFFFFu << 16;
  if (r.text.size >= 128) {
    const int32_t slot = tmq_poi_StoreLongName(&c->long_names, text);
    if (slot >= 0) item->name_word = (half << 2) | 0x8000u | static_cast<uint32_t>(slot) << 16;
  }
  item->class_code = e.class_code;
  item->district = static_cast<int32_t>(e.area);
  // The low byte moves up two bits and loses its top two: 0x41 becomes 0x04. Bits 0 and 1 end up
  // 0, so tmq_poi_ResultTexts does not take the item for an update-table row.
  item->position = (r.attribute & ~0xFFu) | ((r.attribute & 0xFFu) * 4) % 256;
}

void tmq_poi_SearchBlocks(TmqPoiSearchContext* c, const TmqPoiQuery* q, const char16_t* wide_text) {
  // The flag stays 1 when the scan runs out of class entries or block budget; a cancel or a met
  // stop test clears it.
  c->more = 1;
  const int32_t region = c->special_region != nullptr ? *c->special_region : 0;
  // The total is only the progress report's: without a listener the class
  // table is walked once, not twice.
  const int32_t total = c->params.on_progress ? tmq_poi_BlocksToVisit(c, q, region) : 0;
  TmqPoiBlockVisits visits(c);
  int32_t visited = 0;
  TmqPoiClassEntry e;
  const bool is8 = tmq_poi_QueryKind(*q) == 1;
  const void* text = is8 ? static_cast<const void*>(q->text) : static_cast<const void*>(wide_text);
  for (int32_t i = 0; tmq_poi_ClassAt(c, i, &e); ++i) {
    if (tmq_poi_Cancelled(c)) {
      c->more = 0;
      return;
    }
    if (!tmq_poi_ClassPasses(c, e, q, region)) continue;
    for (int32_t j = 0; j < e.blocks; ++j) {
      if (tmq_poi_Cancelled(c)) {
        c->more = 0;
        return;
      }
      if (visits.Spent()) return;
      if (c->params.on_progress) c->params.on_progress(++visited, total);
      if (!visits.Take(e, j)) continue;
      TmqPoiNameBlock names;
      if (!tmq_poi_OpenNameBlock(c, e, j, &names)) continue;
      TmqPoiNameRecord r;
      while (tmq_poi_NextNameRecord(&names, &r)) {
        if (tmq_poi_Cancelled(c)) {
          c->more = 0;
          return;
        }
        int32_t score = -1, direct = 0;
        size_t length = 0;
        if (!tmq_poi_MatchNameRecord(c, r, is8, text, &score, &direct, &length)) continue;
        TmqPoiResultItem item;
        tmq_poi_ItemFromName(c, r, e, &item);
        item.score = score;
        item.name_word |= direct ? 1u : 0u;
        if (tmq_poi_InsertRankedResult(&item, c) && direct) ++c->direct;
        if (c->params.on_result) c->params.on_result(c->count, 0);
        if (tmq_poi_SearchComplete(c, &c->params)) {
          c->more = 0;
          return;
        }
      }
    }
    if (c->params.pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c->params.pause_ms));
  }
}

bool tmq_poi_ClassPasses(const TmqPoiSearchContext* c, const TmqPoiClassEntry& e, const TmqPoiQuery* q,
                         int32_t region) {
  return !e.superseded &&
         tmq_poi_MatchArea(static_cast<int32_t>(e.area), e.class_code, q, &c->params, region, c->caller != 0 ? 1 : 0);
}

int32_t tmq_poi_BlocksToVisit(const TmqPoiSearchContext* c, const TmqPoiQuery* q, int32_t region) {
  int32_t total = 0;
  TmqPoiClassEntry e;
  for (int32_t i = 0; tmq_poi_ClassAt(c, i, &e); ++i)
    if (tmq_poi_ClassPasses(c, e, q, region)) total += e.blocks;
  return total;
}

bool tmq_poi_MatchNameRecord(TmqPoiSearchContext* c, const TmqPoiNameRecord& r, bool is8, const void* text,
                             int32_t* score, int32_t* direct, size_t* text8_length) {
  if (is8) {
    char text8[8193];
    text8_of(r.text, text8, sizeof text8);
    *text8_length = std::strlen(text8);
    // A caller's file matches 8-bit texts by substring only.
    return tmq_poi_MatchName(1, text8, text, c->caller ? nullptr : &c->params, c->special_region, nullptr, score,
                             direct) != 0;
  }
  char16_t name16[1025];
  tmq_poi_CopyWide(r.name, name16, 1025);
  *text8_length = 0;
  return tmq_poi_MatchName(2, name16, text, &c->params, c->special_region, nullptr, score, direct) != 0;
}

int tmq_poi_FindSortedInt(const int32_t* values, int32_t count, int32_t value, int32_t* position) {
  const uint64_t r = tmq_poi_FindIdPosition(values, count, value);
  if (position != nullptr) *position = static_cast<int32_t>(r >> 32);
  return static_cast<int>(r & 1);
}

// Answers the position in the upper 32 bits and whether it was found in bit 0. In 3, 7, 9 the
// value 8 gives position 2, where it would be inserted, with bit 0 clear. Values must ascend; a
// null or empty list gives 0.
uint64_t tmq_poi_FindIdPosition(const int32_t* values, int32_t count, int32_t value) {
  int32_t lo = 0, hi = values != nullptr && count > 0 ? count : 0;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (values[mid] == value) return static_cast<uint64_t>(mid) << 32 | 1;
    if (values[mid] < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<uint64_t>(lo) << 32;
}
