/*
 * Opens, searches and closes the POI index, keeping everything in one global state that is not
 * locked here. Opening picks a detail file through the directory, then either builds a context
 * over the letter or character index or, when that index file is absent, selects a scan mode. A
 * search follows the mode: index searches leave postings in the context to be fetched one by one,
 * while scans go through the detail files. Closing frees the context and the work area together,
 * so pointers into either end there.
 */
#include "poi/poi_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "dal/aux_db.h"
#include "dal/base.h"
#include "dal/data_path.h"
#include "poi/char_search.h"
#include "poi/detail_access.h"
#include "poi/keyword_search.h"
#include "poi/poi_file_layout.h"
#include "poi/search_engine.h"
#include "util/text_fold.h"

namespace L = poi_layout;

namespace {

// Shared by all functions below. The mode tells which members are in use: only the two index modes
// own a context and an open index file.
TmqPoiIndexState g_index;

constexpr int kKindMain = 1, kKindSearch = 3, kKindProvince = 33;
constexpr int kProvinceRecords = 65;
constexpr uint8_t kProvinceLevel = 1;

// The main data kind is tried before the search kind, so a file present under both is taken from
// the first. Null also results when there is no current data work.
TmqFile* open_index_file(const char* name) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return nullptr;
  TmqFile* f = tmq_dal_open_data_file(&w->state, kKindMain, name, "rb");
  return f != nullptr ? f : tmq_dal_open_data_file(&w->state, kKindSearch, name, "rb");
}

void free_work_area() {
  // The held detail block is dropped even when no work area exists, and before the file is closed.
  tmq_poi_ForgetDetailBlock();
  if (g_index.work == nullptr) return;
  tmq_dal_close_file(g_index.work->file);
  // The area was built with placement new in engine memory, so its destructor has to be called by
  // hand before the memory is returned.
  g_index.work->~TmqPoiWorkArea();
  tmq_poi_Free(g_index.work);
  g_index.work = nullptr;
}

// Gives the size of each list buffer. A result takes 8 bytes: with a preferred size of 8000,
// asking for 1000 results reaches it and selects the maximum, while 999 results need 7992 and do
// not. Rounding down to 8 keeps a whole number of postings.
int32_t index_buffer_size(uint32_t preferred, int32_t max_results) {
  int64_t b = preferred;
  if (b < kTmqPoiIndexMinBuffer) b = kTmqPoiIndexMinBuffer;
  if (int64_t{max_results} * 8 >= static_cast<int64_t>(preferred) || preferred >= kTmqPoiIndexMaxBuffer)
    b = kTmqPoiIndexMaxBuffer;
  return static_cast<int32_t>(b & ~int64_t{7});
}

}  // namespace

TmqPoiIndexState* tmq_poi_IndexState() { return &g_index; }

int tmq_poi_WorkAreaSize() { return kTmqPoiWorkAreaSize; }

// The masks must be cleared along with the flag, because preparation probes the province files
// only while both masks are zero.
void tmq_poi_ResetDataSet() {
  tmq_poi_ForgetScan();
  g_index.prepared = 0;
  g_index.province_masks[0] = g_index.province_masks[1] = 0;
}

// Finds out which province files can be opened and sets one bit for each. Without a current data
// work it returns unprepared, so a later call tries again.
void tmq_poi_PrepareDataSet() {
  if (g_index.prepared) return;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return;
  TmqDistrictDb* db = tmq_dal_district_db();
  if (db != nullptr && g_index.province_masks[0] == 0 && g_index.province_masks[1] == 0) {
    int counted = 0;
    const int32_t records = db->file.record_count();
    for (int32_t i = 1; i <= kProvinceRecords && i < records; ++i) {
      uint8_t record[kTmqDistrictRecordSize];
      // The provinces are expected in one run from record 1; the first record of another level
      // ends the probe.
      if (tmq_district_record_at(&db->file, i, record) != 0 || district_rec::level(record) != kProvinceLevel) break;
      const int32_t code = district_rec::code(record);
      char name[32];
      tmq_dal_poi_file_by_province(code, name, sizeof name, 0);
      TmqFile* f = tmq_dal_open_data_file(&w->state, kKindProvince, name, "rb");
      // Each province has two possible file names, and the second is tried only when the first
      // does not open.
      if (f == nullptr) {
        tmq_dal_poi_file_by_province(code, name, sizeof name, 1);
        f = tmq_dal_open_data_file(&w->state, kKindProvince, name, "rb");
      }
      if (f == nullptr) continue;
      tmq_dal_close_file(f);
      const int bit = i - 1;
      // Bits follow the record order, not the province code: record 34 is bit 33, which is bit 1
      // of the second word. Record 65 has no bit.
      if (bit < 64) g_index.province_masks[bit / 32] |= 1u << (bit % 32);
      if (code > 99999) ++counted;
    }
    // If no file with a code of six digits or more was found, the probe is taken as uninformative
    // and all provinces are marked present, as they are when there is no district database.
    if (records <= 0 || counted == 0) g_index.province_masks[0] = g_index.province_masks[1] = 0xFFFFFFFFu;
  } else if (db == nullptr) {
    g_index.province_masks[0] = g_index.province_masks[1] = 0xFFFFFFFFu;
  }
  g_index.prepared = 1;
}

