// Reply records, shared-memory lists and their notices.
#include "hmi/commands/replies.h"

#include <cstring>
#include <vector>

#include "core/startup.h"
#include "hmi/status/status_export.h"
#include "platform/handle.h"
#include "platform/memory.h"
#include "platform/message.h"
#include "util/byte_io.h"

namespace {

// SendMessage returns only after the target has handled the message, so the record and the
// COPYDATASTRUCT may live on the stack. The result 1 says that a target existed, not that it
// accepted the reply.
int send_default(uint32_t type, const uint8_t* record, uint32_t size) {
  plat::HWND target = static_cast<plat::HWND>(tmq_sys_GetTargetWindow());
  if (target == nullptr) return 0;
  plat::COPYDATASTRUCT cds;
  cds.dwData = 0;
  cds.cbData = size;
  cds.lpData = record;
  plat::SendMessage(target, plat::WM_COPYDATA, type, reinterpret_cast<plat::LPARAM>(&cds));
  return 1;
}

// A posted message is handled later and carries only the type and the count. The list itself must
// therefore stay in the shared memory, which g_mapping keeps open.
int post_default(uint32_t type, uint32_t count) {
  plat::HWND target = static_cast<plat::HWND>(tmq_sys_GetTargetWindow());
  if (target == nullptr) return 0;
  const plat::UINT message = plat::RegisterWindowMessage(kHmiShareReadyMessage);
  return message && plat::PostMessage(target, message, type, count) ? 1 : 0;
}

TmqHmiReplyServices defaults() {
  TmqHmiReplyServices s{};
  s.sendReply = send_default;
  s.postReady = post_default;
  return s;
}
// The transport works from the start, while the store words stay null until they are joined. The
// list functions return 0 until then.
TmqHmiReplyServices g_services = defaults();
// Handle of the last list written. Named memory lasts only while a handle or view is open, so it
// is closed only when the next list replaces it or on release.
plat::Handle g_mapping = nullptr;

// Writes the list and announces it.
int publish(uint32_t type, const std::vector<uint8_t>& records, uint32_t count) {
  const int written = tmq_hmi_WriteShareMemory(records.data(), records.size());
  if (written != 1) return written;
  if (g_services.postReady) g_services.postReady(type, count);
  return 1;
}

std::vector<uint8_t> one_record(uint32_t index, const char16_t* name) {
  std::vector<uint8_t> r(hmi_share::kSize);
  tmq_hmi_BuildShareRecord(index, name, r.data());
  return r;
}

}  // namespace

TmqHmiReplyServices& tmq_hmi_ReplyServices() { return g_services; }
void tmq_hmi_ResetReplyServices() { g_services = defaults(); }

// The record is cleared first, so unused fields and the ends of short texts are zero. A type
// without a case gives a record of zeros.
void tmq_hmi_BuildReply(uint32_t type, const TmqHmiReplyContent& c, uint8_t* out) {
  std::memset(out, 0, hmi_reply::kSize);
  switch (type) {
    case 81:
      std::memcpy(out + hmi_reply::kVersion, "2.0", 4);
      // At most 9 characters are copied, which leaves the tenth byte as the terminator.
      if (c.zcode) std::memcpy(out + hmi_reply::kZcode, c.zcode, strnlen(c.zcode, hmi_reply::kZcodeSize - 1));
      tmq_hmi_PutUtf16(out + hmi_reply::kText, c.text, hmi_reply::kTextUnits);
      tmq_hmi_PutUtf16(out + hmi_reply::kDistrict, c.district, hmi_reply::kDistrictUnits);
      break;
    case 88:
      tmq_hmi_PutUtf16(out + hmi_reply::kText, c.text, hmi_reply::kTextUnits);
      break;
    case 94:
      wr_i32(out + hmi_reply::kFirst, c.first);
      wr_i32(out + hmi_reply::kSecond, c.second);
      break;
    case 92:
    case 95:
    case 97:
      wr_i32(out + hmi_reply::kFirst, c.first);
      break;
    default:
      break;
  }
}

int tmq_hmi_ExtReply(uint32_t type, const TmqHmiReplyContent& content) {
  uint8_t record[hmi_reply::kSize];
  tmq_hmi_BuildReply(type, content, record);
  return g_services.sendReply ? g_services.sendReply(type, record, sizeof record) : 0;
}

// The sectors are not equal: the four main directions span about 40 degrees, the ones between
// about 50. 340 to 360 and 0 to 20 both give 100, 339 still gives 107, and 21 gives 101.
int tmq_hmi_HeadingTextNumber(int h) {
  if (h < 0 || h > 360) return 0;
  if (h <= 20 || h >= 340) return 100;
  if (h <= 70) return 101;
  if (h <= 110) return 102;
  if (h <= 160) return 103;
  if (h <= 200) return 104;
  if (h <= 250) return 105;
  if (h <= 290) return 106;
  return 107;
}

