// The stored-route catalogue: entries, route data files, the loading of a
// stored route and the reading of its items and data blocks.
#include "core/routes/route_catalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/port_api.h"
#include "core/routes/route_file_layout.h"
#include "platform/file.h"
#include "util/byte_io.h"

namespace {

// ---- file access: the platform service table when a core exists, else the
// platform's own files (tools and tests without an engine) ----

bool UsePort() {
  TmqCore* c = tmq_hc_GetCore();
  // The answer is worked out on each call and not kept with the file, so a handle must be used and
  // closed under the same answer it was opened with.
  return c && c->portApi.open && c->portApi.read && c->portApi.seek && c->portApi.close;
}
void* FileOpen(const char* path) { return UsePort() ? tmq_port_FileOpen(path, "rb") : plat::file_open(path, "rb"); }
void FileClose(void* f) {
  // Callers hand over entries that may have no open file, and fclose must not be given null.
  if (f == nullptr) return;
  if (UsePort()) tmq_port_FileClose(f);
  else std::fclose(static_cast<FILE*>(f));
}
bool FileReadAt(void* f, int64_t offset, void* out, size_t n) {
  // The port's seek takes a signed 32-bit offset, so larger positions are refused on both routes
  // rather than cut.
  if (f == nullptr || offset < 0 || offset > INT32_MAX) return false;
  if (UsePort()) {
    if (tmq_port_FileSeek(f, static_cast<int32_t>(offset), SEEK_SET) != 0) return false;
    // Success means that all n bytes arrived. A short read is a failure, although part of the
    // output may have been written by then.
    return n == 0 || tmq_port_FileRead(out, 1, n, f) == n;
  }
  auto* file = static_cast<FILE*>(f);
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return n == 0 || std::fread(out, 1, n, file) == n;
}
int64_t FileSize(void* f) {
  if (f == nullptr) return -1;
  if (UsePort()) {
    // Measuring moves the file position to the end. That does not disturb later reads, because
    // FileReadAt seeks before each one.
    if (tmq_port_FileSeek(f, 0, SEEK_END) != 0) return -1;
    return tmq_port_FileTell(f);
  }
  auto* file = static_cast<FILE*>(f);
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// A read-through buffer over one region of the open file.
class BufferedReader {
 public:
  static constexpr int32_t kSize = 16384;
  // The buffer knows its contents by offset alone, not by file, so it has to be emptied whenever
  // another file takes over.
  void Empty() {
    position_ = -1;
    valid_ = 0;
  }
  bool Read(void* f, int64_t offset, void* out, size_t n) {
    // A request larger than the buffer goes straight to the file and leaves the buffered bytes in
    // place.
    if (n > static_cast<size_t>(kSize)) return FileReadAt(f, offset, out, n);
    // The whole request must lie inside the buffered range. With position 1000 and 16384 valid
    // bytes the range ends at 17384, so 20 bytes at 17370 force a refill.
    if (position_ < 0 || offset < position_ || offset + static_cast<int64_t>(n) > position_ + valid_) {
      Empty();
      if (FileReadAt(f, offset, buffer_, n)) {
        // Fill as much of the buffer as the file has, at least the bytes asked.
        int32_t got = static_cast<int32_t>(n);
        // FileReadAt takes all or nothing, so near the end of the file the size is halved until it
        // fits. With 20 bytes asked and 3000 left, 16384, 8192 and 4096 fail and 2048 succeeds.
        // Each try starts at the same offset, so the bytes already asked for stay valid even if
        // none succeeds.
        for (int32_t want = kSize; want > got; want /= 2) {
          if (FileReadAt(f, offset, buffer_, static_cast<size_t>(want))) {
            got = want;
            break;
          }
        }
        position_ = offset;
        valid_ = got;
      } else {
        return false;
      }
    }
    std::memcpy(out, buffer_ + (offset - position_), n);
    return true;
  }

 private:
  uint8_t buffer_[kSize];
  int64_t position_ = -1;
  int32_t valid_ = 0;
};

struct Entry {
  int32_t number;
  char stem[kTmqCatStemSize];
  // Owned by the entry and null while closed; CloseEntry and OpenEntryFile release it.
  void* file;
  // The selector under which the file was opened. It takes part in the name, so one entry can
  // stand for several files, of which one is open at a time.
  uint32_t selector;
};

struct DirEntry {
  // The offset counts from the end of the file header, not from the start of the file; ItemStart
  // adds the difference.
  uint32_t code, offset, size;
};

struct Catalog {
  int16_t entryCount = 0;
  // Number of valid elements in directory. It drops to 0 before another file is opened, so a
  // failed opening leaves no items to find.
  uint8_t itemCount = 0;
  uint8_t mode = 0;
  // Zero means that no stored route is loaded; LoadLocked sets it last, once everything else has
  // succeeded.
  uint32_t currentSelector = 0;
  Entry entries[kTmqCatMaxEntries] = {};
  uint8_t directoryHeader[route_file::kDirectoryHeaderSize] = {};
  DirEntry directory[route_file::kMaxDirectoryEntries] = {};
  // Words copied from the loaded shape item's header. ReadRecord takes the link count from the
  // upper half of word 0, the point format from its lower half, the item count from the lower half
  // of word 1, and the point and name areas from words 4 and 5.
  uint32_t shapeWords[6] = {};
  BufferedReader readers[3];  // descriptions, points, names
  // Optional callbacks of the host; a lock result of 0 means that the lock was obtained.
  int (*lock)(void*) = nullptr;
  int (*unlock)(void*) = nullptr;
  void* lockUser = nullptr;
  std::mutex mutex;
  int32_t linkCapacity = 0;
  int32_t segmentCapacity = 0;
  // Points into shapeBlock, which owns the memory, and is null when that block could not be had.
  TmqShapeBufferHeader* shape = nullptr;
  std::unique_ptr<uint8_t[]> shapeBlock;
  std::vector<int32_t> segmentLinks;  // of the loaded stored route
};

// Null while no catalogue exists. The route operations and change hooks below stand outside it, so
// they survive destroying and recreating the catalogue.
Catalog* g_cat = nullptr;
TmqStoredRouteOps g_ops{};
void (*g_changeHooks[3])() = {};

// Holds the catalogue's locks for one operation.
class Locked {
 public:
  // The mutex is taken first and the host's callback called under it. If the callback refuses, the
  // mutex stays held until this object ends, and users must test ok() before touching the
  // catalogue. The mutex is not recursive, so one operation must not start another while it holds
  // this.
  explicit Locked(Catalog* c) : c_(c), guard_(c->mutex) {
    ok_ = c_->lock == nullptr || c_->lock(c_->lockUser) == 0;
  }
  ~Locked() {
    // Runs before guard_ is destroyed, so the host's lock is released first and the mutex last,
    // the reverse of the order of taking. A refused lock is not unlocked.
    if (ok_ && c_->unlock) c_->unlock(c_->lockUser);
  }
  bool ok() const { return ok_; }

 private:
  Catalog* c_;
  std::lock_guard<std::mutex> guard_;
  bool ok_;
};

Entry* FindEntry(Catalog* c, int32_t number) {
  // Only the low 8 bits of the numbers count, so 257 finds the entry numbered 1.
  for (int i = 0; i < c->entryCount; ++i)
    if ((c->entries[i].number & 0xFF) == (number & 0xFF)) return &c->entries[i];
  return nullptr;
}

// "<stem>_<f>_<g>[_<form>].qvd"; -1 when it does not fit with its terminator.
int FormatName(const char* stem, int f, int g, int form, char* buffer, int32_t length) {
  if (buffer == nullptr || length <= 0) return -1;
  char name[kTmqCatStemSize + 32];
  // Form 0 is left out of the name: stem r with f set and g clear gives r_1_0.qvd, and with form 2
  // it gives r_1_0_2.qvd.
  int n = form != 0 ? std::snprintf(name, sizeof(name), "%s_%d_%d_%d.qvd", stem, f ? 1 : 0, g ? 1 : 0, form)
                    : std::snprintf(name, sizeof(name), "%s_%d_%d.qvd", stem, f ? 1 : 0, g ? 1 : 0);
  // A name that would be cut is refused and the buffer set to an empty string. The name r_1_0.qvd
  // has 9 characters and so needs a length of at least 10.
  if (n < 0 || n >= length || n >= static_cast<int>(sizeof(name))) {
    buffer[0] = '\0';
    return -1;
  }
  std::memcpy(buffer, name, static_cast<size_t>(n) + 1);
  return 0;
}

int FormatForSelector(Catalog* c, uint32_t selector, char* buffer, int32_t length) {
  // The selector packs the entry number, the two switches and the form into one word; each is
  // masked out here and passed to FormatName.
  Entry* e = FindEntry(c, static_cast<int32_t>(selector & kTmqSelEntryMask));
  if (e == nullptr) return -1;
  return FormatName(e->stem, (selector & kTmqSelSwitchF) != 0, (selector & kTmqSelSwitchG) != 0,
                    static_cast<int>((selector >> kTmqSelFormShift) & kTmqSelFormMask), buffer, length);
}

void EmptyReaders(Catalog* c) {
  for (BufferedReader& r : c->readers) r.Empty();
}

// Opens (or reuses) the file of the selector's entry and reads its directory.
int32_t OpenEntryFile(Catalog* c, uint32_t selector, Entry** out) {
  Entry* e = FindEntry(c, static_cast<int32_t>(selector & kTmqSelEntryMask));
  if (e == nullptr) return kTmqCatMissing;
  *out = e;
  // A file already open under the same selector is reused without another read of its header and
  // directory.
  if (e->file != nullptr && e->selector == selector) return kTmqCatOk;
  // The old file, the buffered bytes and the item count are dropped before the new file is tried,
  // so nothing of the old one can be taken for the new.
  FileClose(e->file);
  e->file = nullptr;
  EmptyReaders(c);
  c->itemCount = 0;
  char name[kTmqCatFileNameSize];
  if (FormatForSelector(c, selector, name, sizeof(name)) != 0) return kTmqCatMissing;
  void* f = FileOpen(name);
  if (f == nullptr) return kTmqCatNoFile;
  uint8_t head[route_file::kDirectoryStart];
  if (!FileReadAt(f, 0, head, sizeof(head))) {
    FileClose(f);
    return kTmqCatShortHeader;
  }
  std::memcpy(c->directoryHeader, head + route_file::kHeaderSize, sizeof(c->directoryHeader));
  const uint32_t presence = rd_u32(c->directoryHeader + route_dir_header::kPresence);
  // The directory length is not stored as a number: each set bit among the entry bits stands for
  // one entry, so three set bits mean three entries.
  const int entries = __builtin_popcount(presence & route_file::kEntryBits);
  if (entries == 0) {
    FileClose(f);
    return kTmqCatEmptyDirectory;
  }
  // Only the entries the file holds are taken, at most the directory's 16.
  const int64_t fileSize = FileSize(f);
  // Whole directory entries that the file has room for. An unknown size of -1 ends as zero room
  // through the max, and so as a short header below.
  const int64_t room = std::max<int64_t>(0, fileSize - route_file::kDirectoryStart) / route_dir_entry::kSize;
  // The smallest of the three wins: 12 entries announced in a file with room for 5 give 5.
  const int n = static_cast<int>(std::min<int64_t>({entries, route_file::kMaxDirectoryEntries, room}));
  uint8_t dir[route_file::kMaxDirectoryEntries * route_dir_entry::kSize];
  if (n == 0 || !FileReadAt(f, route_file::kDirectoryStart, dir, static_cast<size_t>(n) * route_dir_entry::kSize)) {
    FileClose(f);
    return kTmqCatShortHeader;
  }
  for (int i = 0; i < n; ++i) {
    const uint8_t* d = dir + i * route_dir_entry::kSize;
    c->directory[i] = DirEntry{rd_u32(d + route_dir_entry::kCode), rd_u32(d + route_dir_entry::kOffset),
                               rd_u32(d + route_dir_entry::kLength)};
  }
  c->itemCount = static_cast<uint8_t>(n);
  // The entry takes over the handle only now that the directory is in place; the failing paths
  // above close it themselves.
  e->file = f;
  e->selector = selector;
  return kTmqCatOk;
}

const DirEntry* FindItem(Catalog* c, int32_t code) {
  for (int i = 0; i < c->itemCount; ++i)
    if (c->directory[i].code == static_cast<uint32_t>(code)) return &c->directory[i];
  return nullptr;
}

// The sum is made in 64 bits so that a large 32-bit offset cannot wrap round to a small position.
int64_t ItemStart(const DirEntry* d) { return int64_t{route_file::kHeaderSize} + d->offset; }

// The item's header: kind and size of what follows; false on a short read.
bool ReadItemHeader(void* f, const DirEntry* d, uint32_t* kind, uint32_t* bytes) {
  uint8_t h[route_item_header::kSize];
  if (!FileReadAt(f, ItemStart(d), h, sizeof(h))) return false;
  *kind = rd_u32(h + route_item_header::kKind);
  *bytes = rd_u32(h + route_item_header::kBytes);
  return true;
}

// Reads a whole item (header included) after checking that the file holds it.
bool ReadItem(void* f, const DirEntry* d, uint32_t bytes, std::vector<uint8_t>* out) {
  const int64_t total = int64_t{route_item_header::kSize} + bytes;
  const int64_t fileSize = FileSize(f);
  // Checked before the memory is reserved, so a size field in the file cannot ask for more than
  // the file itself holds.
  if (fileSize < 0 || ItemStart(d) + total > fileSize) return false;
  out->assign(static_cast<size_t>(total), 0);
  return FileReadAt(f, ItemStart(d), out->data(), out->size());
}

// The checked route item.
struct RouteItem {
  // Its segment and link pointers lead into bytes below, so the image is usable only while this
  // object lives and bytes is not resized.
  TmqStoredRouteImage image{};
  std::vector<int32_t> segmentLinks;
  std::vector<uint8_t> bytes;
};

int32_t ParseRouteItem(Catalog* c, void* f, const DirEntry* d, RouteItem* r) {
  uint32_t kind = 0, bytes = 0;
  if (!ReadItemHeader(f, d, &kind, &bytes)) return kTmqCatBadItem;
  // The largest payload that the catalogue's segment and link capacities allow; anything above it
  // is refused before the item is read.
  const uint64_t limit = uint64_t{route_item::kHeadSize} + uint64_t(c->segmentCapacity) * route_item::kSegmentSize +
                         uint64_t(c->linkCapacity) * route_item::kLinkSize;
  if (kind != route_item::kKind || bytes == 0 || bytes > limit) return kTmqCatBadItem;
  if (!ReadItem(f, d, bytes, &r->bytes)) return kTmqCatBadItem;
  ByteSpan payload(r->bytes.data() + route_item_header::kSize, bytes);
  if (!payload.has(0, route_item::kHeadSize)) return kTmqCatBadItem;
  // Read as signed, so a stored count above 32767 turns negative and is refused by the next test.
  const int16_t segments = static_cast<int16_t>(payload.u16(route_item::kSegmentCount));
  // The segment count must fit the segment records the route record has.
  if (segments < 0 || segments > c->segmentCapacity) return kTmqCatBadItem;
  if (!payload.has(route_item::kHeadSize, int64_t{segments} * route_item::kSegmentSize)) return kTmqCatBadItem;
  int64_t links = 0;
  r->segmentLinks.clear();
  for (int s = 0; s < segments; ++s) {
    const int64_t at = route_item::kHeadSize + int64_t{s} * route_item::kSegmentSize;
    // The upper 14 bits of the word hold the segment's link count: 0x000C0000 >> 18 is 3.
    const int32_t n = static_cast<int32_t>(payload.u32(at + route_item::kSegmentNodeWord) >> 18);
    r->segmentLinks.push_back(n);
    links += n;
  }
  // The link records of all segments follow the last segment record as one run, so their start
  // depends on the segment count and their length on the sum just made.
  const int64_t linkStart = route_item::kHeadSize + int64_t{segments} * route_item::kSegmentSize;
  if (!payload.has(linkStart, links * route_item::kLinkSize)) return kTmqCatBadItem;
  // An item that is sound but has more links than the catalogue was sized for gets a different
  // status from a malformed one.
  if (links > c->linkCapacity) return kTmqCatMissing;
  TmqStoredRouteImage& im = r->image;
  im.segmentCount = segments;
  im.value = payload.u16(route_item::kValue);
  im.word1 = payload.u32(route_item::kWord1);
  im.word2 = payload.u32(route_item::kWord2);
  im.segments = payload.data + route_item::kHeadSize;
  im.links = payload.data + linkStart;
  im.linkCount = static_cast<int32_t>(links);
  return kTmqCatOk;
}

// Lays the shape item into the shape buffer; every count and offset is
// checked against the item and the buffer first.
int32_t LayInShapeItem(Catalog* c, void* f, const DirEntry* d, int32_t routeLinks, uint32_t words[6]) {
  uint32_t kind = 0, bytes = 0;
  if (!ReadItemHeader(f, d, &kind, &bytes)) return kTmqCatBadItem;
  if (kind != shape_item::kKind || bytes == 0) return kTmqCatBadItem;
  std::vector<uint8_t> item;
  if (!ReadItem(f, d, bytes, &item)) return kTmqCatBadItem;
  ByteSpan s(item.data(), item.size());
  if (!s.has(0, shape_item::kHeaderSize)) return kTmqCatBadItem;
  const uint16_t format = s.u16(shape_item::kPointFormat);
  const int64_t links = s.u16(shape_item::kLinkCount);
  const int64_t items = s.u16(shape_item::kItemCount);
  // Both items must describe the same links, so the count has to equal the one ParseRouteItem
  // found.
  if (links > c->linkCapacity || links != routeLinks) return kTmqCatBadItem;
  // Four tables follow one another without gaps: link entries, records, descriptions and then, at
  // the offset the header gives, the points. Each start is the previous start plus count times
  // size.
  const int64_t linkTable = shape_item::kHeaderSize;
  const int64_t recordArea = linkTable + links * shape_item::kLinkEntrySize;
  const int64_t descArea = recordArea + items * shape_item::kRecordSize;
  const int64_t descEnd = descArea + items * shape_item::kDescriptionSize;
  // The item must hold its link table, records and descriptions.
  if (!s.has(0, descEnd)) return kTmqCatBadItem;
  const int64_t pointArea = s.u32(shape_item::kPointArea);
  const int64_t nameArea = s.u32(shape_item::kNameArea);
  // The points run up to the names when these come later, otherwise to the end of the item. With
  // points at 1000 and names at 1800, the area is 800 bytes long.
  const int64_t pointEnd = nameArea > pointArea ? nameArea : static_cast<int64_t>(s.size);
  if (pointArea < descEnd || pointEnd > static_cast<int64_t>(s.size)) return kTmqCatBadItem;
  const int pointSize = format == shape_item::kWidePoints ? shape_item::kWidePointSize : shape_item::kPointSize;
  const int64_t pointsInArea = (pointEnd - pointArea) / pointSize;
  // Every link's records lie in the record area, in order.
  int64_t recordSum = 0, pointSum = 0;
  for (int64_t j = 0; j < links; ++j) recordSum += s.u16(linkTable + j * shape_item::kLinkEntrySize);
  // The records are handed out to the links one after another in the loop below, so the links'
  // counts must use up exactly all items.
  if (recordSum != items) return kTmqCatBadItem;
  for (int64_t i = 0; i < items; ++i) {
    const int64_t desc = descArea + i * shape_item::kDescriptionSize;
    const int64_t first = s.u32(desc + shape_item::kDescFirstPoint);
    const int64_t count = s.u32(desc + shape_item::kDescPointWord) & shape_item::kPointCountMask;
    // Each item's points must lie inside the point area; the 64-bit sum keeps a large first index
    // from wrapping past this test.
    if (first + count > pointsInArea) return kTmqCatBadItem;
    // Counts the shared junction points twice, so the sum is an upper bound for what is written
    // later.
    pointSum += count;
  }
  TmqShapeBufferHeader* b = c->shape;
  if (b == nullptr) return kTmqCatMissing;
  // The shape buffer must hold the link table, the points and the records.
  const uint64_t need = sizeof(TmqShapeBufferHeader) + uint64_t(links) * sizeof(TmqShapeLinkEntry) +
                        uint64_t(pointSum) * sizeof(TmqMapPoint) + uint64_t(items) * sizeof(TmqShapeRecord);
  if (need > b->size) return kTmqCatMissing;
  TmqShapeWriter w(b);
  if (!w.Begin(static_cast<uint32_t>(links), static_cast<uint32_t>(pointSum), static_cast<uint32_t>(items)))
    return kTmqCatMissing;
  std::vector<TmqShapeRecord> recs;
  std::vector<TmqMapPoint> pts;
  // Runs on across the links and is not reset for each of them, since a link's records start where
  // those of the previous link ended.
  int64_t nextItem = 0;
  for (int64_t j = 0; j < links; ++j) {
    const int64_t entry = linkTable + j * shape_item::kLinkEntrySize;
    const int64_t count = s.u16(entry + shape_item::kLinkRecordCount);
    recs.clear();
    pts.clear();
    for (int64_t k = 0; k < count; ++k, ++nextItem) {
      const int64_t rec = recordArea + nextItem * shape_item::kRecordSize;
      recs.push_back(TmqShapeRecord{s.u32(rec), s.u32(rec + 4), s.u32(rec + 8)});
      const int64_t desc = descArea + nextItem * shape_item::kDescriptionSize;
      const int64_t first = s.u32(desc + shape_item::kDescFirstPoint);
      const int64_t n = s.u32(desc + shape_item::kDescPointWord) & shape_item::kPointCountMask;
      // The first point of an item is dropped when it equals the last one collected for the link:
      // items of 3 and 4 points that meet give 6 points, not 7. For wide points only the first two
      // words are used.
      for (int64_t p = 0; p < n; ++p) {
        const int64_t at = pointArea + (first + p) * pointSize;
        const TmqMapPoint pt{static_cast<int32_t>(s.u32(at)), static_cast<int32_t>(s.u32(at + 4))};
        // Items of one link share their junction points too.
        if (p == 0 && !pts.empty() && pts.back().x == pt.x && pts.back().y == pt.y) continue;
        pts.push_back(pt);
      }
    }
    if (!w.AddLink(s.u16(entry + shape_item::kLinkNumber), recs.data(), static_cast<uint32_t>(recs.size()),
                   pts.data(), static_cast<uint32_t>(pts.size())))
      return kTmqCatMissing;
  }
  if (!w.Finish()) return kTmqCatMissing;
  // The caller's words are filled only after the whole shape has been written, so an error return
  // leaves them untouched.
  for (int i = 0; i < 6; ++i) words[i] = s.u32(shape_item::kWordsStart + 4 * i);
  return kTmqCatOk;
}

void CloseEntry(Entry* e) {
  FileClose(e->file);
  e->file = nullptr;
  // Without its selector the entry cannot match a later request by mistake; its number and stem
  // stay, so the file can be opened again.
  e->selector = 0;
}

}  // namespace

// The operations are copied, so the caller's structure need not outlive the call. Null clears
// them, after which LoadLocked refuses to load a route.
void tmq_hc_SetStoredRouteOps(const TmqStoredRouteOps* ops) { g_ops = ops ? *ops : TmqStoredRouteOps{}; }

void tmq_hc_SetRouteChangeHooks(void (*const hooks[3])()) {
  for (int i = 0; i < 3; ++i) g_changeHooks[i] = hooks ? hooks[i] : nullptr;
}

int32_t tmq_hc_RouteLinkCapacity(int32_t sizeClass) {
  return sizeClass <= 0 ? 2048 : sizeClass == 1 ? 4096 : 8192;
}

int tmq_hc_CatalogCreateSized(int32_t sizeClass, uint32_t shapeBufferSize) {
  // The previous catalogue goes first, with its open files and its shape buffer; pointers from
  // tmq_hc_CatalogShapeBuffer end here.
  tmq_hc_CatalogDestroy(nullptr);
  auto* c = new (std::nothrow) Catalog();
  if (c == nullptr) return kTmqCatNoMemory;
  c->linkCapacity = tmq_hc_RouteLinkCapacity(sizeClass);
  // Class 0 and below allow one segment, class 1 two and class 2 three.
  c->segmentCapacity = std::max(sizeClass, 0) + 1;
  // The requested size is raised to 8 bytes for each link plus the reserve where it is smaller:
  // class 0 needs at least 2048 * 8 = 16384 bytes and the reserve.
  const uint64_t want = std::max<uint64_t>(shapeBufferSize, uint64_t(c->linkCapacity) * 8 + kTmqShapeBufferReserve);
  c->shapeBlock.reset(new (std::nothrow) uint8_t[want]);
  // Without a shape buffer the engine runs on; stored routes cannot load.
  if (c->shapeBlock) c->shape = tmq_hc_ShapeBufferInit(c->shapeBlock.get(), static_cast<uint32_t>(want));
  g_cat = c;
  return kTmqCatOk;
}

int tmq_hc_CatalogCreate(TmqEngine*) { return tmq_hc_CatalogCreateSized(0, 0); }

void tmq_hc_CatalogDestroy(TmqEngine*) {
  Catalog* c = g_cat;
  if (c == nullptr) return;
  // The catalogue is unpublished and deleted without taking its mutex, so no other thread may be
  // inside a catalogue function at this time.
  g_cat = nullptr;
  for (Entry& e : c->entries) CloseEntry(&e);
  delete c;
}

int tmq_hc_SetCatalogLock(int (*lock)(void*), int (*unlock)(void*), void* user) {
  if (g_cat == nullptr) return -1;
  // Waiting for the mutex keeps the callbacks from changing in the middle of an operation, so each
  // lock is matched by the unlock that belongs to it.
  std::lock_guard<std::mutex> guard(g_cat->mutex);
  g_cat->lock = lock;
  g_cat->unlock = unlock;
  g_cat->lockUser = user;
  return 0;
}

int32_t tmq_hc_CatalogSetEntry(int32_t number, const char* stem) {
  Catalog* c = g_cat;
  // A stem longer than its field is refused rather than cut.
  if (c == nullptr || stem == nullptr || std::strlen(stem) >= static_cast<size_t>(kTmqCatStemSize)) return -1;
  Locked l(c);
  if (!l.ok()) return -1;
  Entry* e = FindEntry(c, number);
  if (e == nullptr) {
    // A full table refuses new numbers only; an entry that already exists can still get another
    // stem.
    if (c->entryCount >= kTmqCatMaxEntries) return -1;
    e = &c->entries[c->entryCount++];
    *e = Entry{};
  } else {
    // The open file belongs to the old stem and must not be reused under the new one.
    CloseEntry(e);
  }
  e->number = number;
  std::snprintf(e->stem, sizeof(e->stem), "%s", stem);
  // The result is the number of entries, not the position of this one.
  return c->entryCount;
}

void tmq_hc_SetCatalogMode(int mode) {
  if (g_cat) g_cat->mode = static_cast<uint8_t>(mode);
}
int tmq_hc_GetCatalogMode() { return g_cat ? g_cat->mode : 0; }
uint32_t tmq_hc_GetCatalogSelector() { return g_cat ? g_cat->currentSelector : 0; }
int32_t tmq_hc_GetCatalogItemCount() { return g_cat ? g_cat->itemCount : 0; }

int tmq_hc_FormatDataFileName(int32_t number, int f, int g, int form, char* buffer, int32_t length) {
  if (g_cat == nullptr) return -1;
  Entry* e = FindEntry(g_cat, number);
  return e ? FormatName(e->stem, f, g, form, buffer, length) : -1;
}

int tmq_hc_FormatSelectorFileName(int32_t selector, char* buffer, int32_t length) {
  // The selector arrives signed, and negative values are refused before the conversion to
  // unsigned.
  if (g_cat == nullptr || selector < 0) return -1;
  return FormatForSelector(g_cat, static_cast<uint32_t>(selector), buffer, length);
}

int tmq_hc_FormatRouteFileName(int32_t selector, char* buffer, int32_t length) {
  if (g_cat == nullptr || selector < 0) return -1;
  // Switches and form of the current route, the entry of the selector.
  const uint32_t current = g_cat->currentSelector & ~kTmqSelEntryMask;
  // Only the entry bits come from the argument. With no route loaded the rest is zero, so both
  // switches are written as 0 and the form is left out.
  return FormatForSelector(g_cat, current | (static_cast<uint32_t>(selector) & kTmqSelEntryMask), buffer, length);
}

namespace {

int32_t LoadLocked(Catalog* c, uint32_t selector) {
  // Cleared before the first step that can fail, so each early return leaves the catalogue with no
  // loaded route.
  c->currentSelector = 0;
  EmptyReaders(c);
  Entry* e = FindEntry(c, static_cast<int32_t>(selector & kTmqSelEntryMask));
  if (e == nullptr) return kTmqCatMissing;
  // Closing forces OpenEntryFile to open the file and read its directory anew, even when the same
  // selector is loaded again.
  CloseEntry(e);
  int32_t result = OpenEntryFile(c, selector, &e);
  if (result != kTmqCatOk) return result;
  const DirEntry* routeDir = FindItem(c, 1);
  const DirEntry* shapeDir = FindItem(c, 2);
  if (routeDir == nullptr || shapeDir == nullptr) {
    c->itemCount = 0;
    return kTmqCatBadItem;
  }
  RouteItem route;
  result = ParseRouteItem(c, e->file, routeDir, &route);
  if (result != kTmqCatOk) return result;
  // Kept apart from the catalogue's own words until the route has been accepted.
  uint32_t words[6];
  // The shape buffer is overwritten before the route operation has agreed; if that then refuses,
  // tmq_hc_LoadStoredRoute clears the buffer.
  result = LayInShapeItem(c, e->file, shapeDir, route.image.linkCount, words);
  if (result != kTmqCatOk) return result;
  route.image.switchWord = (selector & kTmqSelSwitchG) ? 8 : 4;
  route.image.flagBits = (selector & kTmqSelSwitchF) ? 0x10 : 0;
  route.image.form = (selector >> kTmqSelFormShift) & kTmqSelFormMask;
  // The image points into the local route object, so the operation must take what it needs before
  // it returns.
  if (g_ops.load == nullptr || g_ops.load(&route.image) != 0) return kTmqCatMissing;
  std::memcpy(c->shapeWords, words, sizeof(words));
  c->segmentLinks = std::move(route.segmentLinks);
  c->currentSelector = selector;
  c->mode = 1;
  return kTmqCatOk;
}

}  // namespace

int32_t tmq_hc_LoadStoredRoute(uint32_t selector) {
  Catalog* c = g_cat;
  if (c == nullptr) return kTmqCatMissing;
  {
    Locked l(c);
    if (!l.ok()) return kTmqCatMissing;
    const int32_t result = LoadLocked(c, selector);
    if (result != kTmqCatOk) {
      // The shapes no longer match any loaded file: the shape buffer is rebuilt
      // from the route record when it is next read.
      tmq_hc_ShapeBufferClear(c->shape);
      return result;
    }
  }
  // The hooks run after the inner scope has released the locks, so they can call catalogue
  // functions without blocking on the mutex. They run in array order, and only after a successful
  // load.
  for (auto hook : g_changeHooks)
    if (hook) hook();
  return kTmqCatOk;
}

namespace {

// The open file of the loaded route and its shape item, under the lock.
int32_t LoadedShape(Catalog* c, void** file, const DirEntry** shape) {
  // A selector of zero ends the search at once; an entry whose file has been closed since the load
  // counts as missing too.
  if (c->currentSelector == 0) return kTmqCatMissing;
  Entry* e = FindEntry(c, static_cast<int32_t>(c->currentSelector & kTmqSelEntryMask));
  if (e == nullptr || e->file == nullptr) return kTmqCatMissing;
  *shape = FindItem(c, 2);
  if (*shape == nullptr) {
    c->itemCount = 0;
    return kTmqCatBadItem;
  }
  *file = e->file;
  return kTmqCatOk;
}

int32_t ReadRecord(Catalog* c, int32_t index, TmqCatalogItem* description, char16_t* name, int32_t nameCapacity,
                   TmqMapPoint* points, int32_t* pointCapacity) {
  void* f = nullptr;
  const DirEntry* d = nullptr;
  if (int32_t r = LoadedShape(c, &f, &d); r != kTmqCatOk) return r;
  const int64_t links = c->shapeWords[0] >> 16;
  const int64_t items = c->shapeWords[1] & 0xFFFF;
  if (index < 0 || index >= items) return kTmqCatBadItem;
  const int64_t base = ItemStart(d);
  uint8_t raw[shape_item::kDescriptionSize];
  // The address skips the header, the link table and the records, in the order LayInShapeItem
  // checked, and then index descriptions.
  const int64_t at = base + shape_item::kHeaderSize + links * shape_item::kLinkEntrySize +
                     items * shape_item::kRecordSize + int64_t{index} * shape_item::kDescriptionSize;
  // Descriptions, points and names each have a reader of their own, so reading all three for
  // consecutive items does not keep pushing one region out for another.
  if (!c->readers[0].Read(f, at, raw, sizeof(raw))) return kTmqCatBadItem;
  TmqCatalogItem desc{rd_u32(raw + shape_item::kDescFlags), rd_u32(raw + shape_item::kDescFirstPoint),
                      rd_u32(raw + shape_item::kDescNameOffset), rd_u32(raw + shape_item::kDescPointWord),
                      rd_u32(raw + shape_item::kDescNameBytes)};
  if (description) *description = desc;
  if (points && pointCapacity) {
    const bool wide = (c->shapeWords[0] & 0xFFFF) == shape_item::kWidePoints;
    // Wide points are not delivered: the count returned for them is 0. Otherwise the caller gets
    // as many as fit its capacity.
    const int32_t n = wide ? 0 : std::min<int32_t>(desc.pointWord & shape_item::kPointCountMask, *pointCapacity);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(n, 0)) * shape_item::kPointSize);
    // The first point is an index into the whole point area, counted in points, not a byte offset.
    const int64_t from = base + c->shapeWords[4] + int64_t{desc.firstPoint} * shape_item::kPointSize;
    if (n > 0 && !c->readers[1].Read(f, from, bytes.data(), bytes.size())) return kTmqCatBadItem;
    for (int32_t i = 0; i < n; ++i)
      points[i] = TmqMapPoint{rd_i32(bytes.data() + 8 * i), rd_i32(bytes.data() + 8 * i + 4)};
    *pointCapacity = std::max(n, 0);
  }
  if (name && nameCapacity > 1) {
    // The length is made even and leaves room for the terminator: 21 name bytes with a capacity of
    // 8 give the smaller of 20 and 14, so 7 characters and the closing zero.
    const uint32_t bytes = std::min<uint32_t>(desc.nameBytes & ~1u, 2u * static_cast<uint32_t>(nameCapacity - 1));
    std::vector<uint8_t> text(bytes);
    const int64_t from = base + c->shapeWords[5] + int64_t{desc.nameOffset};
    if (bytes > 0 && !c->readers[2].Read(f, from, text.data(), bytes)) {
      // The whole name buffer is cleared on a failed read, but the description and points may
      // already have been handed out.
      std::memset(name, 0, sizeof(char16_t) * static_cast<size_t>(nameCapacity));
      return kTmqCatBadItem;
    }
    for (uint32_t i = 0; i < bytes / 2; ++i) name[i] = static_cast<char16_t>(rd_u16(text.data() + 2 * i));
    name[bytes / 2] = 0;
  }
  return kTmqCatOk;
}

