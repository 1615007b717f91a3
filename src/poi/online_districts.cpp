// The online district table: fetched once from the online service when the
// data set has no district data, kept in the module, saved to
// "OnlineDisTable.qvd" beside the data and loaded from it at the next start
// when it belongs to the same map data. District searches fall back to it.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "core/core_block.h"
#include "core/context.h"
#include "dal/data_path.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/online_module.h"
#include "util/md5.h"
#include "util/pinyin.h"
#include "util/strings.h"
#include "userdata/userdata.h"

namespace {

// Keeps districts in parallel arrays, where one index gives a district's entry, point and second
// text, beside two key lists sorted by code and by parent. A search first asks for the table;
// while that is empty, a request goes out and the search ends without results. The reply callback
// fills the arrays, saves them and tells the host, after which a search can succeed. A saved file
// is checked, read into the same arrays and indexed again. The arrays must be allocated before a
// reply or file is taken in.
TmqOnlineDistrictTable g_table;
// Held while a request is sent and while its reply is stored, so the two cannot change count and
// pending together.
std::mutex g_table_lock;

// The body's parts.
constexpr int64_t kEntriesAt = 0, kPointsAt = 290400, kSecondsAt = 316800, kCodesAt = 448800, kParentsAt = 475200;
// The parts have room for 3300 districts: 88 bytes for an entry, 8 for a point, 40 for a second
// text, 8 for a key pair. Points thus end at 290400 + 26400 = 316800, where the second texts
// start.
constexpr int kSecondBytes = 40;
// An entry's fields.
constexpr int kEntryCode = 0, kEntryLevel = 4, kEntryKind = 6, kEntryParent = 8, kEntryName = 12, kEntryNameField = 68,
              kEntryRef = 80, kEntryNameBytes = 84, kEntrySecondBytes = 86;
// In bytes, so 31 and 19 characters; the second text keeps a closing zero in its slot of 20.
constexpr int kNameMax = 62, kSecondMax = 38;
// The file's header.
constexpr uint32_t kHeaderBytes = 272;
constexpr int kHVersion = 100, kHVersionBytes = 128, kHCount = 228, kHGroups = 232, kHMark = 244, kHBodyAt = 248,
              kHBodySize = 252, kHDigest = 256;
constexpr uint32_t kHeaderMark = 0x00010001u;
// The reply: its head and records.
constexpr int kRGroup1 = 0, kRGroup2 = 2, kRGroup3 = 4, kRReady = 6, kRGroup3At = 8, kRGroup2At = 12, kRGroup1At = 16;
constexpr int kRHead = 20, kRecord = 32;
constexpr int kRecCode = 0, kRecParent = 4, kRecX = 8, kRecY = 12, kRecBits = 16, kRecNameAt = 20, kRecSecondAt = 24;

constexpr int kStatusOpen = 201, kStatusRead = 202, kStatusBad = 203, kStatusVersion = 204, kStatusWrite = 34;

const char* kind_name() { return tmq_ud_KindInfo(kUdKindOnlineDisTable).name; }

// Equal keys are ordered by index, since qsort promises no order for them; districts of one parent
// so stay in table order. Keys are compared, not subtracted, as a difference could overflow.
int cmp_pair(const void* a, const void* b) {
  const auto* x = static_cast<const TmqPoiListKey*>(a);
  const auto* y = static_cast<const TmqPoiListKey*>(b);
  if (x->key != y->key) return x->key < y->key ? -1 : 1;
  return x->index < y->index ? -1 : (x->index > y->index ? 1 : 0);
}

// Rebuilds what depends on the entries' positions: both key lists and the second pointers, which
// lead into the table's own seconds array. It must run after a fill, because the lookup by parent
// needs sorted keys.
void reindex(TmqOnlineDistrictTable* t) {
  for (int32_t i = 0; i < t->count; ++i) {
    t->codes[i] = TmqPoiListKey{static_cast<int16_t>(i), 0, t->entries[i].code};
    t->parents[i] = TmqPoiListKey{static_cast<int16_t>(i), 0, t->entries[i].parent};
    t->entries[i].second = t->entries[i].second_bytes > 0 ? t->seconds[i] : nullptr;
  }
  std::qsort(t->codes, static_cast<size_t>(t->count), sizeof(TmqPoiListKey), cmp_pair);
  std::qsort(t->parents, static_cast<size_t>(t->count), sizeof(TmqPoiListKey), cmp_pair);
}

// Appends a district record of the reply; false when it is not readable.
bool add_record(TmqOnlineDistrictTable* t, ByteSpan data, int64_t at) {
  // Records past the limit count as success, so a long reply is shortened and not refused.
  if (t->count >= kTmqOnlineDistrictMax) return true;  // the first 3300 are kept
  if (!data.has(at, kRecord)) return false;
  // One word holds level, kind and both text lengths: 0x08006012 gives level 2, kind 1, a name of
  // 6 bytes and a second text of 8.
  const uint32_t bits = data.u32(at + kRecBits);
  TmqOnlineDistrict& e = t->entries[t->count];
  e = TmqOnlineDistrict{};
  e.code = data.i32(at + kRecCode);
  e.parent = data.i32(at + kRecParent);
  e.level = static_cast<int16_t>(bits & 0xFu);
  e.kind = static_cast<int16_t>((bits >> 4) & 0xFFu);
  int32_t name_bytes = static_cast<int32_t>((bits >> 12) & 0xFFFu);
  int32_t second_bytes = static_cast<int32_t>(bits >> 24);
  if (name_bytes >= 64) name_bytes = kNameMax;
  const ByteSpan name = data.sub(data.i32(at + kRecNameAt), name_bytes & ~1);
  // A name that is announced but yields no bytes fails the record, as does a length of 1, which
  // rounds down to 0.
  if (name_bytes > 0 && name.size == 0) return false;
  for (size_t k = 0; k < name.size / 2; ++k) e.name[k] = static_cast<char16_t>(name.u16(static_cast<int64_t>(2 * k)));
  e.name_bytes = static_cast<int16_t>(name.size);
  // The slot may hold text from an earlier fill, and the copy below writes no closing zero.
  std::memset(t->seconds[t->count], 0, sizeof t->seconds[0]);
  const int32_t second_at = data.i32(at + kRecSecondAt);
  if (second_bytes != 0 && second_at != 0) {
    if (second_bytes >= 40) second_bytes = kSecondMax;
    const ByteSpan second = data.sub(second_at, second_bytes & ~1);
    if (second.size == 0) return false;
    for (size_t k = 0; k < second.size / 2; ++k)
      t->seconds[t->count][k] = static_cast<char16_t>(second.u16(static_cast<int64_t>(2 * k)));
    e.second_bytes = static_cast<int16_t>(second.size);
  }
  t->points[t->count] = TmqMapPoint{data.i32(at + kRecX), data.i32(at + kRecY)};
  ++t->count;
  return true;
}

// Appends a body of fixed size whatever the count. Slots past the count stay zero, so the same
// table gives the same bytes and the same digest.
void write_body(const TmqOnlineDistrictTable* t, std::vector<uint8_t>* out) {
  const size_t base = out->size();
  out->resize(base + kTmqOnlineDistrictBody, 0);
  uint8_t* body = out->data() + base;
  for (int32_t i = 0; i < t->count; ++i) {
    const TmqOnlineDistrict& e = t->entries[i];
    uint8_t* p = body + kEntriesAt + static_cast<int64_t>(i) * kTmqOnlineDistrictEntry;
    wr_u32(p + kEntryCode, static_cast<uint32_t>(e.code));
    wr_u16(p + kEntryLevel, static_cast<uint16_t>(e.level));
    wr_u16(p + kEntryKind, static_cast<uint16_t>(e.kind));
    wr_u32(p + kEntryParent, static_cast<uint32_t>(e.parent));
    for (int k = 0; k < e.name_bytes / 2; ++k) wr_u16(p + kEntryName + 2 * k, e.name[k]);
    wr_u32(p + kEntryRef, 0);
    wr_u16(p + kEntryNameBytes, static_cast<uint16_t>(e.name_bytes));
    wr_u16(p + kEntrySecondBytes, static_cast<uint16_t>(e.second_bytes));
    wr_u32(body + kPointsAt + 8 * i, static_cast<uint32_t>(t->points[i].x));
    wr_u32(body + kPointsAt + 8 * i + 4, static_cast<uint32_t>(t->points[i].y));
    for (int k = 0; k < e.second_bytes / 2; ++k) wr_u16(body + kSecondsAt + kSecondBytes * i + 2 * k, t->seconds[i][k]);
    wr_u32(body + kCodesAt + 8 * i, static_cast<uint32_t>(t->codes[i].index));
    wr_u32(body + kCodesAt + 8 * i + 4, static_cast<uint32_t>(t->codes[i].key));
    wr_u32(body + kParentsAt + 8 * i, static_cast<uint32_t>(t->parents[i].index));
    wr_u32(body + kParentsAt + 8 * i + 4, static_cast<uint32_t>(t->parents[i].key));
  }
}

}  // namespace

