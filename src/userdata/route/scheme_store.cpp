// The route-scheme store.
#include "userdata/route/scheme_store.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/digest.h"
#include "dal/aux_db.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_header.h"
#include "userdata/route/scheme_import.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace scheme_file;

namespace {

constexpr const char* kKindName = "Quelvard@ZCloud RS";
constexpr uint32_t kVersionA = 1;
constexpr uint32_t kVersionB = 1;
constexpr uint32_t kOldVersionB = 0;

struct SchemeState {
  bool active = false;
  int16_t capacity = 0;
  bool usable = false;                  // the file was accepted or written: operations may use it
  std::vector<TmqSchemeEntry> schemes;  // index 0 the newest
  std::vector<uint32_t> deleted;
  uint8_t times[32] = {};  // the file's time texts (header bytes 64 .. 95)
};
SchemeState g_state;

std::string user_path(const char* name) {
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  char path[kUdPathCapacity];
  if (folder == nullptr || !tmq_ud_JoinPath(path, folder, n, name)) return std::string();
  return path;
}

bool read_user_file(const char* name, std::vector<uint8_t>* out, int* status) {
  const std::string path = user_path(name);
  uint8_t* buffer = nullptr;
  int32_t length = 0;
  int heap = 0;
  *status = path.empty() ? kUdOpenFailed : tmq_ud_ReadWholeFile(path.c_str(), &buffer, &length, &heap);
  if (*status == kUdEmptyFile) {
    out->clear();
    *status = kUdOk;
    return true;
  }
  if (*status != kUdOk) return false;
  out->assign(buffer, buffer + length);
  tmq_ud_FreeWholeFile(buffer, heap);
  return true;
}

}  // namespace

void tmq_ud_rs_FillDistrict(TmqSchemePoint* p) {
  if (p->district > 0) return;
  int32_t code = 0;
  if (tmq_dal_get_district_at_point(p->x, p->y, &code) == 0 && code > 0) p->district = code;
}

