// Keyword searches of the POI module: preparing a search mode, the keyword
// search that fills list 1 from the POI index and the keyword engine, the
// search posted to the core worker, and the search inside a district.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/core_block.h"
#include "core/task_api.h"
#include "dal/aux_db.h"
#include "poi/crossing_data.h"
#include "poi/detail_access.h"
#include "poi/district_data.h"
#include "poi/extra_index.h"
#include "poi/keyword_search.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/online_module.h"
#include "poi/poi_index.h"
#include "poi/search_engine.h"
#include "poi/update_tables.h"
#include "util/geodesy.h"
#include "util/maptext.h"
#include "util/pinyin.h"
#include "util/strings.h"
#include "util/text_fold.h"
#include "util/textconv.h"

namespace {

TmqPoiModuleState* S() { return tmq_poi_GetState(); }

constexpr int kKeywordChars = 32;
constexpr int32_t kProvinceLevel = 1;

// The source of one list-1 result: the index engine's results first, then
// the keyword engine's. An index result of a class that an update table
// replaces is stale and left out: the keyword engine lists the class from
// the table's rows.
struct MainSource {
  int32_t index_count = 0;
  int32_t keyword_count = 0;
  int32_t total() const { return index_count + keyword_count; }
  int fetch(int32_t position, TmqPoiResult* out) const {
    if (position < index_count) {
      const int status = tmq_poi_GetPoiByCode(tmq_poi_GetIndexResultCode(position), out);
      if (status == 0 && tmq_poi_ClassSuperseded(out->district, out->class_code)) return -1;
      return status;
    }
    return tmq_poi_GetResult(position - index_count, out);
  }
};

// The extra POI set's results of one keyword search, in distance order: the
// (distance, result) pairs live in the state's pair area behind the set.
struct ExtraPair {
  int32_t distance;
  int32_t index;
};
struct ExtraSource {
  TmqExtraPoiSearch* set = nullptr;
  ExtraPair* pairs = nullptr;
  int32_t count = 0;
  // The extra index's results keep their pairs here.
  std::vector<ExtraPair> index_pairs;
  bool from_index = false;
  // Fills the result of pair `k`: position, name, class and district; its
  // source kind marks it as the extra set's, its handle is the row's number
  // (the extra index's results: their block).
  int fetch(int32_t k, TmqPoiResult* out) const {
    *out = TmqPoiResult{};
    const int32_t j = pairs[k].index;
    if (from_index) {
      if (tmq_poi_GetExtraResult(j, out) != 0) return -1;
      out->score = pairs[k].distance;
      return 0;
    }
    int32_t x = 0, y = 0;
    const char* name = nullptr;
    if (tmq_dal_extra_poi_get_result(set, j, &x, &y, &name, nullptr) != 0) return -1;
    out->x = x;
    out->y = y;
    if (name != nullptr) {
      char16_t wide[2 * kKeywordChars] = {};
      tmq_port_GbkToWcs(name, wide, 2 * kKeywordChars);
      tmq_poi_CopyName(out->name, kKeywordChars, wide);
    }
    int32_t category = 0, district = 0;
    if (tmq_dal_extra_poi_get_names(set, j, &category, &district, nullptr, nullptr) != 0) return -1;
    out->class_code = static_cast<uint32_t>(category);
    out->district = district;
    out->kind = kTmqPoiSourceExtra;
    out->handle = tmq_dal_extra_poi_get_value(set, j);
    out->score = pairs[k].distance;
    return 0;
  }
};

// Searches the open extra POI set (the text search for the text matcher, the
// name search for the initials) in one district, or all with none, and puts
// its results in distance order from the reference point, equal distances
// in the set's order. The number of results, at most `capacity`.
int32_t search_extra_set(TmqPoiModuleState* s, const TmqPoiMatcher& m, int32_t district, const int32_t* codes,
                         int32_t code_count, int32_t capacity, ExtraSource* out) {
  auto* set = static_cast<TmqExtraPoiSearch*>(s->extra_work);
  // The pair area was sized by the list capacity of the set's opening.
  capacity = std::min(capacity, s->extra_pair_room);
  if (set == nullptr || s->extra_pairs == nullptr || capacity <= 0) return 0;
  const int32_t district_count = district > 0 ? 1 : 0;
  const int32_t found = m.kind == 1
                            ? tmq_dal_extra_poi_search_name(set, m.narrow, district_count, &district, code_count, codes)
                            : tmq_dal_extra_poi_search_text(set, m.text, district_count, &district, code_count, codes);
  const int32_t n = std::min(found, capacity);
  if (n <= 0) return 0;
  auto* pairs = reinterpret_cast<ExtraPair*>(s->extra_pairs);
  for (int32_t j = 0; j < n; ++j) {
    int32_t x = 0, y = 0;
    tmq_dal_extra_poi_get_result(set, j, &x, &y, nullptr, nullptr);
    const ExtraPair pair{tmq_geo_MapDistanceInt(s->reference.x, s->reference.y, x, y), j};
    int32_t at = j;
    while (at > 0 && pairs[at - 1].distance > pair.distance) {
      pairs[at] = pairs[at - 1];
      --at;
    }
    pairs[at] = pair;
  }
  out->set = set;
  out->pairs = pairs;
  out->count = n;
  return n;
}

// Searches the extra POI index when the data set has one and no extra set
// is open, with the same matcher, district and classes, and puts its results
// in distance order as the set's. The number of results, at most `capacity`.
int32_t search_extra_index(TmqPoiModuleState* s, const TmqPoiMatcher& m, int32_t district, const int32_t* codes,
                           int32_t code_count, int32_t capacity, ExtraSource* out) {
  if (s->extra_work != nullptr || s->extra_index_state == kTmqExtraIndexNone || capacity <= 0) return 0;
  if (tmq_poi_EnsureExtraIndex() != 0) return 0;
  const bool narrow = m.kind == 1;
  const void* text = narrow ? static_cast<const void*>(m.narrow) : static_cast<const void*>(m.text);
  const int32_t district_count = district > 0 ? 1 : 0;
  const int32_t found =
      tmq_poi_ExtraKeywordSearch(text, narrow ? 1 : 0, district_count, &district, code_count, codes);
  const int32_t n = std::min(found, capacity);
  if (n <= 0) return 0;
  out->index_pairs.resize(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) {
    TmqPoiResult r;
    const int32_t d = tmq_poi_GetExtraResult(j, &r) == 0
                          ? tmq_geo_MapDistanceInt(s->reference.x, s->reference.y, r.x, r.y)
                          : std::numeric_limits<int32_t>::max();
    const ExtraPair pair{d, j};
    int32_t at = j;
    while (at > 0 && out->index_pairs[at - 1].distance > pair.distance) {
      out->index_pairs[at] = out->index_pairs[at - 1];
      --at;
    }
    out->index_pairs[at] = pair;
  }
  out->pairs = out->index_pairs.data();
  out->from_index = true;
  out->count = n;
  return n;
}

// Hands out the results of the main engines and the extra set merged by
// distance from the reference point: the nearer first, the extra result
// first at equal distances.
struct Producer {
  const MainSource& main;
  const ExtraSource& extra;
  int32_t main_count;
  TmqMapPoint reference;
  int32_t main_at = 0, extra_at = 0;
  int32_t pending = -1;  // the distance of the next main result, -1 none read yet
  bool last_main = false;
  int produce(TmqPoiResult* slot) {
    const bool main_left = main_at < main_count, extra_left = extra_at < extra.count;
    if (main_left && extra_left && pending < 0) {
      if (main.fetch(main_at, slot) != 0) {
        ++main_at;
        return -1;
      }
      pending = tmq_geo_MapDistanceInt(reference.x, reference.y, slot->x, slot->y);
    }
    last_main = main_left && (!extra_left || pending < extra.pairs[extra_at].distance);
    if (last_main) {
      pending = -1;
      return main.fetch(main_at++, slot);
    }
    if (!extra_left) return -1;
    return extra.fetch(extra_at++, slot);
  }
  // The main position of the result just taken.
  int32_t main_position() const { return main_at - 1; }
};

// The detail buffer: its head, the text area and one entry per list position.
TmqPoiDetailBuffer* new_detail_buffer(const TmqPoiModuleState* s) {
  const int32_t cap = s->settings.list_capacity;
  const int64_t text = int64_t{cap} * s->settings.detail_text_bytes;
  const int64_t head = (sizeof(TmqPoiDetailBuffer) + 7) & ~size_t{7};
  const int64_t bytes =
      head + ((text + 7) & ~int64_t{7}) + int64_t{cap} * static_cast<int64_t>(sizeof(TmqPoiDetailEntry));
  auto* mem = static_cast<uint8_t*>(tmq_poi_Alloc(bytes));
  if (mem == nullptr) return nullptr;
  auto* b = new (mem) TmqPoiDetailBuffer{};
  b->text = mem + head;
  b->text_size = static_cast<int32_t>(text);
  b->entries = new (mem + head + ((text + 7) & ~int64_t{7})) TmqPoiDetailEntry[cap];
  return b;
}

void clear_detail_buffer(const TmqPoiModuleState* s) {
  TmqPoiDetailBuffer* b = s->detail;
  if (b == nullptr) return;
  b->used = 0;
  std::memset(b->text, 0, static_cast<size_t>(b->text_size));
  for (int32_t i = 0; i < s->settings.list_capacity; ++i) b->entries[i] = TmqPoiDetailEntry{};
}

// The detail entry of an index result at its list position, its texts (and
// member list) appended when they fit; a result whose texts do not fit keeps
// an empty entry and loses its member flag.
void fill_index_detail(TmqPoiModuleState* s, int32_t at, TmqPoiResult* r) {
  TmqPoiDetailBuffer* b = s->detail;
  TmqPoiDetailEntry& e = b->entries[at];
  e = TmqPoiDetailEntry{};
  const int32_t size = tmq_poi_GetPoiDetailSize(r);
  if (size < 0 || b->used + size > b->text_size) {
    r->flag &= ~kTmqPoiMemberFlag;
    return;
  }
  const int32_t limit = s->settings.member_limit;
  if (r->flag & kTmqPoiMemberFlag) {
    // The member list follows the texts, as much of it as the area holds.
    const int32_t room = (b->text_size - b->used - size) / 4;
    int32_t want = room;
    if (limit < 0) want = std::min(want, -limit);
    e.members = want > 0 ? reinterpret_cast<TmqPoiCode*>(b->text + b->used + size) : nullptr;
    e.member_capacity = std::max(want, 0);
  }
  if (tmq_poi_GetPoiDetail(r, &e, b->text + b->used, size) != 0) {
    e = TmqPoiDetailEntry{};
    r->flag &= ~kTmqPoiMemberFlag;
    return;
  }
  int32_t used = size;
  if (e.members != nullptr) {
    const int32_t kept = std::min<int32_t>(e.member_count, e.member_capacity);
    e.member_capacity = kept;
    if (limit < 0) e.member_count = static_cast<uint16_t>(std::min<int32_t>(e.member_count, -limit));
    used += kept * 4;
    if (kept == 0) e.members = nullptr;
  }
  b->used = (b->used + used + 3) & ~3;
}

// The detail entry of a result of the keyword engine or the extra index at
// its list position: its record's texts appended when they fit, else an
// empty entry.
void fill_record_detail(TmqPoiModuleState* s, int32_t at, const TmqPoiResult* r) {
  TmqPoiDetailBuffer* b = s->detail;
  TmqPoiDetailEntry& e = b->entries[at];
  e = TmqPoiDetailEntry{};
  const int32_t size = tmq_poi_GetDetailSize(r);
  if (size <= 0 || b->used + size > b->text_size) return;
  if (tmq_poi_GetDetailTexts(r, &e, b->text + b->used) != 0) {
    e = TmqPoiDetailEntry{};
    return;
  }
  b->used = (b->used + size + 3) & ~3;
}

// Whether a keyword engine result is a POI the index engine already gave:
// the same position and name as an accepted index result.
bool found_by_index(const TmqPoiResult* accepted, int32_t count, const std::vector<uint8_t>& from_index,
                    const TmqPoiResult& candidate) {
  for (int32_t i = 0; i < count; ++i)
    if (from_index[static_cast<size_t>(i)] != 0 && accepted[i].x == candidate.x && accepted[i].y == candidate.y &&
        tmq_util_WcsCmp2(accepted[i].name, candidate.name) == 0)
      return true;
  return false;
}

// Whether the candidate is a duplicate of an accepted result (hook 2).
bool duplicate(const TmqPoiHooks& h, int mode, const TmqPoiResult* accepted, int32_t count,
               const TmqPoiResult* candidate) {
  if (h.duplicate == nullptr) return false;
  for (int32_t i = count - 1; i >= 0; --i)
    if (h.duplicate(mode, &accepted[i], candidate) != 0) return true;
  return false;
}

}  // namespace