TmqOnlineDistrictTable* tmq_poi_OnlineDistricts() { return &g_table; }

const char* tmq_poi_DataRootFolder() {
  const TmqContext* c = tmq_hc_GetContext();
  return c != nullptr && c->core != nullptr && c->core->engine != nullptr ? c->core->engine->dataRoot : nullptr;
}

const char* tmq_poi_MapVersionText() {
  const char* text = nullptr;
  return tmq_dal_get_map_header(&text) == 0 && text != nullptr ? text : "";
}

// Gives all five arrays or none: one failed allocation releases the others, which is why later
// code tests entries alone.
bool tmq_poi_AllocOnlineDistricts(TmqOnlineDistrictTable* t) {
  tmq_poi_FreeOnlineDistricts(t);
  t->entries = new (std::nothrow) TmqOnlineDistrict[kTmqOnlineDistrictMax];
  t->points = new (std::nothrow) TmqMapPoint[kTmqOnlineDistrictMax];
  t->seconds = new (std::nothrow) char16_t[kTmqOnlineDistrictMax][20];
  t->codes = new (std::nothrow) TmqPoiListKey[kTmqOnlineDistrictMax];
  t->parents = new (std::nothrow) TmqPoiListKey[kTmqOnlineDistrictMax];
  if (t->entries == nullptr || t->points == nullptr || t->seconds == nullptr || t->codes == nullptr ||
      t->parents == nullptr) {
    tmq_poi_FreeOnlineDistricts(t);
    return false;
  }
  t->count = 0;
  t->groups[0] = t->groups[1] = t->groups[2] = 0;
  return true;
}

