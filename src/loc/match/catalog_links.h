// Links of a stored route in catalogue mode: the matcher reads the route's own
// link list and its catalogue records instead of the road cells of the map.
#pragma once

#include <cstdint>

#include "loc/match/link_reader.h"

// Statuses of the catalogue-mode reader (else the catalogue's own status).
inline constexpr int kLocCatNoRoute = 1;
inline constexpr int kLocCatEmptyRoute = 2;
inline constexpr int kLocCatNoLink = 3;
inline constexpr int kLocCatModeOff = 4;
inline constexpr int kLocCatNotOnRoute = 5;

// Road class of a catalogue record from its flag word's low three bits k and
// bits 9, 30 and 31: 0 with bit 9, 5 with bit 30, 3 with bit 31, else 0 for k 0,
// 3 for k 1, 7 for the rest.
int tmq_loc_CatalogRoadKind(int k, int b9, int b30, int b31);

// Reads a link of the current route from its catalogue record, with the same
// arguments as tmq_loc_ReadLinkShape. Consecutive route links share synthetic
// nodes: entry i runs from node -i to -(i + 1), a reversed entry the other way.
// The name is the record's UTF-16 text, at most 19 characters, always
// terminated. 0; kLocCat* above; the catalogue's status. On failure *count is 0.
int tmq_loc_ReadCatalogLink(int32_t cell, int16_t link, TmqLocLinkInfo* info, int with_name, TmqMapPoint* points,
                            int32_t* count);

// The route links at a synthetic node of a link in `cell`: the entry that has
// the node and the entry before or after it that shares it. 2 (the count may be
// 0); 3 no route; 4 empty route; 5 catalogue mode off.
int tmq_loc_CatalogConnectedLinks(int32_t cell, int16_t node, int32_t capacity, int32_t* count, TmqLinkRef* refs);