// Makes the numbered detail file the current one, creating the work area on first use. Returns 0
// on success, also when that file is already loaded.
int tmq_poi_LoadPoiFile(int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "NAVIPOI%d.QVD", static_cast<int>(number));
  if (g_index.work == nullptr) {
    void* mem = tmq_poi_Alloc(sizeof(TmqPoiWorkArea));
    if (mem == nullptr) return kTmqPoiNoMemory;
    g_index.work = new (mem) TmqPoiWorkArea();
    g_index.work->size = kTmqPoiWorkAreaSize;
  }
  TmqPoiWorkArea* wa = g_index.work;
  if (wa->file != nullptr && wa->current_file == number) return 0;
  // The file that is loaded stays when the new one does not open: callers
  // that step through the files or codes come back to it.
  const uint64_t bit = number >= 1 && number <= 64 ? uint64_t{1} << (number - 1) : 0;
  // A number that failed once is not tried again while this work area lives. Numbers outside 1 to
  // 64 have a zero bit, so their failures are not remembered.
  if ((wa->missing & bit) != 0) return kTmqPoiNoData;
  TmqFile* f = open_index_file(name);
  if (f == nullptr) {
    wa->missing |= bit;
    return kTmqPoiNoData;
  }
  // Only now that the new file is open may the old one go, together with the detail block read
  // through it.
  tmq_poi_ForgetDetailBlock();
  tmq_dal_close_file(wa->file);
  wa->file = f;
  wa->current_file = number;
  // Clearing first keeps the previous file's group table from being taken for this file's if the
  // read delivers nothing.
  std::memset(wa->header, 0, sizeof wa->header);
  tmq_dal_read_at(wa->header, f, L::detail::kHeaderAt, L::detail::kHeaderSize);
  return 0;
}

