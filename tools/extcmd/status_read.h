// Reading the status export the navigation program keeps in its named shared
// memory "DOZEV20140918": the section flags, the directory and the status
// record of section 0x01, field by field and bounds-checked.
#pragma once

#include <cstdint>
#include <string>

#include "util/byte_io.h"

namespace extcmd {

struct StatusView {
  uint32_t flags = 0;
  bool statusPresent = false;  // section 0x01 holds data
  int32_t turn = 0;
  int32_t nextDistance = 0;
  int32_t remainingDistance = 0;
  int32_t totalDistance = 0;
  int32_t remainingTime = 0;
  int32_t totalTime = 0;
  std::u16string roadName;
  std::u16string nextRoad;
  int32_t roadClass = 0;
  int32_t speed = 0;
  int32_t heading = 0;
};

// False when the bytes do not hold the header and a status section where the
// directory says (a short or damaged mapping).
bool ReadStatus(ByteSpan share, StatusView* out);

// One line "key=value ..." of the view, the texts in UTF-8.
std::string FormatStatus(const StatusView& view);

}  // namespace extcmd