// Resets the table, pending included, but keeps used, without which no request is sent. A partly
// allocated table can be passed, since delete[] accepts null.
void tmq_poi_FreeOnlineDistricts(TmqOnlineDistrictTable* t) {
  delete[] t->entries;
  delete[] t->points;
  delete[] t->seconds;
  delete[] t->codes;
  delete[] t->parents;
  const bool used = t->used;
  *t = TmqOnlineDistrictTable{};
  t->used = used;
}

// Replaces the table with the reply's three groups, stored one after another; searches rely on
// group 1 being in front and group 3 at the end. Offsets count from the reply's start: with a
// group at 20, its third record is read at 20 + 2 * 32 = 84. One unreadable record empties the
// table.
bool tmq_poi_ReadOnlineDistrictReply(TmqOnlineDistrictTable* t, ByteSpan data) {
  if (t->entries == nullptr || !data.has(0, kRHead) || data.u16(kRReady) == 0) return false;
  t->count = 0;
  const int32_t groups[3] = {data.u16(kRGroup1), data.u16(kRGroup2), data.u16(kRGroup3)};
  const int64_t starts[3] = {data.i32(kRGroup1At), data.i32(kRGroup2At), data.i32(kRGroup3At)};
  for (int g = 0; g < 3; ++g) {
    const int32_t before = t->count;
    for (int32_t i = 0; i < groups[g]; ++i)
      if (!add_record(t, data, starts[g] + static_cast<int64_t>(i) * kRecord)) {
        t->count = 0;
        t->groups[0] = t->groups[1] = t->groups[2] = 0;
        return false;
      }
    // Counts the records kept, not those announced, so the groups still add up to count when the
    // limit cuts some off.
    t->groups[g] = t->count - before;
  }
  reindex(t);
  return true;
}

// Returns 0 only when districts are held. Otherwise it sends a request, unless one is pending, and
// returns kTmqPoiModUnchanged until the reply has been stored.
int tmq_poi_RequestOnlineDistricts() {
  TmqOnlineDistrictTable* t = &g_table;
  const TmqPoiOnlineService* service = tmq_poi_GetOnlineService();
  if (t->count > 0) return 0;
  if (t->pending) return kTmqPoiModUnchanged;
  if (service == nullptr || service->submitDistricts == nullptr || !t->used) return kTmqPoiModNoState;
  if (t->entries == nullptr) return kTmqPoiModNoMemory;
  // Held across the submit, so the service must not deliver the reply on this thread before the
  // call returns: the callback takes the same lock, and a std::mutex cannot be taken twice by one
  // thread.
  std::lock_guard<std::mutex> held(g_table_lock);
  t->count = 0;
  t->groups[0] = t->groups[1] = t->groups[2] = 0;
  t->pending = true;
  uint8_t record[online_district_request::kSize] = {};
  wr_u32(record + online_district_request::kType, kTmqOnlineDistrictType);
  wr_u32(record + online_district_request::kService, kTmqOnlineDistrictService);
  wr_u32(record + online_district_request::kWord4, 2);
  wr_u32(record + online_district_request::kWord7, 1);
  const int32_t refused =
      service->submitDistricts(service->self, record, online_district_request::kSize, tmq_poi_OnOnlineDistricts);
  if (refused != 0) {
    // Lets a later search ask again after a refusal.
    t->pending = false;
    return refused;
  }
  return kTmqPoiModUnchanged;
}

