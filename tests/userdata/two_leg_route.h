// A hand-made route of two legs (three links, then two) in a route store, for
// the multi-route tests and the fuzz seeds.
#pragma once

#include <cstdint>

#include "rp/record/route_record.h"

namespace udtest {

// Fills an initialised store: links at x0 + 20000 k, with travel-time word `word2`.
inline void FillTwoLegRoute(TmqRouteStore* st, int32_t x0 = 410800000, uint32_t word2 = 0) {
  st->valid = 1;
  st->head.segmentCount = 2;
  for (int i = 0; i < 5; ++i) {
    st->links[i].linkIndex = static_cast<int16_t>(i + 1);
    st->links[i].word1 = static_cast<uint32_t>(100 + i) << 5;
    st->links[i].word2 = word2;
    st->links[i].nodeX = x0 + 20000 * i;
    st->links[i].nodeY = 80400000 + 20000 * i;
    st->links[i].cellId = 4242;
  }
  tmq_rp_SetSegLinkCount(st->segments[0], 3);
  st->segments[1].firstLink = 3;
  tmq_rp_SetSegLinkCount(st->segments[1], 2);
  st->linksUsed = 5;
}

}  // namespace udtest