int32_t tmq_poi_WcsLen(const char16_t* s, int32_t capacity) {
  int32_t n = 0;
  while (s != nullptr && n < capacity && s[n] != 0) ++n;
  return n;
}

void tmq_poi_CopyName(char16_t* out, int32_t capacity, const char16_t* in) {
  if (out == nullptr || capacity <= 0) return;
  const int32_t n = tmq_poi_WcsLen(in, capacity - 1);
  for (int32_t i = 0; i < n; ++i) out[i] = in[i];
  out[n] = 0;
}

int tmq_poi_SelectMatcher(const char16_t* keyword, int matcher, TmqPoiMatcher* out) {
  *out = TmqPoiMatcher{};
  char16_t cut[kKeywordChars];
  tmq_poi_CopyName(cut, kKeywordChars, keyword);
  const char16_t* argument = nullptr;
  out->kind = tmq_util_SelectNameMatcher(cut, matcher, out->letters, kKeywordChars, &argument);
  if (out->kind == 1) {
    for (int i = 0; i < kKeywordChars - 1 && out->letters[i] != 0; ++i)
      out->narrow[i] = static_cast<char>(out->letters[i]);
    out->text = out->letters;
  } else if (out->kind == 2) {
    // The matcher hands back the caller's text: keep our own cut copy.
    std::memcpy(out->letters, cut, sizeof cut);
    out->text = out->letters;
  }
  return out->kind;
}