// Size of a data block of the open file, and the block when the buffer holds
// it; 0 when absent, of the wrong kind or larger than the capacity.
int32_t ReadBlock(Catalog* c, void* f, uint32_t type, int32_t requiredKind, int32_t capacity, void* buffer) {
  const DirEntry* d = FindItem(c, tmq_hc_CatalogItemCode(type));
  if (d == nullptr) return 0;
  uint32_t kind = 0, bytes = 0;
  if (!ReadItemHeader(f, d, &kind, &bytes)) return 0;
  // A negative required kind accepts any kind. The size limit keeps the result from turning
  // negative on return.
  if ((requiredKind >= 0 && kind != static_cast<uint32_t>(requiredKind)) || bytes > INT32_MAX) return 0;
  // Without a buffer this is a size query, so a caller can ask first and then come back with
  // enough room; the item header is not counted.
  if (buffer == nullptr) return static_cast<int32_t>(bytes);
  // A buffer that is too small gets nothing at all, not the first part of the block.
  if (capacity < static_cast<int64_t>(bytes)) return 0;
  if (!FileReadAt(f, ItemStart(d) + route_item_header::kSize, buffer, bytes)) return 0;
  return static_cast<int32_t>(bytes);
}

int32_t RequiredKind(uint32_t type) {
  switch (type) {
    // Each type must carry the kind that matches its use; types not listed here are not checked.
    case 64: return 7;
    case 128: return 8;
    case 1024: return 10;
    default: return -1;  // 512: any kind
  }
}

}  // namespace

