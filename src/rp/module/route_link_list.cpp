// The route link list of the held route and the road texts, ids and attribute
// codes of its links.
#include "rp/module/route_link_list.h"

#include <algorithm>
#include <cstring>

#include "core/routes.h"
#include "dal/road_network.h"
#include "rp/module/module_state.h"

namespace {

constexpr int32_t kExpansionCapacity = 256;
constexpr int32_t kCatalogNameChars = 32;

uint32_t entry_ref(uint32_t link, bool reverse, uint32_t level) {
  return (link & 0xFFFFu) | (reverse ? 1u << 16 : 0u) | ((level & 0x3FFu) << 19);
}

// Each route link as one entry when its cell holds its own road data, else as
// the base links it expands into (in travel order).
int build_from_store(const TmqRouteStore& r, TmqRouteLinkList* list) {
  list->entries.clear();
  list->parts.clear();
  uint16_t number = 0;
  std::vector<TmqLinkRef> refs(kExpansionCapacity);
  for (int32_t g = 0; r.valid != 0 && g < r.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = r.segments[g];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k, ++number) {
      const TmqRouteLink& l = r.links[seg.firstLink + k];
      TmqRouteLinkPart part;
      part.linkNumber = number;
      part.firstEntry = static_cast<uint16_t>(list->entries.size());
      const bool reverse = tmq_rp_LinkReverse(l);
      const int32_t cell = static_cast<int32_t>(l.cellId);
      int32_t n = 0;
      const int level = tmq_dal_link_cell_level(cell);
      if (level > 2 && tmq_dal_get_base_links(cell, static_cast<uint16_t>(l.linkIndex), refs.data(),
                                               kExpansionCapacity, &n) == 0 && n > 0) {
        std::vector<TmqLinkRef> base(refs.begin(), refs.begin() + std::min(n, kExpansionCapacity));
        if (reverse) std::reverse(base.begin(), base.end());
        for (const TmqLinkRef& b : base) {
          const bool back = reverse != (tmq_link_ref_direction(b) != 0);
          list->entries.push_back({0, entry_ref(tmq_link_ref_link(b), back,
                                                static_cast<uint32_t>(tmq_dal_link_cell_level(b.cell_id))),
                                   b.cell_id});
        }
      } else {
        list->entries.push_back(
            {0, entry_ref(static_cast<uint16_t>(l.linkIndex), reverse, static_cast<uint32_t>(std::max(level, 0))), cell});
      }
      part.entryCount = static_cast<uint16_t>(list->entries.size() - part.firstEntry);
      list->parts.push_back(part);
    }
  }
  return 0;
}

// The link's shape from the data engine, reversed for travel against it.
int32_t shape_from_links(const TmqRouteLinkEntry& e, TmqMapPoint* points, int32_t capacity) {
  if (points == nullptr || capacity < 1) return 0;
  int32_t n = capacity;
  const int rc = tmq_dal_read_link(tmq_hc_rp_EntryLink(e), e.cellId, nullptr, 0, points, &n);
  if (rc != 0) return -1;
  n = std::clamp(n, 0, capacity);
  if (tmq_hc_rp_EntryDirection(e) & 1) std::reverse(points, points + n);
  return n;
}

int core_catalog_mode() { return tmq_hc_GetCatalogMode(); }

int32_t core_catalog_record(int32_t index, TmqCatalogLinkRecord* record, char16_t* name, int32_t nameCount) {
  TmqCatalogItem item{};
  const int32_t rc = tmq_hc_ReadCatalogRecord(index, nullptr, &item, name, nameCount, nullptr, nullptr);
  if (rc != 0) return rc;
  if (record != nullptr) {
    record->words[0] = item.flags;
    record->words[1] = item.firstPoint;
    record->words[2] = item.nameOffset;
    record->words[3] = item.pointWord;
    record->words[4] = item.nameBytes;
  }
  return 0;
}

uint64_t route_signature(const TmqHcRpState& s) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(s.routeChanges));
  mix(s.store.valid);
  if (s.store.valid == 0) return 0;
  mix(static_cast<uint64_t>(s.store.head.segmentCount));
  for (int32_t g = 0; g < s.store.head.segmentCount; ++g) mix(s.store.segments[g].nodeWord);
  for (int32_t i = 0; i < s.store.linksUsed; ++i) {
    const TmqRouteLink& l = s.store.links[i];
    mix(l.cellId);
    mix(static_cast<uint16_t>(l.linkIndex));
    mix(l.word2);
  }
  return h == 0 ? 1 : h;
}

bool catalog_mode(const TmqHcRpState& s) { return s.linkServices.catalogMode != nullptr && s.linkServices.catalogMode() != 0; }

int32_t copy_text(const char16_t* from, char16_t* out, int32_t count) {
  int32_t n = 0;
  while (n < count && from[n] != 0) out[n] = from[n], ++n;
  if (n < count) out[n] = 0;
  else if (count > 0) out[count - 1] = 0, n = count - 1;
  return n;
}