bool tmq_poi_NameMatches(const TmqPoiMatcher& m, const char16_t* name) {
  if (m.text == nullptr || m.text[0] == 0) return true;
  if (m.kind == 1) return tmq_util_WcsFindPinyin(name, m.text) != nullptr;
  return tmq_util_FoldFind(name, m.text) != nullptr;
}

uint32_t tmq_poi_TextMarks(const char16_t* name, const char16_t* keyword, const char16_t* mapped) {
  uint32_t marks = 0;
  const char16_t* hit = tmq_util_FoldFind(name, keyword);
  if (hit == nullptr && mapped != nullptr && mapped[0] != 0) hit = tmq_util_FoldFind(name, mapped);
  uint32_t position = kTmqPoiMarkNoPosition;
  if (hit != nullptr) {
    marks |= kTmqPoiMarkSubstring;
    position = static_cast<uint32_t>(hit - name);
  } else {
    const char16_t one[2] = {keyword[0], 0};
    const char16_t* first = keyword[0] != 0 ? tmq_util_FoldFind(name, one) : nullptr;
    if (first == nullptr && mapped != nullptr && mapped[0] != 0) {
      const char16_t other[2] = {mapped[0], 0};
      first = tmq_util_FoldFind(name, other);
    }
    if (first != nullptr) position = static_cast<uint32_t>(first - name);
  }
  if (position > kTmqPoiMarkNoPosition) position = kTmqPoiMarkNoPosition;
  return marks | position << kTmqPoiMarkPosShift;
}