int32_t tmq_hc_ReadCatalogRecord(int32_t index, TmqEngine*, TmqCatalogItem* description, char16_t* name,
                                 int32_t nameCapacity, TmqMapPoint* points, int32_t* pointCapacity) {
  Catalog* c = g_cat;
  if (c == nullptr) return kTmqCatMissing;
  Locked l(c);
  if (!l.ok()) return kTmqCatMissing;
  return ReadRecord(c, index, description, name, nameCapacity, points, pointCapacity);
}

int32_t tmq_hc_ReadCatalogName(int32_t index, char16_t* name, int32_t nameCapacity) {
  return tmq_hc_ReadCatalogRecord(index, nullptr, nullptr, name, nameCapacity, nullptr, nullptr);
}

int32_t tmq_hc_ReadCatalogItem(uint32_t type, int32_t capacity, void* buffer) {
  Catalog* c = g_cat;
  if (c == nullptr) return -1;
  Locked l(c);
  if (!l.ok()) return -1;
  // Without a loaded route the result is 0, as for an absent block, while -1 is kept for a missing
  // catalogue or a refused lock.
  Entry* e = c->currentSelector ? FindEntry(c, static_cast<int32_t>(c->currentSelector & kTmqSelEntryMask)) : nullptr;
  if (e == nullptr || e->file == nullptr) return 0;
  return ReadBlock(c, e->file, type, RequiredKind(type), capacity, buffer);
}