namespace {

void fill_district(TmqSchemePoint* p) { tmq_ud_rs_FillDistrict(p); }

int32_t point_total(const std::vector<TmqSchemeEntry>& schemes) {
  int32_t n = 0;
  for (const TmqSchemeEntry& e : schemes) n += tmq_ud_rs_PointCount(e.record);
  return n;
}

// The schemes' points as the point area holds them, with the first-point
// indices renumbered in scheme order.
std::vector<uint8_t> encode_areas(std::vector<TmqSchemeEntry>& schemes, size_t schemeRoom,
                                  std::vector<uint8_t>* points) {
  std::vector<uint8_t> area(schemeRoom * kSchemeRecordSize, 0);
  points->clear();
  int32_t next = 0;
  for (size_t i = 0; i < schemes.size(); ++i) {
    TmqSchemeEntry& e = schemes[i];
    e.record.count1 = static_cast<uint16_t>(e.list1.size());
    e.record.count2 = static_cast<uint16_t>(e.list2.size());
    const int32_t n = tmq_ud_rs_PointCount(e.record);
    e.record.firstPoint = n > 0 ? next : -1;
    next += n;
    for (auto* list : {&e.list1, &e.list2})
      for (TmqSchemePoint& p : *list) {
        uint8_t b[kSchemePointSize];
        tmq_ud_rs_EncodePoint(&p, b);
        points->insert(points->end(), b, b + sizeof b);
      }
    if (i < schemeRoom) tmq_ud_rs_EncodeRecord(&e.record, area.data() + i * kSchemeRecordSize);
  }
  return area;
}

// The whole file in the current layout.
std::vector<uint8_t> encode_file(SchemeState& s) {
  const size_t cap = static_cast<size_t>(s.capacity);
  std::vector<uint8_t> points;
  const std::vector<uint8_t> schemes = encode_areas(s.schemes, cap, &points);
  std::vector<uint8_t> f(kSchemeHeaderLength, 0);
  std::vector<uint8_t> deleted(cap * 4, 0);
  for (size_t i = 0; i < s.deleted.size() && i < cap; ++i) wr_u32(deleted.data() + 4 * i, s.deleted[i]);
  uint8_t* h = f.data();
  std::memcpy(h + kUdHeaderCreated, s.times, sizeof s.times);
  wr_i16(h + kDeletedCount, static_cast<int16_t>(s.deleted.size()));
  wr_i16(h + kDeletedRoom, s.capacity);
  wr_u32(h + kDeletedOffset, kSchemeHeaderLength);
  wr_u32(h + kDeletedSize, static_cast<uint32_t>(cap * 4));
  if (!s.deleted.empty()) tmq_util_Md5(deleted.data(), static_cast<int32_t>(s.deleted.size() * 4), h + kDeletedDigest);
  const uint32_t schemeOffset = static_cast<uint32_t>(kSchemeHeaderLength + cap * 4);
  wr_i16(h + kSchemeCount, static_cast<int16_t>(s.schemes.size()));
  wr_i16(h + kSchemeCapacity, s.capacity);
  wr_u32(h + kSchemeOffset, schemeOffset);
  wr_u32(h + kSchemeSize, static_cast<uint32_t>(cap * kSchemeRecordSize));
  wr_u32(h + kPointOffset, static_cast<uint32_t>(schemeOffset + cap * kSchemeRecordSize));
  wr_u32(h + kPointCount, static_cast<uint32_t>(points.size() / kSchemePointSize));
  f.insert(f.end(), deleted.begin(), deleted.end());
  f.insert(f.end(), schemes.begin(), schemes.end());
  f.insert(f.end(), points.begin(), points.end());
  return f;
}

// Writes the whole file; the old one is replaced only by a complete new one.
int write_file(SchemeState& s) {
  std::vector<uint8_t> f = encode_file(s);
  TmqUdFile* file = tmq_ud_Open(kSchemeFileName, "wb+");
  if (file == nullptr) return kUdSeekFailed;
  if (tmq_ud_Write(f.data(), f.size(), 1, file) != 1) {
    tmq_ud_Abandon(file);
    return kUdWriteFailed;
  }
  const int r = tmq_ud_WriteHeaderStamped(file, f.data(), kKindName, kSchemeHeaderLength, kVersionA, kVersionB);
  if (r != kUdOk) return kUdWriteFailed;
  std::memcpy(s.times, f.data() + kUdHeaderCreated, sizeof s.times);
  s.usable = true;
  return kUdOk;
}

enum class Parsed { kOk, kNotOfKind, kDamaged };

// Reads the schemes and points of a file or image. `room` caps the schemes
// and the deletion list (-1: no cap, an image).
Parsed parse(const uint8_t* bytes, size_t size, int32_t room, std::vector<TmqSchemeEntry>* schemes,
             std::vector<uint32_t>* deleted, uint32_t* versionB, bool* layoutDiffers) {
  const ByteSpan f(bytes, size);
  if (!f.has(0, kSchemeHeaderLength)) return Parsed::kNotOfKind;
  uint32_t b = 0;
  if (tmq_ud_CheckHeader(bytes, kKindName, kSchemeHeaderLength, kVersionA, kVersionB))
    b = kVersionB;
  else if (tmq_ud_CheckHeader(bytes, kKindName, kSchemeHeaderLength, kVersionA, kOldVersionB))
    b = kOldVersionB;
  else
    return Parsed::kNotOfKind;
  if (versionB) *versionB = b;
  const int16_t storedCapacity = f.i16(kSchemeCapacity);
  if (layoutDiffers) *layoutDiffers = b != kVersionB || storedCapacity != room || f.i16(kDeletedRoom) == 0;

  // Deletion list: taken only when its digest holds.
  if (deleted) {
    deleted->clear();
    const int32_t stored = f.i16(kDeletedCount);
    const uint32_t at = f.u32(kDeletedOffset);
    if (stored > 0 && f.has(at, int64_t{stored} * 4) &&
        tmq_util_Md5Check(bytes + at, stored * 4, bytes + kDeletedDigest)) {
      const int32_t n = room >= 0 && stored > room ? room : stored;
      for (int32_t i = 0; i < n; ++i) deleted->push_back(rd_u32(bytes + at + 4 * i));
    }
  }

  int32_t count = f.i16(kSchemeCount);
  if (count < 0) count = 0;
  if (room >= 0 && count > room) count = room;
  const uint32_t schemeAt = f.u32(kSchemeOffset);
  const uint32_t pointAt = f.u32(kPointOffset);
  const uint32_t storedPoints = f.u32(kPointCount);
  if (!f.has(schemeAt, int64_t{count} * static_cast<int64_t>(kSchemeRecordSize))) return Parsed::kDamaged;
  schemes->clear();
  int64_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    TmqSchemeEntry e;
    if (!tmq_ud_rs_DecodeRecord(bytes + schemeAt + size_t(i) * kSchemeRecordSize, &e.record)) return Parsed::kDamaged;
    const int32_t n = tmq_ud_rs_PointCount(e.record);
    // First-point indices run without gaps in scheme order.
    if (n == 0 ? e.record.firstPoint != -1 : e.record.firstPoint != next) return Parsed::kDamaged;
    if (next + n > int64_t{storedPoints} ||
        !f.has(int64_t{pointAt} + next * static_cast<int64_t>(kSchemePointSize), int64_t{n} * kSchemePointSize))
      return Parsed::kDamaged;
    for (int32_t k = 0; k < n; ++k) {
      TmqSchemePoint p;
      if (!tmq_ud_rs_DecodePoint(bytes + pointAt + size_t(next + k) * kSchemePointSize, &p)) return Parsed::kDamaged;
      (k < e.record.count1 ? e.list1 : e.list2).push_back(p);
    }
    next += n;
    if (b == kOldVersionB)
      e.record.flags = (e.record.flags & ~kSchemeKindMask) | tmq_ud_rs_ConvertOldKind(e.record.flags & kSchemeKindMask);
    schemes->push_back(std::move(e));
  }
  return Parsed::kOk;
}

