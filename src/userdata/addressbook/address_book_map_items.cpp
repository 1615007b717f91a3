// The address-book icons the map drew last, with their screen rectangles, so
// that a tap on the map finds the entry under it.
#include <cstring>
#include <new>

#include "userdata/addressbook/address_book.h"
#include "userdata/ud_status.h"
#include "util/geometry.h"

namespace {

TmqAddressBookState& book() { return *tmq_ud_addr_GetState(); }

bool holds(const int32_t* r, const int32_t point[2]) {
  return tmq_geo_PointInRect(point[0], point[1], r[0], r[1], r[2], r[3]) != 0;
}

}  // namespace

void tmq_ud_addr_PrepareMapItems() {
  TmqAddressBookState& s = book();
  if (s.mapIndexes != nullptr) return;
  const size_t e = static_cast<size_t>(s.entryCapacity > 0 ? s.entryCapacity : 0);
  s.mapIndexes = new (std::nothrow) int32_t[e * 5 + 1];
  s.mapRects = s.mapIndexes ? s.mapIndexes + e : nullptr;
  s.mapCount = 0;
}

void tmq_ud_addr_FreeMapItems() {
  TmqAddressBookState& s = book();
  delete[] s.mapIndexes;
  s.mapIndexes = nullptr;
  s.mapRects = nullptr;
  s.mapCount = 0;
}

void tmq_ud_addr_BeginMapItems() { book().mapCount = 0; }

int tmq_ud_addr_GetMapItem(int32_t index, const int32_t rect[4]) {
  TmqAddressBookState& s = book();
  if (rect == nullptr || index < 0 || index >= s.entryCount) return kUdBadArgument;
  if (s.mapIndexes == nullptr) return kUdNoMemory;
  // The drawing adds each entry at most once between two restarts; a caller
  // that does not is cut at the capacity rather than written past it.
  if (s.mapCount >= s.entryCapacity) return kUdFull;
  s.mapIndexes[s.mapCount] = index;
  std::memcpy(s.mapRects + 4 * s.mapCount, rect, 4 * sizeof(int32_t));
  ++s.mapCount;
  return kUdOk;
}

int32_t tmq_ud_addr_HitTestMapItem(const int32_t point[2], TmqAddressEntry* out, int32_t rect[4]) {
  TmqAddressBookState& s = book();
  if (point == nullptr) return -1;
  if (s.mapIndexes == nullptr) return -2;
  for (int32_t i = 0; i < s.mapCount; ++i) {
    const int32_t* r = s.mapRects + 4 * i;
    if (!holds(r, point)) continue;
    const int32_t index = s.mapIndexes[i];
    if (out != nullptr && tmq_ud_addr_GetEntry(index, out) != kUdOk) std::memset(out, 0, kAddrEntryReadBytes);
    if (rect != nullptr) std::memcpy(rect, r, 4 * sizeof(int32_t));
    return index;
  }
  return -3;
}

int32_t tmq_ud_addr_HitTestMapItems(const int32_t point[2], int32_t* indexes, int32_t* rects, int32_t max) {
  TmqAddressBookState& s = book();
  if (point == nullptr) return -1;
  if (s.mapIndexes == nullptr) return -2;
  int32_t n = 0;
  for (int32_t i = 0; i < s.mapCount && n < max; ++i) {
    const int32_t* r = s.mapRects + 4 * i;
    if (!holds(r, point)) continue;
    if (indexes != nullptr) indexes[n] = s.mapIndexes[i];
    if (rects != nullptr) std::memcpy(rects + 4 * n, r, 4 * sizeof(int32_t));
    ++n;
  }
  return n;
}