int32_t tmq_hc_ReadCatalogItem512(int32_t capacity, void* buffer) { return tmq_hc_ReadCatalogItem(512, capacity, buffer); }

int32_t tmq_hc_ReadCatalogBlock64(uint32_t selector, uint32_t type, int32_t capacity, void* buffer) {
  Catalog* c = g_cat;
  if (c == nullptr) return -1;
  if (type != 64 && type != 128 && type != 1024) return 0;
  Locked l(c);
  if (!l.ok()) return -1;
  Entry* e = nullptr;
  // Reads from the selector's own file, opening it if need be, while the current selector, the
  // mode and the shape buffer stay as they are.
  if (OpenEntryFile(c, selector, &e) != kTmqCatOk) return 0;
  return ReadBlock(c, e->file, type, RequiredKind(type), capacity, buffer);
}

int32_t tmq_hc_ReadCatalogBlock(uint32_t selector, int32_t capacity, void* buffer) {
  return tmq_hc_ReadCatalogBlock64(selector, 1024, capacity, buffer);
}

int tmq_hc_MarkSegmentState(int32_t segment) {
  if (g_ops.markSegment) g_ops.markSegment(segment, 1);
  return 0;
}

int32_t tmq_hc_CatalogItemCode(uint32_t type) {
  // Each type is a single bit, but the codes do not follow the bit order: 8 gives 6, 16 gives 4
  // and 32 gives 5. Keep this as a table; combined bits give -1.
  switch (type) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 6;
    case 16: return 4;
    case 32: return 5;
    case 64: return 7;
    case 128: return 8;
    case 256: return 127;
    case 512: return 9;
    case 1024: return 10;
    case 2048: return 11;
    case 4096: return 12;
    case 8192: return 13;
    case 0x80000000u: return 16;
    default: return -1;
  }
}

TmqShapeBufferHeader* tmq_hc_CatalogShapeBuffer() { return g_cat ? g_cat->shape : nullptr; }

int32_t tmq_hc_CatalogSegmentLinks(int32_t segment) {
  // Answers only in mode 1, which a successful load sets, and for segments that the stored route
  // has.
  if (g_cat == nullptr || g_cat->mode != 1 || segment < 0 ||
      segment >= static_cast<int32_t>(g_cat->segmentLinks.size()))
    return -1;
  return g_cat->segmentLinks[static_cast<size_t>(segment)];
}