// Imports the older route-parameter file; false when there is none to import.
bool import_old(SchemeState& s) {
  std::vector<uint8_t> old;
  int status = 0;
  if (!read_user_file(kSchemeOldFileName, &old, &status)) return false;
  std::vector<TmqSchemeEntry> converted;
  if (!tmq_ud_rs_ConvertOldFile(old.data(), old.size(), s.capacity, &converted)) return false;
  for (TmqSchemeEntry& e : converted) {
    fill_district(&e.record.start);
    fill_district(&e.record.destination);
  }
  s.schemes = std::move(converted);
  return true;
}

void reset(SchemeState& s) {
  s.usable = false;
  s.schemes.clear();
  s.deleted.clear();
  std::memset(s.times, 0, sizeof s.times);
}

// Copies a caller's content into a stored scheme.
void take_content(const TmqRouteScheme& in, TmqSchemeEntry* e) {
  TmqSchemeRecord& r = e->record;
  r.flags = (r.flags & ~kSchemeKindMask) | (in.flags & kSchemeKindMask);
  std::memcpy(r.name, in.name, sizeof r.name);
  r.name[kSchemeNameChars - 1] = 0;
  r.start = in.start;
  r.destination = in.destination;
  fill_district(&r.start);
  fill_district(&r.destination);
  r.value1 = in.value1;
  r.value2 = in.value2;
  e->list1.assign(in.list1 ? in.list1 : nullptr, in.list1 ? in.list1 + in.count1 : nullptr);
  e->list2.assign(in.list2 ? in.list2 : nullptr, in.list2 ? in.list2 + in.count2 : nullptr);
  for (auto* list : {&e->list1, &e->list2})
    for (TmqSchemePoint& p : *list) fill_district(&p);
}

bool same_point(const TmqSchemePoint& a, const TmqSchemePoint& b) {
  return a.x == b.x && a.y == b.y && std::memcmp(a.name, b.name, sizeof a.name) == 0;
}

bool same_content(const TmqSchemeEntry& e, const TmqRouteScheme& in) {
  const TmqSchemeRecord& r = e.record;
  const size_t n1 = in.list1 ? in.count1 : 0, n2 = in.list2 ? in.count2 : 0;
  if (e.list1.size() != n1 || e.list2.size() != n2) return false;
  for (size_t i = 0; i < n1; ++i)
    if (!same_point(e.list1[i], in.list1[i])) return false;
  for (size_t i = 0; i < n2; ++i)
    if (!same_point(e.list2[i], in.list2[i])) return false;
  return (r.flags & kSchemeKindMask) == (in.flags & kSchemeKindMask) &&
         std::memcmp(r.name, in.name, sizeof r.name) == 0 && same_point(r.start, in.start) &&
         same_point(r.destination, in.destination) && r.value1 == in.value1 && r.value2 == in.value2;
}