int tmq_poi_OpenIndex(const TmqPoiSearchParams* p) {
  tmq_poi_PrepareDataSet();
  if (p == nullptr) return kTmqPoiBadArgument;
  // Only an index with a context blocks a second open; after a scan mode it may be opened again
  // without closing.
  if ((g_index.mode == kTmqPoiIndexLetters || g_index.mode == kTmqPoiIndexChars) && g_index.context != nullptr)
    return kTmqPoiWrongState;
  if (p->max_results <= 0) return kTmqPoiBadArgument;
  TmqFile* dir = open_index_file("NAVIIDX.QVD");
  if (dir == nullptr) return kTmqPoiNoData;
  uint8_t header[L::directory::kHeaderSize];
  int32_t count = 0;
  TmqPoiFileDirEntry entry;
  bool found = false;
  if (tmq_dal_read_at(header, dir, 0, sizeof header) && tmq_poi_ReadDirCount(ByteSpan(header, sizeof header), &count)) {
    uint8_t e[L::directory::kEntrySize];
    for (int32_t i = 0; i < count && !found; ++i) {
      if (!tmq_dal_read_at(e, dir, L::directory::kHeaderSize + int64_t{i} * L::directory::kEntrySize, sizeof e) ||
          !tmq_poi_ReadDirEntry(ByteSpan(e, sizeof e), 0, &entry))
        break;
      // The first matching entry wins. A district of 0 or less matches any entry and so selects
      // the first.
      found = p->district <= 0 || tmq_poi_DirEntryCovers(entry, p->district);
    }
  }
  tmq_dal_close_file(dir);
  if (!found) {
    // A work area left from earlier still receives the new parameters and file count, even though
    // the open fails.
    if (g_index.work != nullptr) {
      g_index.work->params = *p;
      g_index.work->file_count = count;
    }
    return kTmqPoiNoData;
  }
  if (entry.file < 1 || entry.file > 49) return kTmqPoiNoData;
  const int rc = tmq_poi_LoadPoiFile(entry.file);
  // A missing work area at this point means that its allocation failed, which is reported apart
  // from missing data.
  if (g_index.work == nullptr) return kTmqPoiNoMemory;
  if (rc != 0 || g_index.work->file == nullptr) return kTmqPoiNoData;
  g_index.work->file_count = count;
  const bool chars = p->index_kind != 0;
  // A missing index file is not an error: the detail file is already loaded, and searches will
  // scan instead.
  TmqFile* f = open_index_file(chars ? "NAVIIDX2.QVD" : "NAVIIDX1.QVD");
  if (f == nullptr) {
    g_index.mode = chars ? kTmqPoiIndexScanChars : kTmqPoiIndexScanLetters;
    g_index.work->params = *p;
    return 0;
  }
  uint8_t ih[L::index::kHeaderSize];
  TmqPoiIndexHeader head;
  if (!tmq_dal_read_at(ih, f, 0, sizeof ih) || !tmq_poi_ReadIndexHeader(ByteSpan(ih, sizeof ih), &head) ||
      head.key_table_size > 0x1000000) {
    tmq_dal_close_file(f);
    return kTmqPoiNoData;
  }
  const int32_t b = index_buffer_size(head.buffer_size, p->max_results);
  // One allocation holds everything, so one free releases it: context, key table, two node
  // buffers, three lists and the results, which make six buffers, and four windows. The spare 64
  // bytes cover the two roundings to 8, which take at most 7 each.
  const int64_t total = static_cast<int64_t>(sizeof(TmqPoiIndexContext)) + head.key_table_size + 6 * int64_t{b} +
                        4 * int64_t{kTmqPoiIndexWindow} + 64;
  void* mem = tmq_poi_Alloc(total);
  if (mem == nullptr) {
    tmq_dal_close_file(f);
    return kTmqPoiNoMemory;
  }
  std::memset(mem, 0, static_cast<size_t>(total));
  auto* x = new (mem) TmqPoiIndexContext();
  uint8_t* at = static_cast<uint8_t*>(mem) + ((sizeof(TmqPoiIndexContext) + 7) & ~size_t{7});
  x->entry = entry;
  std::memcpy(x->header, ih, sizeof ih);
  x->head = head;
  x->params = *p;
  x->buffer_size = b;
  x->key_table = at;
  x->key_table_size = static_cast<int32_t>(head.key_table_size);
  at += (head.key_table_size + 7) & ~uint32_t{7};
  if (x->key_table_size > 0 && !tmq_dal_read_at(x->key_table, f, head.key_table, x->key_table_size)) {
    x->~TmqPoiIndexContext();
    tmq_poi_Free(mem);
    tmq_dal_close_file(f);
    return kTmqPoiNoData;
  }
  // Two node buffers (the cursors read nodes through their windows), the
  // four window buffers, lists A, B and C and the result array.
  at += 2 * int64_t{b};
  for (TmqDalReadWindow& wnd : x->windows) {
    tmq_dal_init_read_window(f, at, kTmqPoiIndexWindow, &wnd);
    at += kTmqPoiIndexWindow;
  }
  // Each cursor gets two windows of its own, 0 and 1 or 2 and 3, so that reading through one does
  // not disturb the other.
  for (int k = 0; k < 2; ++k)
    tmq_poi_CursorInit(&x->cursors[k], &x->head, &x->windows[2 * k], &x->windows[2 * k + 1], x->key_table,
                       x->key_table_size, b / L::index::kNodeSize);
  for (TmqPoiNodeList& list : x->lists) {
    tmq_poi_NodeListInit(&list, at, b);
    at += b;
  }
  x->results = reinterpret_cast<TmqPoiPosting*>(at);
  x->result_capacity = b / static_cast<int32_t>(sizeof(TmqPoiPosting));
  // The globals are set last, so each earlier failure only has to free its local memory and file
  // and leaves no half-built context behind.
  g_index.index_file = f;
  g_index.context = x;
  g_index.mode = chars ? kTmqPoiIndexChars : kTmqPoiIndexLetters;
  return 0;
}