int tmq_poi_PrepareSearch(int mode, int pinyin, int32_t district) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return kTmqPoiModNoState;
  // Online, the service searches: the modes it answers open no data here
  // (the road and crossing search has no online form in this engine and
  // keeps the card's data).
  if (tmq_poi_OnlineSearchOn() && mode != kTmqPoiModeDistricts && mode != kTmqPoiModeDistrictAll &&
      mode != kTmqPoiModeDistrictName && mode != kTmqPoiModeRoads)
    return 0;
  const uint8_t not_pinyin = pinyin ? 0 : 1;
  if (mode == tmq_poi_CurrentMode(s) && district == s->params.district) {
    const bool reopen = mode == kTmqPoiModeKeyword || mode == kTmqPoiModeKeywordAll || mode == kTmqPoiModeRoads;
    if (!reopen || s->not_pinyin == not_pinyin) return 0;
  }
  if (!s->params_by_caller) s->params.district = district;
  s->not_pinyin = not_pinyin;
  tmq_poi_FreeResults();
  int status = 0;
  if (mode == kTmqPoiModeKeyword || mode == kTmqPoiModeKeywordAll) {
    const uint32_t options = s->settings.options;
    if ((options & kTmqPoiOptDetailBuffer) && s->detail == nullptr) s->detail = new_detail_buffer(s);
    if (options & kTmqPoiOptKeywordEngine) {
      s->params.max_results = s->settings.list_capacity;
      status = tmq_poi_OpenDistrictData(&s->params);
      int32_t level_code = 0;
      TmqDistrictInfo info{};
      if (status != 0 && tmq_dal_get_district(s->params.district, &info) == 0 && info.level >= 2) {
        // The district's own data may be its parent's file.
        const int32_t own = s->params.district;
        s->params.district = info.parent;
        status = tmq_poi_OpenDistrictData(&s->params);
        s->params.district = own;
      }
      (void)level_code;
    }
    if (options & kTmqPoiOptIndexEngine) {
      // Initials through the letter index, texts through the character index.
      TmqPoiSearchParams p = s->params;
      if (!s->params_by_caller) p.index_kind = pinyin ? 0 : 1;
      const int index_status = tmq_poi_OpenIndex(&p);
      if (index_status == 0)
        status = 0;
      else if (!(options & kTmqPoiOptKeywordEngine))
        status = index_status;
    }
  } else if (mode == kTmqPoiModeRoads) {
    s->params.max_results = s->settings.list_capacity;
    status = tmq_poi_OpenCrossingData(&s->params);
  }
  s->params_by_caller = false;
  tmq_poi_SetCurrentMode(s, status == 0 ? mode : 0);
  return status;
}