void add_deleted(SchemeState& s, uint32_t id) {
  if (id != 0 && s.deleted.size() < static_cast<size_t>(s.capacity)) s.deleted.push_back(id);
}

// Writes the change; on failure the store goes back to what the file holds.
int commit(SchemeState& s, SchemeState& before) {
  const int r = write_file(s);
  if (r != kUdOk) s = before;
  return r;
}

int32_t image_size(const SchemeState& s) {
  return static_cast<int32_t>(kSchemeHeaderLength + s.schemes.size() * kSchemeRecordSize +
                              static_cast<size_t>(point_total(s.schemes)) * kSchemePointSize);
}

}  // namespace

void tmq_ud_rs_Setup(int16_t capacity) {
  reset(g_state);
  g_state.capacity = capacity > 0 ? capacity : 0;
  g_state.active = capacity > 0;
}

bool tmq_ud_rs_Active() { return g_state.active; }

void tmq_ud_rs_Release() {
  reset(g_state);
  g_state.active = false;
  g_state.capacity = 0;
}

int32_t tmq_ud_rs_Load() {
  SchemeState& s = g_state;
  reset(s);
  if (!s.active) return kUdOk;
  std::vector<uint8_t> bytes;
  int status = 0;
  if (!read_user_file(kSchemeFileName, &bytes, &status)) {
    if (status != kUdOpenFailed) return status;
    // No file of its own: the older file's schemes, or an empty store. A
    // unit's first start comes before its user folder exists: the store is
    // used all the same, and its first change writes the file.
    import_old(s);
    const int32_t written = write_file(s);
    s.usable = true;
    return written;
  }
  uint32_t versionB = 0;
  bool layoutDiffers = false;
  std::vector<TmqSchemeEntry> schemes;
  std::vector<uint32_t> deleted;
  switch (parse(bytes.data(), bytes.size(), s.capacity, &schemes, &deleted, &versionB, &layoutDiffers)) {
    case Parsed::kNotOfKind:
      // Left as it is (operations answer that the file cannot be used),
      // unless the older file can be imported: the file is then kept aside.
      if (!bytes.empty() && import_old(s)) {
        tmq_ud_SetAsideInUserFolder(kSchemeFileName);
        return write_file(s);
      }
      if (bytes.empty()) return write_file(s);
      return kUdOpenFailed;
    case Parsed::kDamaged:
      // Records that fail their checks: kept aside, an empty store written.
      tmq_ud_SetAsideInUserFolder(kSchemeFileName);
      return write_file(s);
    case Parsed::kOk:
      break;
  }
  s.schemes = std::move(schemes);
  s.deleted = std::move(deleted);
  std::memcpy(s.times, bytes.data() + kUdHeaderCreated, sizeof s.times);
  s.usable = true;
  return layoutDiffers ? write_file(s) : kUdOk;
}

int32_t tmq_ud_rs_GetCount() { return g_state.usable ? static_cast<int32_t>(g_state.schemes.size()) : 0; }

int32_t tmq_ud_rs_DeletedCount() { return static_cast<int32_t>(g_state.deleted.size()); }

