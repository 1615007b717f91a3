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

// Statuses of the catalogue box searches (besides kLocCatNoRoute, kLocCatEmptyRoute
// and, for the first, kLocCatBoxModeOff): no cell covers the box.
inline constexpr int kLocCatBoxModeOff = 3;
inline constexpr int kLocCatBoxNoCells = 4;
// The route links whose shape, widened by 300 map units, meets the square
// x +- r, y +- r, in route order, at most capacity; their direction of travel in
// bits 19-20. The first takes it from the catalogue record's direction bits and
// needs catalogue mode; the second reads each link through the matcher's link
// reader (the record's attr) and makes no mode test. 0, or the status of the last
// record that failed to read (that entry skipped); kLocCat* above.
int tmq_loc_FindCatalogLinksInBox(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count, TmqLinkRef* refs);
int tmq_loc_CollectCatalogLinksInBox(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count,
                                     TmqLinkRef* refs);
// The route entries before (which 0 or -1) and after (which 1 or -1) the link's
// entry, each counted only when its record reads, with its direction of travel in
// bits 19-20 and in bit 16 whether its end lies at the shared node. *count:
// capacity in, references out (0 for a link off the route). *self_end (may be
// null): the link's node they were found at (0 start, 1 end, 2 both; -1 none).
// 0; kLocCatNoRoute, kLocCatEmptyRoute, kLocCatBoxModeOff.
int tmq_loc_CatalogAdjacentLinks(int16_t link, int32_t cell, int16_t which, TmqLinkRef* refs, int32_t* count,
                                 int16_t* self_end = nullptr);
// 1 when A comes before B in the route's link list, 2 when B comes first, 0 when
// either is missing, without catalogue mode or without a route.
int tmq_loc_CatalogLinkOrder(int32_t cell_a, int16_t link_a, int32_t cell_b, int16_t link_b);
