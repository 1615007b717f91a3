// What the rooms of the POI module share among themselves.
#pragma once

#include <cstdint>

#include "poi/module/poi_module.h"

// The mode a search of another thread may be cancelled in: the current mode
// as the cancelling side reads it without the core lock.
void tmq_poi_SetCurrentMode(TmqPoiModuleState* s, int mode);
int tmq_poi_LiveMode();

bool tmq_poi_OnlineBlocksPresent();
void tmq_poi_FreeDetailBuffer();
void tmq_poi_FreeRequest();
void tmq_poi_PrepareDistrictList(TmqPoiDistrictList* list);
void tmq_poi_FreeDistrictList(TmqPoiDistrictList* list);
// The list's entry of a code (not a duplicate), or null.
const TmqDistrictInfo* tmq_poi_FindListEntry(const TmqPoiDistrictList* list, int32_t code);
bool tmq_poi_IsDuplicate(const TmqDistrictInfo& e);
// The position of a code in a list's sorted code (or parent) table, its
// first entry (not a duplicate); -1 when it is not there.
int32_t tmq_poi_FindListCode(int32_t code, const TmqPoiListKey* table, int32_t count);
// The district database's ancestor of a code at a level (the code itself at
// or above its own level); 0 when there is none.
int32_t tmq_poi_DistrictAtLevel(int32_t code, int32_t level);
// Whether some list entry has the code as its parent.
bool tmq_poi_ListedAsParent(const TmqPoiDistrictList* list, int32_t code);
// Whether one of the list's duplicate entries has the code and the parent.
bool tmq_poi_DuplicateBelow(const TmqPoiDistrictList* list, int32_t code, int32_t parent);
// A record handed out while the list is current: below the list's levels it
// takes its listed ancestor's bits 17-25; from the display form's expansion
// level on its child count is negated; bit 29 is cleared.
void tmq_poi_DecorateRecord(TmqPoiDistrictList* list, int32_t display_form, TmqDistrictInfo* out);
// Appends a list entry to results, group entries after the leading run of groups.
void tmq_poi_AddOrdered(TmqDistrictInfo* out, int32_t* count, int32_t* groups, const TmqDistrictInfo& e);
// The codes of the districts a district covers (its own code first when it
// has fewer than two children), at most room: the count.
int32_t tmq_poi_ExpandDistrict(int32_t code, int32_t* codes, int32_t room);

// Name matcher of a keyword: 0 none, 1 pinyin initials (letters into
// `letters`, also as 8-bit text), 2 text (the keyword itself).
struct TmqPoiMatcher {
  int kind = 0;
  const char16_t* text = nullptr;
  char16_t letters[32] = {};
  char narrow[32] = {};
};
int tmq_poi_SelectMatcher(const char16_t* keyword, int matcher, TmqPoiMatcher* out);
// Whether a name passes the matcher (an empty keyword passes everything).
bool tmq_poi_NameMatches(const TmqPoiMatcher& m, const char16_t* name);
// The text marker's match word for a name.
uint32_t tmq_poi_TextMarks(const char16_t* name, const char16_t* keyword, const char16_t* mapped);

int32_t tmq_poi_WcsLen(const char16_t* s, int32_t capacity);
void tmq_poi_CopyName(char16_t* out, int32_t capacity, const char16_t* in);
