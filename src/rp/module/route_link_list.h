// The route link list of the held route and the road texts, road ids and
// attribute codes of the links on it.
//
// The list has one 12-byte entry per map link the route passes, in route
// order, and one part record per route link saying which entries are its. A
// route link whose cell holds its own road data is one entry; a link of a
// higher level expands into its base links. While the route comes from the
// data catalogue (catalogue mode), entry i corresponds to catalogue record i
// and the texts and road ids come from those records.
//
// Where the list and the catalogue come from is a seam of the module
// (TmqRouteLinkServices): by default the list is derived from the module's
// route store through the data engine's link readers, and the catalogue is the
// core's stored-route catalogue.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/record/route_record.h"
#include "util/geo_types.h"

struct TmqHcRpState;

struct TmqRouteLinkEntry {
  uint32_t attributes = 0;  // low 10 bits: an attribute code a caller stored
  uint32_t linkRef = 0;     // bits 0-15 link index, 16 direction, 19-28 level
  int32_t cellId = 0;
};
static_assert(sizeof(TmqRouteLinkEntry) == 12);

inline uint16_t tmq_hc_rp_EntryLink(const TmqRouteLinkEntry& e) { return static_cast<uint16_t>(e.linkRef & 0xFFFF); }
inline uint32_t tmq_hc_rp_EntryDirection(const TmqRouteLinkEntry& e) { return (e.linkRef >> 16) & 7; }

struct TmqRouteLinkPart {
  uint16_t entryCount = 0;
  uint16_t linkNumber = 0;  // route link number over all segments, from 0
  uint16_t firstPoint = 0;
  uint16_t firstEntry = 0;
};
static_assert(sizeof(TmqRouteLinkPart) == 8);

struct TmqRoadIdPair {
  int32_t cellId = 0;
  int32_t roadId = 0;
};
static_assert(sizeof(TmqRoadIdPair) == 8);

struct TmqRouteLinkList {
  std::vector<TmqRouteLinkEntry> entries;
  std::vector<TmqRouteLinkPart> parts;
};

// The words of one catalogue record: word 0 attribute bits, word 3 further
// attribute bits, word 4 the road id.
struct TmqCatalogLinkRecord {
  uint32_t words[5] = {};
};
inline int32_t tmq_hc_rp_CatalogRoadId(const TmqCatalogLinkRecord& r) { return static_cast<int32_t>(r.words[4]); }

struct TmqRouteLinkServices {
  // Builds the list of the held route: 0, or non-zero when it cannot be had.
  int (*buildList)(const TmqRouteStore& route, TmqRouteLinkList* list) = nullptr;
  // Shape of one entry in travel order: number of points, or < 0 on an error.
  int32_t (*entryShape)(const TmqRouteLinkEntry& entry, TmqMapPoint* points, int32_t capacity) = nullptr;
  // Non-zero while the route comes from the data catalogue.
  int (*catalogMode)() = nullptr;
  // Record i of the catalogue and its name text: 0 or the catalogue's error.
  int32_t (*catalogRecord)(int32_t index, TmqCatalogLinkRecord* record, char16_t* name, int32_t nameCount) = nullptr;
  // Loads the route of online route descriptor s (from 1) into the catalogue:
  // 0 or the loader's error; null: no loader.
  int32_t (*loadSchemeRoute)(int32_t scheme) = nullptr;
  // Clears the route the scheme loader put into the route record.
  void (*clearSchemeRoute)() = nullptr;
};

// The defaults: the list from the data engine's link readers, the core's
// catalogue.
TmqRouteLinkServices tmq_hc_rp_DefaultLinkServices();

inline constexpr int32_t kRoadIdCacheEntries = 16384;

// The route link list of the held route, rebuilt when the route changed (the
// road-id cache is emptied with it). Null without a state.
const TmqRouteLinkList* tmq_hc_rp_RouteLinks(TmqHcRpState* state);

// First entry of the link (cell id, link index), or -1; *last the last entry
// of its route link (-1 when not found).
int32_t tmq_hc_rp_FindLinkEntries(int32_t cell, int32_t link, int32_t* last);
// Road id of entry i from the map data, kept in the road-id cache.
int32_t tmq_hc_rp_GetRouteLinkRoadId(const TmqRouteLinkList& list, int32_t i);
// Road id word of catalogue record i (0 when it cannot be read).
int32_t tmq_hc_rp_GetCatalogLinkRoadId(const TmqRouteLinkList& list, int32_t i);
// Road id of entry i from the source of the current mode.
int32_t tmq_hc_rp_EntryRoadId(const TmqRouteLinkList& list, int32_t i);

// Texts: the length of the text written into out, or 0.
int32_t tmq_hc_rp_GetLinkRoadNumber(int32_t cell, int32_t link, char16_t* out, int32_t count);
int32_t tmq_hc_rp_GetLinkRoadName(int32_t cell, int32_t link, char16_t* out, int32_t count);
int32_t tmq_hc_rp_GetLinkTexts(int32_t cell, int32_t link, char16_t* name, char16_t* number, int16_t nameCount,
                               int16_t numberCount);  // slot 87
int32_t tmq_hc_rp_GetSchemeLinkTexts(uint32_t selector, int32_t cell, int32_t link, char16_t* name,
                                     char16_t* number, int16_t nameCount, int16_t numberCount);  // slot 97
// Distinct (cell, road id) pairs of the link: the number written, or -22.
int32_t tmq_hc_rp_GetLinkRoadIds(int32_t cell, int32_t link, int16_t count, TmqRoadIdPair* pairs);  // slot 92
// The link's attribute code into the low 10 bits of *code: 0, 1 not on the
// route, or the read's error.
int32_t tmq_hc_rp_GetLinkAttributes(int32_t cell, int32_t link, uint32_t* code);  // slot 107