// Takes in a reply only when type, status and error fit and its data can be read; otherwise count
// stays -1 and the host is not told.
int32_t tmq_poi_OnOnlineDistricts(int32_t status, const TmqPoiOnlineReply* reply) {
  TmqOnlineDistrictTable* t = &g_table;
  int32_t count = -1;
  {
    std::lock_guard<std::mutex> held(g_table_lock);
    if (t->entries == nullptr) return -1;
    if (reply != nullptr && reply->request_type == kTmqOnlineDistrictType &&
        (status == kTmqOnlineDelivered || status == kTmqOnlineDeliveredLast) && reply->error == 0 &&
        reply->data != nullptr && tmq_poi_ReadOnlineDistrictReply(t, ByteSpan(reply->data, static_cast<size_t>(reply->data_size)))) {
      tmq_poi_SaveOnlineDistricts(t, tmq_poi_DataRootFolder(), tmq_poi_MapVersionText());
      count = t->count;
    }
    // These statuses end the request even without a usable table, so the next search can send a
    // new one; others leave it pending.
    if (status >= 0 && status <= 2) t->pending = false;
  }
  // Sent after the lock is released, so a host may ask for districts again from its handler. A
  // table of 0 districts is reported too.
  if (count >= 0) tmq_poi_NotifyHost(kTmqPoiMsgDistricts, count, 0);
  return 0;
}

namespace {

void body_digest(const uint8_t* body, uint8_t out[16]) {
  TmqMd5Context md5;
  tmq_util_Md5Init(&md5);
  tmq_util_Md5Update(&md5, body, kTmqOnlineDistrictBody);
  tmq_util_Md5Final(out, &md5);
}

}  // namespace

// Builds the whole file in memory. The body comes first, because appending it may move the buffer
// that h points into and the digest needs its finished bytes.
void tmq_poi_WriteOnlineDistrictFile(const TmqOnlineDistrictTable* t, const char* map_version,
                                     std::vector<uint8_t>* out) {
  out->assign(kHeaderBytes, 0);
  write_body(t, out);
  uint8_t* h = out->data();
  const size_t version_bytes = map_version != nullptr ? strnlen(map_version, kHVersionBytes - 1) : 0;
  if (version_bytes != 0) std::memcpy(h + kHVersion, map_version, version_bytes);
  wr_u32(h + kHCount, static_cast<uint32_t>(t->count));
  for (int g = 0; g < 3; ++g) wr_u32(h + kHGroups + 4 * g, static_cast<uint32_t>(t->groups[g]));
  wr_u32(h + kHMark, kHeaderMark);
  wr_u32(h + kHBodyAt, kHeaderBytes);
  wr_u32(h + kHBodySize, kTmqOnlineDistrictBody);
  body_digest(h + kHeaderBytes, h + kHDigest);
  tmq_ud_BuildHeader(h, kind_name(), kHeaderBytes, 1, 0);
}

// Tests size, header and version before the digest over the whole body, so a file for other map
// data gives 204 without its body being read.
int tmq_poi_CheckOnlineDistrictFile(ByteSpan file, const char* map_version) {
  if (!file.has(0, kHeaderBytes)) return kStatusRead;
  if (tmq_ud_CheckHeader(file.data, kind_name(), kHeaderBytes, 1, 0) != 1 ||
      file.u32(kHBodySize) != static_cast<uint32_t>(kTmqOnlineDistrictBody))
    return kStatusBad;
  char version[kHVersionBytes] = {};
  std::memcpy(version, file.data + kHVersion, kHVersionBytes - 1);
  if (std::strncmp(version, map_version != nullptr ? map_version : "", kHVersionBytes - 1) != 0) return kStatusVersion;
  const ByteSpan body = file.sub(file.u32(kHBodyAt), kTmqOnlineDistrictBody);
  if (body.size == 0) return kStatusRead;
  uint8_t digest[16];
  body_digest(body.data, digest);
  return std::memcmp(digest, file.data + kHDigest, sizeof digest) == 0 ? 0 : kStatusBad;
}