int tmq_poi_BeginSearchMode(int mode, int32_t district, int pinyin) {
  return tmq_poi_PrepareSearch(mode, pinyin, mode == kTmqPoiModeKeyword ? district : -1);
}

int32_t tmq_poi_RunKeywordSearch(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t district,
                                 const int32_t* codes, int32_t code_count) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  const int mode = district <= 0 ? kTmqPoiModeKeywordAll : kTmqPoiModeKeyword;
  s->list1_count = 0;
  s->road_count = 0;
  s->reference = point != nullptr ? *point : TmqMapPoint{};
  // With online search on the online service answers into list 1.
  if (tmq_poi_OnlineSearchOn()) return tmq_poi_OnlineKeywordRequest(keyword, mode, point, district, codes, code_count);
  if (tmq_poi_OnlineList1Active()) tmq_poi_StopOnlineList1();
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(keyword, matcher, &m) == 0) return 0;
  if (code_count < 0 || (code_count > 0 && codes == nullptr)) code_count = 0;
  if (code_count > kTmqPoiQueryMaxList - 1) code_count = kTmqPoiQueryMaxList - 1;
  const int32_t capacity = s->settings.list_capacity;
  // The extra POI set first: it leaves the main engines the rest of the list,
  // and none when it fills the list.
  ExtraSource extra;
  if (search_extra_set(s, m, district, codes, code_count, capacity, &extra) == 0)
    search_extra_index(s, m, district, codes, code_count, capacity, &extra);
  if (extra.count < capacity && tmq_poi_PrepareSearch(mode, m.kind == 1, district) != 0) {
    s->params.max_results = capacity;
    if (extra.count == 0) return 0;
  }
  s->params.max_results = capacity;
  clear_detail_buffer(s);
  int32_t province = 0;
  tmq_dal_get_district_at_level(s->params.district, kProvinceLevel, &province);
  const int district_flag = province > 0 ? 1 : 0;
  const int32_t list_district = s->params.district;
  const bool narrow = m.kind == 1;
  const void* text = narrow ? static_cast<const void*>(m.narrow) : static_cast<const void*>(m.text);

  MainSource main;
  const bool main_searched = extra.count < capacity && tmq_poi_CurrentMode(s) == mode;
  if (main_searched && (s->settings.options & kTmqPoiOptIndexEngine)) {
    const int n = tmq_poi_IndexSearch(text, district_flag, &list_district, code_count, codes);
    if (n > 0) main.index_count = n;
  }
  if (main_searched && (s->settings.options & kTmqPoiOptKeywordEngine)) {
    const int n = tmq_poi_KeywordSearch(text, narrow ? 1 : 0, district_flag, &list_district, code_count, codes);
    if (n > 0) main.keyword_count = n;
  }
  const int32_t main_count = std::min(main.total(), capacity - extra.count);
  const int32_t total = main_count + extra.count;

  // The mapped copy the text marker tries second.
  char16_t mapped[kKeywordChars] = {};
  if (!narrow) {
    tmq_poi_CopyName(mapped, kKeywordChars, m.text);
    if (tmq_util_MapWideChars1(mapped) == 0) tmq_util_MapWideChars2(mapped);
    if (tmq_util_WcsCmp2(mapped, m.text) == 0) mapped[0] = 0;
  }
  tmq_poi_SetField(&s->flags, kTmqPoiFlagAppliedShift, 0xF, narrow ? 4 : 0);
  const TmqPoiHooks hooks = s->hooks;
  Producer producer{main, extra, main_count, s->reference};
  // Which list places the index engine filled: the keyword engine finds the
  // same POIs again in the province files.
  std::vector<uint8_t> index_taken(static_cast<size_t>(std::max<int32_t>(total, 0)), 0);
  int32_t out = 0;
  for (int32_t i = 0; i < total; ++i) {
    TmqPoiResult* slot = &s->list1[out];
    if (producer.produce(slot) != 0) continue;
    if (producer.last_main && producer.main_position() >= main.index_count &&
        found_by_index(s->list1, out, index_taken, *slot))
      continue;
    const bool from_index = producer.last_main && producer.main_position() < main.index_count;
    if (duplicate(hooks, mode, s->list1, out, slot)) continue;
    if (s->detail != nullptr && from_index)
      fill_index_detail(s, out, slot);
    else if (s->detail != nullptr && (producer.last_main || extra.from_index))
      fill_record_detail(s, out, slot);
    if (hooks.post != nullptr) hooks.post(mode, slot, &s->hooks);
    slot->score = -1;
    const uint32_t kept = slot->flag & ~0x3FFF00u;
    slot->flag = kept | (narrow ? kTmqPoiMarkPinyin : tmq_poi_TextMarks(slot->name, m.text, mapped));
    s->order[out] = static_cast<uint16_t>(out);
    index_taken[static_cast<size_t>(out)] = from_index ? 1 : 0;
    ++out;
  }
  s->list1_count = out;
  tmq_poi_SetField(&s->flags, kTmqPoiFlagListModeShift, 0x1F, static_cast<uint32_t>(mode));
  tmq_poi_SortResults(mode, static_cast<int32_t>((s->flags >> kTmqPoiFlagOrderShift) & 0xF));
  tmq_poi_FreeRequest();
  tmq_poi_NotifyHost(kTmqPoiMsgList1, out, out);
  return out;
}

