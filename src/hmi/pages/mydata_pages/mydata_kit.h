// What the my-data pages share: the state and services records, the store
// operations by their table slots, the list set-up, the message boxes and the
// texts they show.
#pragma once

#include <cstdint>

#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/system_pages/page_kit.h"
#include "ui/controls.h"
#include "userdata/track.h"

namespace my_page {

using namespace sys_page;

inline TmqMyDataState& My() { return tmq_hmi_MyDataState(); }
inline TmqMyDataServices& Svc() { return tmq_hmi_MyDataServices(); }

// ---- the address book (slots of its table; 22 or -1 without one) ----
namespace book {
int32_t ReminderKinds();
int32_t ReminderKind(int32_t kind, int32_t* code, char16_t* name, int32_t capacity);
int32_t FindName(const char16_t* name);
int32_t Add(TmqAddressEntry* entry);
int32_t BuildView(int16_t filter);  // without a keyword, sorted (2, 1) when asked
int32_t Sort();
int32_t Count(int32_t all);
int32_t Capacity();
int32_t Delete(int32_t position);
int32_t IndexOf(int32_t position);
int32_t Copy(int32_t position, TmqAddressEntry* out);
int32_t Replace(int32_t position, const TmqAddressEntry* entry);
int32_t DeleteAll();
int32_t ResetGroups();
int32_t FindGroup(const char16_t* name);
int32_t AddGroup(const char16_t* name, int16_t* index);
int32_t GroupCount();
int32_t GroupCapacity();
int32_t BuildGroups();
int32_t GroupName(int32_t position, char16_t* out, int32_t capacity);
int32_t GroupNumber(int32_t position, int32_t* out);
int32_t SetGroupNumber(int32_t position, int32_t number);
int32_t GroupIndex(int32_t position);
int32_t RenameGroup(int32_t position, const char16_t* name);
int32_t DeleteGroup(int32_t index);
int32_t Save();
int32_t OpenImport(const char* path);
int32_t ImportCount();
int32_t ImportGroups();
int32_t ReadImport(int32_t index, TmqAddressEntry* out);
int32_t ImportGroupName(int32_t index, char16_t* out, int32_t capacity);
int32_t Export(const char* path);
// The largest group number over all groups (0 with none).
int32_t HighestNumber();
// The number of entries in the filter (a view is built).
int32_t CountIn(int16_t filter);
// The view position of a store index, -1 when it is not in the view.
int32_t PositionOf(int32_t index);
}  // namespace book

// ---- the history tracks ----
namespace tracks {
int32_t Start();
int32_t Finish(const char16_t* name);
int32_t Delete(int32_t index);
int32_t Count();
int32_t Find(const char16_t* name);
int32_t Info(int32_t index, TmqHisTrackInfo* out);
int32_t SetInfo(int32_t index, const TmqHisTrackInfo* info);
int32_t Save();
int32_t Select(int32_t index);
}  // namespace tracks

// The entry's group index when it is in a group, else -2.
int16_t GroupOf(const TmqAddressEntry& e);
// The entry's address text (the first of its texts).
inline const char16_t* AddressOf(const TmqAddressEntry& e) { return e.extra1; }
inline char16_t* AddressOf(TmqAddressEntry& e) { return e.extra1; }
void SetGroup(TmqAddressEntry& e, int16_t group);
// A message box of HMI text n whose only button closes it.
void Note(int32_t icon, int32_t text);
// A question of kind 4 with the two buttons' actions.
void Ask2(int32_t icon, int32_t text, int32_t focus, TmqUiClickFn yes, TmqUiClickFn no);
// Event hook of the plug-in; the result is not used.
void Event(int32_t event, int32_t value);
// Opens the text-input page for the mode with the initial text.
void AskText(int32_t mode, const char16_t* initial, int32_t (*done)(int32_t, const char16_t*));
// The list of the top page: set up, redrawn, its current and first rows.
void SetupList(uint32_t id, int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle), TmqListSelectFn select);
TmqUiHandle List(uint32_t id);
int32_t Current(uint32_t id);
void SetCurrent(uint32_t id, int32_t index);
int32_t FirstRow(uint32_t id);
void SetFirstRow(uint32_t id, int32_t index);
void RedrawList(uint32_t id);
// The height of the list's rows (the list's own without rows).
int32_t RowHeight(uint32_t id);
// The refresh after a rebuilt view (M5, M51).
void RefreshRows(uint32_t id, int32_t count);
TmqUiHandle Child(TmqUiHandle row, const char* name);
void ChildText(TmqUiHandle row, const char* name, const char16_t* text);
bool Checked(TmqUiHandle box);
void Check(TmqUiHandle box, bool on);
uint8_t* Settings();
uint8_t* Config();
// The map view kept by a page with an embedded map.
void SaveView(TmqMyDataSavedView& v);
// A touch inside the embedded map: consumed.
bool InMap(const TmqUiEvent* event);
// The page on top's name.
const char* TopPageName();
void ReturnTo(const char* name);
// The pictures of a button and its three states.
void ButtonImages(const char* name, uint32_t picture);

}  // namespace my_page
