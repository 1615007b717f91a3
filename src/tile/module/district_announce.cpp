// The announcement of a new district while following a route (the phrase, then the
// province and city when they changed, then the district; the first district after
// start is not announced), and the place name the POI module leaves for a point.
#include <cstring>

#include "tile/module/map_layers.h"
#include "tile/module/map_slots.h"
#include "util/geodesy.h"

namespace {

constexpr double kPlaceNameNearMetres = 10;
using MapEventHook = int (*)(int kind, intptr_t record, intptr_t charsLeft, intptr_t unused);

// Appends text within the announcement's room: the new length.
int32_t Append(char16_t* to, int32_t length, const char16_t* text) {
  for (; text && *text && length < kAnnounceChars - 1; ++text) to[length++] = *text;
  to[length] = 0;
  return length;
}

// Provinces and cities by code: a district of level 1 is its own province, one of
// level 1 or 2 its own city.
int32_t ProvinceOf(const TmqDistrictNear& d) { return d.level <= 1 ? d.code : d.province; }
int32_t CityOf(const TmqDistrictNear& d) { return d.level <= 2 ? d.code : d.city; }

void Speak(TmqHcMapState* s, uint32_t options) {
  TmqHcMapAnnouncement& a = s->announcement;
  if (!(options & kAnnounceSpeak) || a.announced || !a.text[0]) return;
  const TmqHcMapNeighbours& n = s->neighbours;
  if (n.canPlay && n.enqueueOwned && n.canPlay(kPromptDistrict, 1) == 1)
    n.enqueueOwned(kPromptDistrict, a.text, &a.announced);
}

}  // namespace

int tmq_hc_map_AnnounceDistrictChange(TmqHcMapState* engine, uint32_t options) {
  TmqHcMapState* s = engine ? engine : tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!engine) {
    if (options == 0) {
      s->pointDistrictX = s->pointDistrictY = 0;  // the next fix looks the district up again
    } else {
      Speak(s, options);  // a prompt not yet spoken is queued again
    }
    return kMapOk;
  }
  TmqHcMapAnnouncement& a = s->announcement;
  const int32_t vehicle[2] = {s->position.x, s->position.y};
  const int rc = tmq_hc_map_RefreshPointDistrict(s, vehicle);
  if (rc != kMapOk) {
    a.announced = 1;
    return rc;
  }
  const TmqDistrictNear& d = s->pointDistrict;
  if (d.code == 0) {  // no district around the vehicle: nothing to announce
    a.announced = 1;
    return -1;
  }
  if (a.code == 0) {  // the first district counts as announced
    a.code = d.code;
    a.level = d.level;
    a.province = ProvinceOf(d);
    a.city = CityOf(d);
    a.announced = 1;
  }
  if (d.code != a.code) {
    int32_t length = 0;
    a.text[0] = 0;
    if (s->neighbours.resolvePhrase) {
      char16_t phrase[kAnnounceChars] = {};
      if (s->neighbours.resolvePhrase(kPhraseNewDistrict, phrase, kAnnounceChars) == 0) {
        phrase[kAnnounceChars - 1] = 0;
        length = Append(a.text, length, phrase);
      }
    }
    if (ProvinceOf(d) != a.province) length = Append(a.text, length, d.province_text);
    if (CityOf(d) != a.city) length = Append(a.text, length, d.city_text);
    length = Append(a.text, length, d.text);
    if (auto hook = reinterpret_cast<MapEventHook>(tmq_hc_map_HostSlot(s, kMapSlotNotify))) {
      const bool named = d.text[0] != 0;
      TmqHcMapDistrictEvent event{
          d.code,          d.province_text,        named ? d.city_text : d.province_text, named ? d.text : d.city_text,
          a.text + length, kAnnounceChars - length};
      hook(1, reinterpret_cast<intptr_t>(&event), kAnnounceChars - length, 0);
    }
    a.code = d.code;
    a.level = d.level;
    a.province = ProvinceOf(d);
    a.city = CityOf(d);
    a.announced = 0;
  }
  Speak(s, options);
  return kMapOk;
}

int tmq_hc_map_SetCachedPlaceName(const int32_t point[2], const char16_t* name) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (!point || !name) {
    s->placeNameX = s->placeNameY = 0;
    s->placeName[0] = 0;
    return kMapOk;
  }
  constexpr int32_t kRoom = static_cast<int32_t>(sizeof(s->placeName) / sizeof(s->placeName[0]));
  int32_t i = 0;
  for (; i < kRoom - 1 && name[i]; ++i) s->placeName[i] = name[i];
  s->placeName[i] = 0;
  s->placeNameX = point[0];
  s->placeNameY = point[1];
  return kMapOk;
}

void tmq_hc_map_ResetCaches() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return;
  s->pointDistrict = TmqDistrictNear{};
  s->pointDistrictX = s->pointDistrictY = 0;
  s->placeNameX = s->placeNameY = 0;
  s->placeName[0] = 0;
}

int tmq_hc_map_GetCachedPlaceName(const int32_t point[2], char16_t* text, int32_t length) {
  const TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !point || !text || length < 1) return -1;
  if ((s->placeNameX == 0 && s->placeNameY == 0) || !s->placeName[0]) return -1;
  if (tmq_geo_UnitsToDegrees(point[0], point[1], s->placeNameX, s->placeNameY) >= kPlaceNameNearMetres) return -1;
  int32_t i = 0;
  for (; i < length - 1 && s->placeName[i]; ++i) text[i] = s->placeName[i];
  text[i] = 0;
  return kMapOk;
}
