// The online route's restriction block, as the data catalogue hands it: a
// head with the entry count and the summary, the 28-byte entries (a notice,
// its text length and offset in the block), then the texts.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "userdata/restriction/restrict_notices.h"
#include "util/byte_io.h"

namespace {

namespace block {
// Parses the online restriction block into the route list, copying each text into the module's own
// text area so that the block can be freed afterwards. The head is checked before any state
// changes; entries are then read in block order until the count, the list capacity or the block
// end stops them. Texts are appended at textUsed, which is not reset here, so the lists should be
// reset first, as Build does.
constexpr size_t kCount = 4;
constexpr size_t kSummary = 12;
constexpr size_t kEntries = 20;
constexpr size_t kEntrySize = 28;
constexpr size_t kTextLength = 20;  // in an entry
constexpr size_t kTextOffset = 24;
}  // namespace block

// Reads the first 20 bytes of an entry; the order of the reads is the layout.
TmqRestrictionNotice read_notice(ByteReader& r) {
  TmqRestrictionNotice n;
  n.kinds = r.u32();
  n.linkWord = r.u32();
  n.cellId = r.u32();
  n.distance = r.i32();
  n.value = r.i16();
  n.sequence = r.i16();
  return n;
}

}  // namespace

int32_t tmq_ud_rn_LoadOnlineBlock(const uint8_t* data, size_t size) {
  TmqRestrictNoticeState* s = tmq_ud_rn_GetState();
  if (s == nullptr || (s->flags & kRnReady) == 0 || data == nullptr) return -1;
  std::lock_guard<std::mutex> lock(*static_cast<std::mutex*>(s->lock));
  ByteReader head(data, size);
  head.seek(block::kCount);
  const uint32_t count = head.u32();
  head.seek(block::kSummary);
  uint8_t summary[8] = {};
  head.bytes(summary, sizeof summary);
  // A block under 20 bytes fails here and leaves the lists untouched.
  if (!head.ok()) return -1;
  std::memcpy(s->summary, summary, sizeof summary);
  const uint32_t entries = std::min<uint32_t>(count, kRnRouteCapacity);
  int32_t n = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    ByteReader e(data, size);
    // A cut-off entry ends the loop: in an 86-byte block claiming 3 entries, those at 20 and 48
    // are read, while the one at 76 has only 10 bytes left.
    if (!e.seek(block::kEntries + i * block::kEntrySize) || e.remaining() < block::kEntrySize) break;
    const uint8_t* entry = e.here();
    const TmqRestrictionNotice notice = read_notice(e);
    e.seek(static_cast<size_t>(entry - data) + block::kTextLength);
    const uint32_t length = e.u32() & ~1u;
    e.seek(static_cast<size_t>(entry - data) + block::kTextOffset);
    const uint32_t offset = e.u32();
    // Flag 0 is enough, since kRnOnline already sends GetText to the text area.
    TmqRnTextEntry text{s->textUsed, 0, 0};
    ByteReader t(data, size);
    // The offset counts from the block start. A text that fails a test leaves its notice listed
    // with length 0.
    if (length > 0 && t.seek(offset) && t.remaining() >= length && length <= kRnTextAreaBytes - s->textUsed) {
      t.bytes(s->textArea + s->textUsed, length);
      text.length = length;
      s->textUsed += length;
    }
    s->route.notices[n] = notice;
    s->route.texts[n] = text;
    ++n;
  }
  s->route.count = n;
  s->flags |= kRnOnline | kRnBuilt;
  return 0;
}
