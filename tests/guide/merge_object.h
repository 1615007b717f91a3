// A guidance object for the merge-rule tables: of a type and sub-kind at a gap
// behind the object before it, on maneuver 1 and not in the ring (level 0, no
// link kinds).
#pragma once

#include <cstdint>

#include "guide/guide_objects.h"

namespace guide_test {

inline TmqGuideObject merge_object(int type, int sub, int32_t gap, bool valid = false) {
  TmqGuideObject o;
  tmq_gd_ClearObject(&o);
  o.common.type = static_cast<uint8_t>(type);
  guide_object::set_sub_kind(o.common, sub);
  o.common.gap = gap;
  o.common.maneuver = 1;
  if (valid) o.common.valid = 1;
  o.fromRing = o.toRing = -1;
  return o;
}

}  // namespace guide_test