int32_t tmq_hmi_SpeedForReply(int32_t raw) {
  const double kmh = raw * 0.000514444;
  const int32_t rounded = static_cast<int32_t>((kmh * 10 + 5) * 0.1);
  return rounded > 500 || rounded < 0 ? 0 : rounded;
}

void tmq_hmi_BuildShareRecord(uint32_t index, const char16_t* name, uint8_t* out) {
  std::memset(out, 0, hmi_share::kSize);
  std::memcpy(out + hmi_share::kVersion, "1.1", 4);
  wr_u32(out + hmi_share::kIndex, index);
  tmq_hmi_PutUtf16(out + hmi_share::kName, name, hmi_share::kNameUnits);
}

int tmq_hmi_WriteShareMemory(const uint8_t* data, size_t length) {
  if (data == nullptr) return 0;
  // The old mapping goes first, because creating a mapping under a name still in use would give
  // the existing one with its old size. If a later step fails, no list is held any more.
  tmq_hmi_ReleaseShareMemory();
  plat::Handle mapping = plat::create_shared_mapping(kHmiShareMemoryName, length);
  if (mapping == nullptr) return -1;
  void* view = plat::map_view(mapping);
  if (view == nullptr) {
    plat::close_handle(mapping);
    return -1;
  }
  std::memcpy(view, data, length);
  // Only the view is closed here. The handle moves to g_mapping and keeps the content for the
  // reader.
  plat::unmap_view(view);
  g_mapping = mapping;
  return 1;
}

void tmq_hmi_ReleaseShareMemory() {
  if (g_mapping) plat::close_handle(g_mapping);
  g_mapping = nullptr;
}

// Empty slots are skipped and the records numbered without gaps from 1. With item 2 empty and
// items 3 and 4 filled, the list holds records 1 and 2, so a record's index is not its item
// number.
int tmq_hmi_PostShareList() {
  if (!g_services.oftenUsedCount || !g_services.oftenUsedName) return 0;
  const int count = g_services.oftenUsedCount();
  std::vector<uint8_t> records;
  uint32_t kept = 0;
  for (int item = 2; item < count && kept < hmi_share::kMaxPlaces; ++item) {
    char16_t name[hmi_share::kNameUnits] = {};
    if (g_services.oftenUsedName(item, name, hmi_share::kNameUnits) != 1) continue;
    ++kept;
    const std::vector<uint8_t> r = one_record(kept, name);
    records.insert(records.end(), r.begin(), r.end());
  }
  if (kept == 0) return 0;
  return publish(75, records, kept);
}

int tmq_hmi_ExtExportHistory() {
  if (!g_services.historyCount || !g_services.historyName) return 0;
  const int count = g_services.historyCount();
  if (count <= 0) return 0;
  std::vector<uint8_t> records;
  for (int i = 0; i < count; ++i) {
    char16_t name[hmi_share::kNameUnits] = {};
    // The result is not tested. A point that cannot be read keeps its record with an empty name,
    // so index i + 1 still matches the position in the history and the count stays right.
    g_services.historyName(i, name, hmi_share::kNameUnits);
    const std::vector<uint8_t> r = one_record(static_cast<uint32_t>(i + 1), name);
    records.insert(records.end(), r.begin(), r.end());
  }
  return publish(76, records, static_cast<uint32_t>(count));
}

// Place n is item n + 2, and the record carries that item number. With 5 items n may be 0 to 2,
// the last being item 4.
int tmq_hmi_ExtReplyOftenUsed(int n) {
  if (!g_services.oftenUsedCount || !g_services.oftenUsedName) return 0;
  // Only the places: home and office are items 0 and 1.
  if (n < 0 || n > g_services.oftenUsedCount() - 3) return 0;
  char16_t name[hmi_share::kNameUnits] = {};
  if (g_services.oftenUsedName(n + 2, name, hmi_share::kNameUnits) != 1) return 0;
  return publish(71, one_record(static_cast<uint32_t>(n + 2), name), 1);
}

// The record's index is n + 1, the same number the full history export gives this point.
int tmq_hmi_ExtReplyHistoryPoint(int n) {
  if (!g_services.historyCount || !g_services.historyName) return 0;
  if (n < 0 || n >= g_services.historyCount()) return 0;
  char16_t name[hmi_share::kNameUnits] = {};
  g_services.historyName(n, name, hmi_share::kNameUnits);
  return publish(72, one_record(static_cast<uint32_t>(n + 1), name), 1);
}
