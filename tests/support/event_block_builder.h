// Builds the online service's route event block from a list of events: the
// header, one record per event, the texts, and optionally the extra records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rp/module/route_event_items.h"
#include "util/byte_io.h"

namespace event_block_test {

struct Event {
  uint32_t words[event_block::kRecordWords];
  std::string text;
};

inline std::vector<uint8_t> build(const std::vector<Event>& events, const uint8_t header[8], bool with_extra) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  uint32_t text_size = 0;
  for (const Event& e : events) text_size += static_cast<uint32_t>(e.text.size());
  w.u32(1);
  w.u32(static_cast<uint32_t>(events.size()));
  w.u32(text_size);
  w.bytes(header, 8);
  w.u32(0);
  w.u32(0);
  uint32_t offset = 0;
  for (const Event& e : events) {
    for (uint32_t v : e.words) w.u32(v);
    w.u32(static_cast<uint32_t>(e.text.size()));
    w.u32(offset);
    offset += static_cast<uint32_t>(e.text.size());
  }
  for (const Event& e : events) w.bytes(e.text.data(), e.text.size());
  if (with_extra) {
    for (size_t i = 0; i < events.size(); ++i) {
      std::vector<uint8_t> extra(event_block::kExtraSize, static_cast<uint8_t>(0xA0 + i));
      w.bytes(extra.data(), extra.size());
    }
  }
  return out;
}

}  // namespace event_block_test
