// The head-unit plug-in's sentence input: receiver bytes cut into sentences by
// the reader's splitter (read sizes from the first byte) and handed to the
// plug-in's parser, in the receiver and satellite-system modes the first byte
// picks; each line also goes to the head unit's own-sentence entry.
#include <cstring>
#include <vector>

#include "core/api_tables.h"
#include "plugin/gps_input.h"
#include "plugin/sentence_parser.h"

void tmq_hc_loc_InstallApi(TmqHcLocApi* table, int flag);

namespace {

int IgnorePush(const TmqLocInput*, const TmqSatBlock*) { return 0; }

struct Rig {
  TmqHcLocApi loc{};
  uint8_t config[plugin_cfg::kRecordSize] = {};
  TmqPluginReceiver receiver;
  TmqPluginWork work;
  TmqSatBlock live{};
  TmqLocInput position{};
  TmqPluginGps gps;
};

void Parse(void* context, const char* sentence, int length) {
  auto* rig = static_cast<Rig*>(context);
  tmq_plugin_ParseSentenceWith(&rig->gps, sentence, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  static const uint8_t kReceiverModes[4] = {0, kReceiverUsedFromGsa, kReceiverMixedGsv, kReceiverNoGsv};
  Rig rig;
  tmq_hc_loc_InstallApi(&rig.loc, 1);
  rig.loc.slot[8] = reinterpret_cast<TmqProc>(&IgnorePush);
  rig.config[plugin_cfg::kSatSystemMode] = static_cast<uint8_t>((data[0] >> 2) % 3);
  rig.receiver.satellites = &rig.live;
  rig.receiver.position = &rig.position;
  rig.gps.loc = &rig.loc;
  rig.gps.receiver = &rig.receiver;
  rig.gps.work = &rig.work;
  rig.gps.config = rig.config;
  rig.gps.receiverMode = kReceiverModes[data[0] & 3];
  TmqGpsFix fix;
  reinterpret_cast<int (*)(TmqGpsFix*)>(rig.loc.slot[1])(&fix);
  std::memcpy(rig.position.payload, &fix, sizeof fix);

  // Port reads of 1 to 1023 bytes into a 1 KiB ring, with the carry in front.
  constexpr size_t kRing = 1024;
  std::vector<uint8_t> ring(kRing, 0);
  const size_t chunk = 1 + (static_cast<size_t>(data[0]) * 37) % (kRing - 1);
  size_t carry = 0;
  for (size_t at = 1; at < size;) {
    const size_t room = kRing - carry - 1;
    size_t n = size - at < chunk ? size - at : chunk;
    if (n > room) n = room;
    std::memset(ring.data() + carry, 0, kRing - carry);
    std::memcpy(ring.data() + carry, data + at, n);
    at += n;
    carry = static_cast<size_t>(tmq_plugin_CutSentences(ring.data(), carry + n, kRing, Parse, &rig));
  }
  // Each line alone, in a buffer of exactly its length, as a head-unit sentence.
  size_t start = 1;
  for (size_t i = 1; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    std::vector<char> line(data + start, data + i);
    if (!line.empty()) {
      tmq_plugin_OnSentenceWith(&rig.gps, line.data(), static_cast<int>(line.size()));
      char field[kNmeaFieldCapacity];
      tmq_plugin_GetNmeaField(line.data(), static_cast<int>(line.size()), static_cast<int>(line.size() % 24), field);
    }
    start = i + 1;
  }
  return 0;
}