int32_t tmq_poi_SearchKeywordPlain(const char16_t* keyword, int matcher, const TmqMapPoint* point) {
  return tmq_poi_RunKeywordSearch(keyword, matcher, point, -1, nullptr, 0);
}

void tmq_poi_FreeRequest() {
  TmqPoiModuleState* s = S();
  if (s->request == nullptr) return;
  tmq_poi_Free(s->request);
  s->request = nullptr;
}

int32_t tmq_poi_PostKeywordSearch(const char16_t* keyword, int matcher, const TmqMapPoint* point, int32_t district,
                                  const int32_t* codes, int32_t code_count) {
  TmqPoiModuleState* s = S();
  tmq_poi_ResetResults();
  TmqCore* core = tmq_hc_GetCore();
  tmq_hc_Lock(core);
  tmq_poi_FreeRequest();
  if (code_count < 0 || codes == nullptr) code_count = 0;
  if (code_count > kTmqPoiQueryMaxList - 1) code_count = kTmqPoiQueryMaxList - 1;
  const int64_t bytes = static_cast<int64_t>(sizeof(TmqPoiKeywordRequest)) + int64_t{code_count} * 4;
  uint32_t id = 0;
  if (void* mem = tmq_poi_Alloc(bytes)) {
    auto* r = new (mem) TmqPoiKeywordRequest{};
    tmq_poi_CopyName(r->keyword, kKeywordChars, keyword);
    r->word = (static_cast<uint32_t>(matcher) & 7) | static_cast<uint32_t>(code_count) << 3;
    r->codes = reinterpret_cast<int32_t*>(r + 1);
    if (code_count > 0) std::memcpy(r->codes, codes, static_cast<size_t>(code_count) * 4);
    if (point != nullptr) {
      r->x = point->x;
      r->y = point->y;
      r->has_point = true;
    }
    r->district = district;
    r->id = id = ++s->next_request_id;
    s->request = r;
  }
  tmq_hc_Unlock(core);
  // Posted also without a block: the worker then finds it is not current and skips it.
  tmq_hc_PostTask(TMQ_TASK_POI_SEARCH, id, 0);
  return 0;
}