int32_t text_length(const char16_t* text, int32_t count) {
  int32_t n = 0;
  while (n < count && text[n] != 0) ++n;
  return n;
}

}  // namespace

TmqRouteLinkServices tmq_hc_rp_DefaultLinkServices() {
  TmqRouteLinkServices s;
  s.buildList = build_from_store;
  s.entryShape = shape_from_links;
  s.catalogMode = core_catalog_mode;
  s.catalogRecord = core_catalog_record;
  return s;
}

const TmqRouteLinkList* tmq_hc_rp_RouteLinks(TmqHcRpState* s) {
  if (s == nullptr) return nullptr;
  const uint64_t signature = route_signature(*s);
  if (signature != s->linkListSignature) {
    s->linkList = TmqRouteLinkList{};
    if (signature != 0 && s->linkServices.buildList != nullptr &&
        s->linkServices.buildList(s->store, &s->linkList) != 0)
      s->linkList = TmqRouteLinkList{};
    std::fill(s->roadIdCache.begin(), s->roadIdCache.end(), 0);
    s->linkListSignature = signature;
  }
  return &s->linkList;
}

int32_t tmq_hc_rp_FindLinkEntries(int32_t cell, int32_t link, int32_t* last) {
  if (last) *last = -1;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  const TmqRouteLinkList* list = tmq_hc_rp_RouteLinks(s);
  if (list == nullptr) return -1;
  for (size_t i = 0; i < list->entries.size(); ++i) {
    const TmqRouteLinkEntry& e = list->entries[i];
    if (e.cellId == cell && tmq_hc_rp_EntryLink(e) == static_cast<uint16_t>(link)) {
      if (last) *last = static_cast<int32_t>(i);
      return static_cast<int32_t>(i);
    }
  }
  int32_t number = 0;
  for (int32_t g = 0; s->store.valid != 0 && g < s->store.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = s->store.segments[g];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k, ++number) {
      const TmqRouteLink& l = s->store.links[seg.firstLink + k];
      if (static_cast<int32_t>(l.cellId) != cell || static_cast<uint16_t>(l.linkIndex) != static_cast<uint16_t>(link))
        continue;
      if (number >= static_cast<int32_t>(list->parts.size())) return -1;
      const TmqRouteLinkPart& p = list->parts[number];
      if (last) *last = p.firstEntry + p.entryCount - 1;
      return p.firstEntry;
    }
  }
  return -1;
}

int32_t tmq_hc_rp_GetRouteLinkRoadId(const TmqRouteLinkList& list, int32_t i) {
  if (i < 0 || i >= static_cast<int32_t>(list.entries.size())) return 0;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  const bool cached = s != nullptr && i < static_cast<int32_t>(s->roadIdCache.size());
  if (cached && s->roadIdCache[i] != 0) return s->roadIdCache[i];
  const TmqRouteLinkEntry& e = list.entries[i];
  const int32_t id = tmq_dal_get_link_road_id(e.cellId, tmq_hc_rp_EntryLink(e));
  if (cached) s->roadIdCache[i] = id;
  return id;
}

int32_t tmq_hc_rp_GetCatalogLinkRoadId(const TmqRouteLinkList&, int32_t i) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->linkServices.catalogRecord == nullptr) return 0;
  TmqCatalogLinkRecord r;
  if (s->linkServices.catalogRecord(i, &r, nullptr, 0) != 0) return 0;
  return tmq_hc_rp_CatalogRoadId(r);
}

int32_t tmq_hc_rp_EntryRoadId(const TmqRouteLinkList& list, int32_t i) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return s != nullptr && catalog_mode(*s) ? tmq_hc_rp_GetCatalogLinkRoadId(list, i)
                                          : tmq_hc_rp_GetRouteLinkRoadId(list, i);
}

int32_t tmq_hc_rp_GetLinkRoadNumber(int32_t cell, int32_t link, char16_t* out, int32_t count) {
  if (out == nullptr || count <= 0) return 0;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s != nullptr && catalog_mode(*s)) {
    const int32_t first = tmq_hc_rp_FindLinkEntries(cell, link, nullptr);
    if (first < 0 || s->linkServices.catalogRecord == nullptr) return 0;
    char16_t text[kCatalogNameChars + 1] = {};
    if (s->linkServices.catalogRecord(first, nullptr, text, kCatalogNameChars + 1) != 0 || text[0] == 0) return 0;
    return copy_text(text, out, count);
  }
  int32_t bytes = count * 2;
  if (tmq_dal_get_road_number(cell, link, out, &bytes) != 0) return 0;
  return text_length(out, std::min(count, bytes / 2));
}