int32_t tmq_ud_rs_FindByName(const char16_t* name) {
  if (name == nullptr || !g_state.usable) return -1;
  for (size_t i = 0; i < g_state.schemes.size(); ++i) {
    const char16_t* n = g_state.schemes[i].record.name;
    int k = 0;
    while (k < kSchemeNameChars && n[k] == name[k] && n[k] != 0) ++k;
    if (k == kSchemeNameChars || n[k] == name[k]) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t tmq_ud_rs_Add(const TmqRouteScheme* in) {
  SchemeState& s = g_state;
  if (!s.active) return kUdNotSetUp;
  if (in == nullptr) return kUdBadArgument;
  if (!s.usable) return kUdOpenFailed;
  SchemeState before = s;
  if (s.schemes.size() >= static_cast<size_t>(s.capacity)) {
    // Full: the oldest scheme goes.
    add_deleted(s, s.schemes.back().record.cloudId);
    s.schemes.pop_back();
  }
  TmqSchemeEntry e;
  take_content(*in, &e);
  s.schemes.insert(s.schemes.begin(), std::move(e));
  return commit(s, before);
}

int32_t tmq_ud_rs_Get(int32_t index, TmqRouteScheme* out) {
  SchemeState& s = g_state;
  if (out == nullptr || index < 0) return kUdBadArgument;
  if (!s.active) return kUdNotSetUp;
  if (!s.usable) return kUdOpenFailed;
  if (static_cast<size_t>(index) >= s.schemes.size()) return kUdBadArgument;
  const TmqSchemeEntry& e = s.schemes[static_cast<size_t>(index)];
  const TmqSchemeRecord& r = e.record;
  out->flags = r.flags;
  std::memcpy(out->name, r.name, sizeof out->name);
  out->start = r.start;
  out->destination = r.destination;
  out->value1 = r.value1;
  out->value2 = r.value2;
  out->cloudId = r.cloudId;
  auto copy = [](const std::vector<TmqSchemePoint>& from, TmqSchemePoint* to, uint16_t* room) {
    const size_t n = to == nullptr ? 0 : (from.size() < *room ? from.size() : *room);
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
    *room = static_cast<uint16_t>(n);
  };
  copy(e.list1, out->list1, &out->count1);
  copy(e.list2, out->list2, &out->count2);
  return kUdOk;
}

int32_t tmq_ud_rs_Update(int32_t index, const TmqRouteScheme* in) {
  SchemeState& s = g_state;
  if (in == nullptr || index < 0) return kUdBadArgument;
  if (!s.active) return kUdNotSetUp;
  if (!s.usable) return kUdOpenFailed;
  if (static_cast<size_t>(index) >= s.schemes.size()) return kUdBadArgument;
  TmqSchemeEntry& e = s.schemes[static_cast<size_t>(index)];
  if (same_content(e, *in)) return kUdOk;
  SchemeState before = s;
  take_content(*in, &e);
  if (e.record.cloudId != 0) e.record.flags |= kSchemeChanged;
  tmq_ud_TimeText(e.record.stamp);
  return commit(s, before);
}

int32_t tmq_ud_rs_Delete(int32_t index) {
  SchemeState& s = g_state;
  if (!s.active) return kUdNotSetUp;
  if (!s.usable) return kUdOpenFailed;
  if (index < -1 || index >= static_cast<int32_t>(s.schemes.size())) return kUdOk;
  SchemeState before = s;
  if (index == -1) {
    for (const TmqSchemeEntry& e : s.schemes) add_deleted(s, e.record.cloudId);
    s.schemes.clear();
  } else {
    add_deleted(s, s.schemes[static_cast<size_t>(index)].record.cloudId);
    s.schemes.erase(s.schemes.begin() + index);
  }
  return commit(s, before);
}

int32_t tmq_ud_rs_Clear() {
  SchemeState& s = g_state;
  if (!s.active) return kUdNotSetUp;
  // A file the store could not use is kept aside before the empty one replaces it.
  if (!s.usable) tmq_ud_SetAsideInUserFolder(kSchemeFileName);
  SchemeState before = s;
  s.schemes.clear();
  s.deleted.clear();
  return commit(s, before);
}

int32_t tmq_ud_rs_Reload() {
  tmq_ud_rs_Load();
  return kUdOk;
}

int32_t tmq_ud_rs_RestoreBackup() {
  if (!g_state.active) return kUdNotSetUp;
  const int r = tmq_ud_BackupOrRestore(kSchemeFileName, kUdBackupRouteSchemes, 0);
  if (r == kUdOk) tmq_ud_rs_Load();
  return r;
}

int32_t tmq_ud_rs_GetExportSize() { return image_size(g_state); }

int32_t tmq_ud_rs_Export(uint8_t* buffer, int32_t size, uint32_t* crcOut) {
  SchemeState& s = g_state;
  if (!s.active) return kUdNotSetUp;
  const bool exporting = buffer != nullptr && size >= image_size(s);
  if (!exporting && crcOut == nullptr) return kUdBadArgument;
  if (!s.usable) return kUdOpenFailed;
  if (exporting) {
    SchemeState before = s;
    bool given = false;
    for (TmqSchemeEntry& e : s.schemes) {
      if (e.record.cloudId == 0) {
        uint8_t bytes[kSchemeRecordSize];
        tmq_ud_rs_EncodeRecord(&e.record, bytes);
        e.record.cloudId =
            tmq_hc_MakeRecordId2(reinterpret_cast<const char*>(e.record.stamp), bytes, scheme_field::kCrcCovered);
        given = true;
      }
      e.record.flags &= ~kSchemeChanged;
    }
    if (given || !s.deleted.empty()) {
      tmq_ud_BackupOrRestore(kSchemeFileName, kUdBackupRouteSchemes, 1);
      s.deleted.clear();
      if (const int r = commit(s, before); r != kUdOk) return r;
    }
  }
  // The image: the file's layout without gaps and without the deletion list.
  std::vector<uint8_t> points;
  const std::vector<uint8_t> schemes = encode_areas(s.schemes, s.schemes.size(), &points);
  std::vector<uint8_t> image(kSchemeHeaderLength, 0);
  uint8_t* h = image.data();
  std::memcpy(h + kUdHeaderCreated, s.times, sizeof s.times);
  wr_i16(h + kSchemeCount, static_cast<int16_t>(s.schemes.size()));
  wr_i16(h + kSchemeCapacity, static_cast<int16_t>(s.schemes.size()));
  wr_u32(h + kSchemeOffset, kSchemeHeaderLength);
  wr_u32(h + kSchemeSize, static_cast<uint32_t>(schemes.size()));
  wr_u32(h + kPointOffset, static_cast<uint32_t>(kSchemeHeaderLength + schemes.size()));
  wr_u32(h + kPointCount, static_cast<uint32_t>(points.size() / kSchemePointSize));
  tmq_ud_BuildHeader(h, kKindName, kSchemeHeaderLength, kVersionA, kVersionB);
  image.insert(image.end(), schemes.begin(), schemes.end());
  image.insert(image.end(), points.begin(), points.end());
  if (exporting) std::memcpy(buffer, image.data(), image.size());
  if (crcOut) *crcOut = static_cast<uint32_t>(crc32(0, image.data(), static_cast<uInt>(image.size())));
  return kUdOk;
}

int32_t tmq_ud_rs_Merge(const uint8_t* image, int32_t length) {
  SchemeState& s = g_state;
  if (image == nullptr || length < static_cast<int32_t>(kSchemeHeaderLength)) return kUdBadArgument;
  if (!s.active) return kUdNotSetUp;
  if (!s.usable) return kUdOpenFailed;
  std::vector<TmqSchemeEntry> incoming;
  if (const int32_t r = tmq_ud_rs_ReadSchemes(image, static_cast<size_t>(length), -1, &incoming, nullptr); r != kUdOk)
    return r;
  SchemeState before = s;
  bool changed = false;
  // Local schemes the image no longer lists were deleted elsewhere.
  for (size_t i = s.schemes.size(); i-- > 0;) {
    const uint32_t id = s.schemes[i].record.cloudId;
    if (id == 0) continue;
    bool listed = false;
    for (const TmqSchemeEntry& e : incoming) listed = listed || e.record.cloudId == id;
    if (!listed) {
      s.schemes.erase(s.schemes.begin() + static_cast<ptrdiff_t>(i));
      changed = true;
    }
  }
  for (TmqSchemeEntry& e : incoming) {
    e.record.flags &= ~kSchemeChanged;
    TmqSchemeEntry* match = nullptr;
    for (TmqSchemeEntry& local : s.schemes)
      if (e.record.cloudId != 0 && local.record.cloudId == e.record.cloudId) match = &local;
    if (match != nullptr) {
      if (std::memcmp(match->record.stamp, e.record.stamp, sizeof e.record.stamp) < 0) {
        *match = e;
        changed = true;
      }
      continue;
    }
    bool deletedHere = false;
    for (uint32_t id : s.deleted) deletedHere = deletedHere || (id != 0 && id == e.record.cloudId);
    if (!deletedHere && s.schemes.size() < static_cast<size_t>(s.capacity)) {
      s.schemes.push_back(e);
      changed = true;
    }
  }
  return changed ? commit(s, before) : kUdOk;
}

int32_t tmq_ud_rs_ReadSchemes(const uint8_t* bytes, size_t size, int32_t room, std::vector<TmqSchemeEntry>* schemes,
                              std::vector<uint32_t>* deleted) {
  if (schemes == nullptr) return kUdBadArgument;
  switch (parse(bytes, size, room, schemes, deleted, nullptr, nullptr)) {
    case Parsed::kNotOfKind:
      return kUdNotOfKind;
    case Parsed::kDamaged:
      return kUdCheckFailed;
    case Parsed::kOk:
      break;
  }
  return kUdOk;
}