int tmq_poi_IsCurrentRequest(uint32_t id) {
  const TmqPoiModuleState* s = S();
  return id != 0 && s->request != nullptr && s->request->id == id ? 1 : 0;
}

int32_t tmq_poi_RunPostedRequest(uint32_t id) {
  TmqPoiModuleState* s = S();
  if (!tmq_poi_IsCurrentRequest(id)) return 0;
  // The search frees the block: it runs on a copy.
  const TmqPoiKeywordRequest r = *s->request;
  const int32_t count = static_cast<int32_t>((r.word >> 3) & 0xFFFF);
  int32_t codes[kTmqPoiQueryMaxList];
  if (count > 0) std::memcpy(codes, r.codes, static_cast<size_t>(count) * 4);
  const TmqMapPoint at{r.x, r.y};
  return tmq_poi_RunKeywordSearch(r.keyword, static_cast<int>(r.word & 7), r.has_point ? &at : nullptr, r.district,
                                  codes, count);
}

int32_t tmq_poi_SearchInDistrict(TmqDistrictInfo* entry, const char16_t* keyword, int matcher, const TmqMapPoint* point,
                                 int32_t district) {
  TmqPoiModuleState* s = S();
  s->list1_count = 0;
  s->road_count = 0;
  if (entry == nullptr || !s->ready) return 0;
  // The list-2 array serves as scratch for the code list.
  int32_t* codes = reinterpret_cast<int32_t*>(s->list2);
  const int32_t room = s->settings.list2_capacity * static_cast<int32_t>(sizeof(TmqPoiResult) / 4);
  int32_t count = 0;
  const bool listed = s->current_list != nullptr && s->current_list->count > 0;
  if (!listed) {
    entry->score = 0;
    if (room > 0) codes[count++] = entry->code;
  } else if (entry->child_count < 0) {
    count = tmq_poi_ExpandDistrict(entry->code, codes, room);
  } else if (room > 0) {
    codes[count++] = entry->code;
  }
  if (s->hooks.edit_codes != nullptr) s->hooks.edit_codes(codes, &count, 400);
  if (count > room) count = room;
  if (s->hooks.host_search != nullptr && (entry->score & (1 << 17))) {
    TmqPoiMatcher m;
    if (tmq_poi_SelectMatcher(keyword, matcher, &m) == 0) return 0;
    tmq_poi_FreeResults();
    s->reference = point != nullptr ? *point : TmqMapPoint{};
    const int32_t n = s->hooks.host_search(m.kind == 1 ? m.text : nullptr, m.kind == 2 ? m.text : nullptr, district,
                                           codes, count, s->list1, s->settings.list_capacity);
    if (n >= 0) {
      const int32_t kept = n > s->settings.list_capacity ? s->settings.list_capacity : n;
      for (int32_t i = 0; i < kept; ++i) {
        s->list1[i].score = -1;
        s->order[i] = static_cast<uint16_t>(i);
        s->list1[i].flag = (s->list1[i].flag & ~0x3FFF00u) |
                           (m.kind == 1 ? kTmqPoiMarkPinyin : tmq_poi_TextMarks(s->list1[i].name, m.text, nullptr));
      }
      s->list1_count = kept;
      tmq_poi_SetField(&s->flags, kTmqPoiFlagListModeShift, 0x1F, kTmqPoiModeKeyword);
      tmq_poi_SetField(&s->flags, kTmqPoiFlagAppliedShift, 0xF, 0);
      tmq_poi_SortResults(kTmqPoiModeKeyword, static_cast<int32_t>((s->flags >> kTmqPoiFlagOrderShift) & 0xF));
      return kept;
    }
  }
  // The code list now lives in list 2's area: copy it before the search reuses anything.
  int32_t local[kTmqPoiQueryMaxList];
  if (count > kTmqPoiQueryMaxList - 1) count = kTmqPoiQueryMaxList - 1;
  std::memcpy(local, codes, static_cast<size_t>(count) * 4);
  s->list2_count = 0;
  return tmq_poi_RunKeywordSearch(keyword, matcher, point, district, local, count);
}