int32_t tmq_hc_rp_GetLinkRoadName(int32_t cell, int32_t link, char16_t* out, int32_t count) {
  if (out == nullptr || count <= 0) return 0;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s != nullptr && catalog_mode(*s)) {
    const int32_t first = tmq_hc_rp_FindLinkEntries(cell, link, nullptr);
    if (first < 0 || s->linkServices.catalogRecord == nullptr) return 0;
    std::vector<char16_t> text(static_cast<size_t>(count) + 1, 0);
    if (s->linkServices.catalogRecord(first, nullptr, text.data(), count) != 0 || text[0] == 0) return 0;
    return copy_text(text.data(), out, count);
  }
  if (tmq_dal_get_road_name(cell, link, out, count * 2) != 0) return 0;
  return text_length(out, count);
}

int32_t tmq_hc_rp_GetLinkTexts(int32_t cell, int32_t link, char16_t* name, char16_t* number, int16_t nameCount,
                               int16_t numberCount) {
  if (name != nullptr && nameCount > 1) tmq_hc_rp_GetLinkRoadName(cell, link, name, nameCount);
  if (number != nullptr && numberCount > 1) tmq_hc_rp_GetLinkRoadNumber(cell, link, number, numberCount);
  return 0;
}

int32_t tmq_hc_rp_GetSchemeLinkTexts(uint32_t selector, int32_t cell, int32_t link, char16_t* name,
                                     char16_t* number, int16_t nameCount, int16_t numberCount) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return 1;
  if (s->store.valid != 0) return tmq_hc_rp_GetLinkTexts(cell, link, name, number, nameCount, numberCount);
  const int32_t scheme = static_cast<int32_t>((selector >> 8) & 7);
  if (scheme == 0 || scheme > static_cast<int32_t>(s->schemes.size()) || s->linkServices.loadSchemeRoute == nullptr)
    return 1;
  const int32_t rc = s->linkServices.loadSchemeRoute(scheme);
  if (rc != 0) return rc;
  tmq_hc_rp_GetLinkTexts(cell, link, name, number, nameCount, numberCount);
  if (s->linkServices.clearSchemeRoute != nullptr) s->linkServices.clearSchemeRoute();
  return 0;
}

int32_t tmq_hc_rp_GetLinkRoadIds(int32_t cell, int32_t link, int16_t count, TmqRoadIdPair* pairs) {
  if (count < 1 || pairs == nullptr) return -kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || !catalog_mode(*s)) {
    std::vector<TmqCellRoadId> found(static_cast<size_t>(count));
    const int32_t n = std::clamp(tmq_dal_get_link_road_ids(cell, link, found.data(), count), 0, int32_t{count});
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
      bool seen = false;
      for (int32_t j = 0; j < written && !seen; ++j) seen = pairs[j].roadId == found[i].road_id;
      if (!seen) pairs[written++] = {found[i].cell_id, found[i].road_id};
    }
    return written;
  }
  int32_t last = -1;
  const int32_t first = tmq_hc_rp_FindLinkEntries(cell, link, &last);
  if (first < 0 || last < first) return 0;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  int32_t written = 0;
  for (int32_t i = first; i <= last && written < count && i < static_cast<int32_t>(list.entries.size()); ++i) {
    TmqCatalogLinkRecord r;
    if (s->linkServices.catalogRecord == nullptr || s->linkServices.catalogRecord(i, &r, nullptr, 0) != 0) continue;
    const int32_t id = tmq_hc_rp_CatalogRoadId(r);
    bool seen = false;
    for (int32_t j = 0; j < written && !seen; ++j) seen = pairs[j].roadId == id;
    if (!seen) pairs[written++] = {list.entries[i].cellId, id};
  }
  return written;
}

int32_t tmq_hc_rp_GetLinkAttributes(int32_t cell, int32_t link, uint32_t* code) {
  if (code == nullptr) return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  const int32_t first = tmq_hc_rp_FindLinkEntries(cell, link, nullptr);
  if (s == nullptr || first < 0) return 1;
  uint32_t value = 0;
  if (catalog_mode(*s)) {
    TmqCatalogLinkRecord r;
    if (s->linkServices.catalogRecord == nullptr) return 1;
    if (const int32_t rc = s->linkServices.catalogRecord(first, &r, nullptr, 0); rc != 0) return rc;
    value = (r.words[0] & 7u) | (((r.words[0] >> 9) & 1u) << 3) | (((r.words[0] >> 30) & 3u) << 4) |
            (((r.words[3] >> 26) & 0xFu) << 6);
  } else {
    const TmqRouteLinkEntry& e = tmq_hc_rp_RouteLinks(s)->entries[first];
    TmqLinkInfo info{};
    if (const int rc = tmq_dal_read_link(tmq_hc_rp_EntryLink(e), e.cellId, &info, 0, nullptr, nullptr); rc != 0)
      return rc;
    value = ((info.attr_b >> 16) & 7u) | (((info.attr_a >> 6) & 1u) << 3) | (((info.attr_b >> 19) & 3u) << 4) |
            (((info.attr_a >> 8) & 0xFu) << 6);
  }
  *code = (*code & ~0x3FFu) | value;
  return 0;
}