// Tests neither version nor digest; tmq_poi_ParseOnlineDistrictFile does so before calling it. The
// count stays 0 until the entries are in, so a failure leaves the table empty.
int tmq_poi_ReadOnlineDistrictFile(TmqOnlineDistrictTable* t, ByteSpan file) {
  if (t->entries == nullptr) return kTmqPoiModNoMemory;
  t->count = 0;
  t->groups[0] = t->groups[1] = t->groups[2] = 0;
  const ByteSpan body = file.sub(file.u32(kHBodyAt), kTmqOnlineDistrictBody);
  if (!file.has(0, kHeaderBytes) || body.size == 0) return kStatusRead;
  const int32_t count = file.i32(kHCount);
  int32_t groups[3];
  for (int g = 0; g < 3; ++g) groups[g] = file.i32(kHGroups + 4 * g);
  // The limit keeps the entries within the arrays. The groups are added in 64 bits, as three large
  // values could overflow 32, and must equal count because group 3 is found by counting back from
  // the end.
  if (count < 0 || count > kTmqOnlineDistrictMax || groups[0] < 0 || groups[1] < 0 || groups[2] < 0 ||
      int64_t{groups[0]} + groups[1] + groups[2] != count)
    return kStatusBad;
  for (int32_t i = 0; i < count; ++i) {
    const ByteSpan p = body.sub(kEntriesAt + static_cast<int64_t>(i) * kTmqOnlineDistrictEntry, kTmqOnlineDistrictEntry);
    TmqOnlineDistrict& e = t->entries[i];
    e = TmqOnlineDistrict{};
    e.code = p.i32(kEntryCode);
    e.level = p.i16(kEntryLevel);
    e.kind = p.i16(kEntryKind);
    e.parent = p.i32(kEntryParent);
    // Lengths past their fields are cut, odd ones rounded down.
    e.name_bytes = static_cast<int16_t>(std::min<int32_t>(p.u16(kEntryNameBytes), kNameMax) & ~1);
    e.second_bytes = static_cast<int16_t>(std::min<int32_t>(p.u16(kEntrySecondBytes), kSecondMax) & ~1);
    for (int k = 0; k < e.name_bytes / 2 && 2 * k < kEntryNameField; ++k) e.name[k] = p.u16(kEntryName + 2 * k);
    std::memset(t->seconds[i], 0, sizeof t->seconds[0]);
    for (int k = 0; k < e.second_bytes / 2; ++k) t->seconds[i][k] = body.u16(kSecondsAt + kSecondBytes * i + 2 * k);
    t->points[i] = TmqMapPoint{body.i32(kPointsAt + 8 * i), body.i32(kPointsAt + 8 * i + 4)};
  }
  t->count = count;
  for (int g = 0; g < 3; ++g) t->groups[g] = groups[g];
  // The indexes follow from the entries; rebuilt, they cannot disagree with them.
  reindex(t);
  return 0;
}

// The table is emptied even when the file is then refused, so earlier districts do not outlive a
// failed load.
int tmq_poi_ParseOnlineDistrictFile(TmqOnlineDistrictTable* t, ByteSpan file, const char* map_version) {
  if (t->entries == nullptr) return kTmqPoiModNoMemory;
  t->count = 0;
  t->groups[0] = t->groups[1] = t->groups[2] = 0;
  const int checked = tmq_poi_CheckOnlineDistrictFile(file, map_version);
  return checked != 0 ? checked : tmq_poi_ReadOnlineDistrictFile(t, file);
}

int tmq_poi_SaveOnlineDistricts(const TmqOnlineDistrictTable* t, const char* folder, const char* map_version) {
  if (folder == nullptr) return kStatusOpen;
  std::vector<uint8_t> bytes;
  tmq_poi_WriteOnlineDistrictFile(t, map_version, &bytes);
  uint8_t header[kHeaderBytes] = {};
  TmqUdFile* f = tmq_ud_OpenOrCreateInFolder(folder, std::strlen(folder), kTmqOnlineDistrictFile, header);
  if (f == nullptr) return kStatusOpen;
  std::memcpy(header, bytes.data(), kHeaderBytes);
  // The body goes in behind the header's 272 bytes and the finished header last, so a failed body
  // write ends before that header is written.
  if (tmq_ud_Seek(f, static_cast<int32_t>(kHeaderBytes), 0) != 0 ||
      tmq_ud_Write(bytes.data() + kHeaderBytes, 1, kTmqOnlineDistrictBody, f) != static_cast<size_t>(kTmqOnlineDistrictBody)) {
    tmq_ud_Abandon(f);
    return kStatusWrite;
  }
  return tmq_ud_WriteHeaderStamped(f, header, kind_name(), kHeaderBytes, 1, 0) == 0 ? 0 : kStatusWrite;
}