int tmq_poi_CloseIndex() {
  // Scan modes own neither a context nor an index file, so for them only the work area is
  // released.
  if (g_index.mode == kTmqPoiIndexLetters || g_index.mode == kTmqPoiIndexChars) {
    tmq_dal_close_file(g_index.index_file);
    g_index.index_file = nullptr;
    if (g_index.context != nullptr) {
      g_index.context->~TmqPoiIndexContext();
      tmq_poi_Free(g_index.context);
    }
    g_index.context = nullptr;
  }
  // The work area is the engine's own here: it goes with the index.
  free_work_area();
  g_index.mode = kTmqPoiIndexNone;
  return 0;
}

// District codes stand first in the array with class codes behind them, and the count of districts
// is kept from bit 20 up. Two districts and one class become three districts and one class, with
// the new one in front. A full query or a code already present is left unchanged.
void tmq_poi_QueryAddDistrict(TmqPoiQuery* q, int32_t code) {
  if (q == nullptr || code <= 0) return;
  const int dn = tmq_poi_QueryDistrictCount(*q), cn = tmq_poi_QueryClassCount(*q);
  if (dn + cn >= kTmqPoiQueryCodes) return;
  if (std::find(q->codes, q->codes + dn, code) != q->codes + dn) return;
  // The regions overlap, hence memmove; it shifts the class codes along with the districts.
  std::memmove(q->codes + 1, q->codes, sizeof(int32_t) * static_cast<size_t>(dn + cn));
  q->codes[0] = code;
  q->packed = (q->packed & 0xFFFFFu) | static_cast<uint32_t>(dn + 1) << 20;
}

// Returns a result count or one of the error codes. The keyword's type depends on the mode: in
// character mode it must be 16-bit text with a terminator.
int tmq_poi_IndexSearch(const void* keyword, int district_count, const int32_t* districts, int class_count,
                        const int32_t* classes) {
  if (g_index.mode == kTmqPoiIndexLetters || g_index.mode == kTmqPoiIndexChars) {
    TmqPoiIndexContext* x = g_index.context;
    if (x == nullptr) return kTmqPoiIndexNoContext;
    if (g_index.work == nullptr || g_index.work->file == nullptr) return kTmqPoiIndexNoDetailFile;
    const int32_t scratch_count = std::max(1, x->lists[1].posting_capacity);
    void* scratch = tmq_poi_Alloc(int64_t{scratch_count} * static_cast<int64_t>(sizeof(TmqPoiPosting)));
    if (scratch == nullptr) return kTmqPoiIndexNoMemory;
    // Reset before the search, so that results of an earlier query cannot be fetched as results of
    // this one.
    x->result_count = 0;
    const bool letters = g_index.mode == kTmqPoiIndexLetters;
    // The character index keys the names' folded characters.
    char16_t folded[kTmqPoiQueryTextBytes / 2 + 1];
    if (!letters && keyword != nullptr) {
      tmq_util_FoldCopy(folded, kTmqPoiQueryTextBytes / 2 + 1, static_cast<const char16_t*>(keyword));
      keyword = folded;
    }
    tmq_poi_BuildQuery(keyword, letters ? 1 : 0, district_count, districts, class_count, classes, &x->query);
    // The district given at opening is added after the query is built, since building fills the
    // code array this edits.
    tmq_poi_QueryAddDistrict(&x->query, x->params.district);
    if (letters)
      tmq_poi_InitialLetterSearch(x, static_cast<TmqPoiPosting*>(scratch), scratch_count);
    else
      tmq_poi_CharacterSearch(x);
    tmq_poi_Free(scratch);
    return x->result_count;
  }
  if (g_index.mode == kTmqPoiIndexScanLetters || g_index.mode == kTmqPoiIndexScanChars) {
    if (g_index.work == nullptr) return kTmqPoiIndexNoWorkArea;
    TmqPoiQuery q;
    tmq_poi_BuildQuery(keyword, g_index.mode == kTmqPoiIndexScanLetters ? 1 : 0, district_count, districts, class_count,
                       classes, &q);
    tmq_poi_QueryAddDistrict(&q, g_index.work->params.district);
    return tmq_poi_ScanPoiFiles(q);
  }
  return kTmqPoiIndexNotOpen;
}

// Copies the posting out, so it stays valid after the index closes. Without an open context the
// answer is false.
bool tmq_poi_IndexResult(int32_t i, TmqPoiPosting* out) {
  const TmqPoiIndexContext* x = g_index.context;
  if (x == nullptr || out == nullptr || i < 0 || i >= x->result_count) return false;
  *out = x->results[i];
  return true;
}
