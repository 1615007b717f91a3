// The steps the exchanges of the list stores (history places, tracks, user
// cameras) share: finding and dropping records by cloud identifier, giving
// records their identifiers, and the change export. A store describes where its records keep their synchronisation
// fields once (TmqUdSyncFields) and passes its own writing and marking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "userdata/store/exchange_image.h"
#include "userdata/ud_status.h"

// Whether time text a (kUdTimeTextSize bytes) is earlier than time text b.
inline bool tmq_ud_StampOlder(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, kUdTimeTextSize) < 0; }

// Where a list store's records keep their synchronisation fields.
template <typename Record, typename Flags>
struct TmqUdSyncFields {
  uint32_t Record::*id;                       // the cloud identifier, 0 for none
  uint8_t (Record::*stamp)[kUdTimeTextSize];  // the last change, as time text
  Flags Record::*flags;
  uint32_t changed;  // the flag of a record changed since the last export
  uint32_t Record::*changeNumber;
  void (*encode)(const Record&, uint8_t*);    // the record's file encoding
  size_t recordSize;                          // the length of that encoding
  size_t idCovered;                           // an identifier is made over the encoding's first bytes
  bool (*getsNoId)(const Record&) = nullptr;  // records that are never given an identifier
};

// The parts of a list store its exchange reads and changes.
template <typename Record>
struct TmqUdListParts {
  Record* records;
  int count;
  int capacity;
  TmqUdDeletedIds* deletions;
  bool* deletionsDirty;
  TmqSyncJob* job;
};

// The index of the record with cloud identifier `id` among the first `among`;
// -1 for none or for identifier 0.
template <typename Record, typename Flags>
int tmq_ud_FindById(const TmqUdSyncFields<Record, Flags>& f, const Record* records, int among, uint32_t id) {
  if (id == 0) return -1;
  for (int i = 0; i < among; ++i)
    if (records[i].*f.id == id) return i;
  return -1;
}

// Drops, last first, the records with an identifier that `holds(id)` no
// longer holds, through `drop(i)`.
template <typename Record, typename Flags, typename Holds, typename Drop>
void tmq_ud_DropUnheld(const TmqUdSyncFields<Record, Flags>& f, const Record* records, int count, Holds holds,
                       Drop drop) {
  for (int i = count - 1; i >= 0; --i)
    if (records[i].*f.id != 0 && !holds(records[i].*f.id)) drop(i);
}

// Gives each record without an identifier one, `make(stamp, encoded,
// covered)` over its encoding, and marks it through `mark(i)`.
template <typename Record, typename Flags, typename Make, typename Mark>
void tmq_ud_GiveIds(const TmqUdSyncFields<Record, Flags>& f, Record* records, int count, Make make, Mark mark) {
  std::vector<uint8_t> bytes(f.recordSize);
  for (int i = 0; i < count; ++i) {
    Record& r = records[i];
    if (r.*f.id != 0 || (f.getsNoId != nullptr && f.getsNoId(r))) continue;
    f.encode(r, bytes.data());
    r.*f.id = make(r.*f.stamp, bytes.data(), f.idCovered);
    mark(i);
  }
}

// Exports a list store's changes into `image` (its arguments checked by the
// caller). A selective export (`since` or `selector` given) needs the export
// range to hold (else 25 nothing), writes the store first through `write()`
// (its failure answered), gives records their identifiers made at their
// stamps, takes only the records flagged or changed after the range's
// threshold, clearing their flags, and empties the deleted identifiers once
// the image is made; a full export takes every record. `mark(i)` marks
// record i for writing; `own(image)` writes the kind's own header fields
// before the image is sealed. Answers 0 with the image's length in *size.
template <typename Record, typename Flags, typename Write, typename Mark, typename Own>
int tmq_ud_ExportChanges(const TmqUdExchangeLayout& layout, const TmqUdSyncFields<Record, Flags>& f,
                         const TmqUdListParts<Record>& list, uint32_t since, const char* selector, uint8_t* image,
                         uint32_t* size, Write write, Mark mark, Own own) {
  const bool selective = since != 0 || selector != nullptr;
  uint32_t threshold = 0;
  if (selective) {
    if (tmq_ud_CheckExportRange(list.job, since, selector, &threshold) != kUdOk) return kUdNothing;
    if (const int r = write(); r != kUdOk) return r;
    tmq_ud_GiveIds(f, list.records, list.count, tmq_ud_MakeIdAtStamp, mark);
  }
  auto put = [&](int i, uint8_t* at) {
    Record& r = list.records[i];
    const bool flagged = (r.*f.flags & f.changed) != 0;
    if (selective && flagged) {
      r.*f.flags = static_cast<Flags>(r.*f.flags & ~f.changed);
      mark(i);
    }
    if (selective && !tmq_ud_RecordExported(flagged, r.*f.changeNumber, threshold)) return false;
    f.encode(r, at);
    return true;
  };
  const uint32_t length = tmq_ud_PlaceChangeImage(image, layout, *list.deletions, list.capacity, list.count, put);
  own(image);
  tmq_ud_SealChangeImage(image, layout, list.job);
  if (selective) tmq_ud_EmptyDeletions(list.deletions, list.deletionsDirty);
  *size = length;
  return kUdOk;
}