int tmq_poi_LoadOnlineDistricts(TmqOnlineDistrictTable* t, const char* folder, const char* map_version) {
  if (folder == nullptr) return kStatusOpen;
  TmqUdFile* f = tmq_ud_OpenInFolder(folder, std::strlen(folder), kTmqOnlineDistrictFile, "rb");
  if (f == nullptr) return kStatusOpen;
  std::vector<uint8_t> bytes(kHeaderBytes + kTmqOnlineDistrictBody);
  const size_t got = tmq_ud_Read(bytes.data(), 1, bytes.size(), f);
  tmq_ud_Abandon(f);
  // Cuts the buffer to what was read, so the size tests refuse a short file: 200 bytes give 202.
  bytes.resize(got);
  return tmq_poi_ParseOnlineDistrictFile(t, ByteSpan(bytes.data(), bytes.size()), map_version);
}

// Binary search over pairs sorted by key, -1 when the key is absent or count is 0. With equal keys
// the hit need not be the first: keys 5, 5, 5, 9 give index 1 for 5.
int32_t tmq_poi_FindIndexPair(int32_t key, const TmqPoiListKey* pairs, int32_t count) {
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (pairs[mid].key == key) return mid;
    if (pairs[mid].key < key)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// Takes the room of out in count and hands back the number copied. Parent -1 stands for group 1,
// -2 for the whole table, -3 for group 3, and other values for the children of that code. Until
// the table is there, the request's result is returned with count 0. The copies' second pointers
// lead into the table and are valid only as long as its arrays.
int tmq_poi_FindDistrictsOnline(int32_t parent, const char16_t* text, int matcher, int point_rule, int32_t* count,
                                TmqOnlineDistrict* out) {
  if (count == nullptr || out == nullptr || *count <= 0 || parent < -3) return kTmqPoiBadArgument;
  const int32_t room = *count;
  const int asked = tmq_poi_RequestOnlineDistricts();
  if (asked != 0) {
    *count = 0;
    return asked;
  }
  const TmqOnlineDistrictTable* t = &g_table;
  auto matches = [&](const TmqOnlineDistrict& e, int32_t i) {
    // Matcher 1 compares by pinyin and 2 by substring; other values leave the names unfiltered.
    if (text != nullptr && text[0] != 0) {
      if (matcher == 1 && tmq_util_WcsFindPinyin(e.name, text) == nullptr) return false;
      if (matcher == 2 && tmq_util_WcsStr(e.name, text) == nullptr) return false;
    }
    if ((point_rule == 1 || point_rule == 100) && (t->points[i].x == 0 || t->points[i].y == 0)) return false;
    return true;
  };
  int32_t copied = 0;
  auto take = [&](int32_t i) {
    if (copied < room && matches(t->entries[i], i)) out[copied++] = t->entries[i];
  };
  if (parent == -1) {
    for (int32_t i = 0; i < t->groups[0]; ++i) take(i);
  } else if (parent == -2) {
    for (int32_t i = 0; i < t->count; ++i) take(i);
  } else if (parent == -3) {
    // With groups of 34, 300 and 2000 the count is 2334, so group 3 starts at 334.
    for (int32_t i = t->count - t->groups[2]; i < t->count; ++i) take(i);
  } else {
    // The hit may lie inside a run of equal parents, so the walk first steps back to the run's
    // start: for 5, 5, 5, 9 from 1 to 0, then over 0 to 2.
    int32_t at = tmq_poi_FindIndexPair(parent, t->parents, t->count);
    if (at < 0) {
      *count = 0;
      // Only a parent without any entries is not found; one whose children all fail the filters
      // gives 0 with a count of 0.
      return kTmqPoiNotFound;
    }
    while (at > 0 && t->parents[at - 1].key == parent) --at;
    for (; at < t->count && t->parents[at].key == parent; ++at) take(t->parents[at].index);
  }
  *count = copied;
  return 0;
}
