// The host application record: its services, the key table and the copies of
// the map-view operations.
#include "core/startup/host_app.h"

#include <cstring>

#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/map_input.h"

namespace {

// Fills the host application record that pages and plug-ins call through, and serves the fields
// behind it. Initialisation needs the context, its host record and the map-view and TMQ_ID_GFX
// modules in place; it copies the map operations first, then sets the service pointers and the
// input defaults. Accessors of the record look it up through the global context on each call, so
// they can be called before it exists. The key table is static data instead, filled at load and
// lent to the record by pointer.
int32_t g_keyTable[TMQ_KEY_TABLE_SIZE][2];

// Clears every row first, so a reset also drops codes set later, and the unassigned rows (9 to 12,
// 56 to 58, 60 to 71) hold -1. The row number is what tmq_sys_FindKeyIndex answers, so moving a
// row changes that answer: 'A' gives 28 and 'Z' gives 53.
void FillDefaultKeys() {
  for (auto& e : g_keyTable) {
    e[0] = -1;
    e[1] = 0;
  }
  static const int32_t first[] = {13, 27, 38, 40, 37, 39, 197, 193, 196};
  for (int i = 0; i < 9; ++i) g_keyTable[i][0] = first[i];
  g_keyTable[13][0] = 124;  // F13
  g_keyTable[14][0] = 125;  // F14
  g_keyTable[15][0] = 8;    // back
  g_keyTable[16][0] = 117;  // F6
  g_keyTable[17][0] = 118;  // F7
  for (int i = 0; i < 10; ++i) g_keyTable[18 + i][0] = '0' + i;
  for (int i = 0; i < 26; ++i) g_keyTable[28 + i][0] = 'A' + i;
  g_keyTable[54][0] = 123;  // F12
  g_keyTable[55][0] = 122;  // F11
  g_keyTable[59][0] = 121;  // F10
}

// Runs during static initialisation. Without it all rows would hold 0, and a search for code 0
// would find row 0.
struct KeyTableInit {
  KeyTableInit() { FillDefaultKeys(); }
} g_keyTableInit;

// Host-table word k holds map-view slot kMapSlots[k].
constexpr int kMapSlots[TMQ_MAP_TABLE_WORDS] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,                       // 0-8
    11,  12,  13,  14,  9,   10,                                     // 9-14
    15,  16,  17,  18,                                               // 15-18
    20,  21,  22,  23,  24,  25,  26,  27,  28,                      // 19-27
    31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,            // 28-38
    52,  42,  43,  44,  46,  55,  56,  57,  59,  58,  68,  65,  69,  // 39-51
    45,  70,  71,  61,  72,  73,  74,  103, 104, 107,                // 52-61
    109, 110, 111, 112, 113,                                         // 62-66
    115, 116, 117, 118, 119, 120, 121, 122, 123,                     // 67-75
};

TmqHcMapApi* MapModule(TmqContext* c) {
  return static_cast<TmqHcMapApi*>(tmq_hc_GetModule(c, TMQ_ID_MAP));
}

TmqFn Slot(TmqHcMapApi* map, int s) {
  TmqProc* ref = tmq_sys_MapSlotRef(map, s);
  return ref ? reinterpret_cast<TmqFn>(*ref) : nullptr;
}

// Fills table words that have no slot behind them, so that calling one answers 0 instead of
// jumping through null.
int ReturnZero() { return 0; }

// Looks the slot up at call time, unlike the copied words, and puts a null view in front of the
// caller's two arguments to match TmqMapConvertFn.
int MapOp48(intptr_t a, intptr_t b) {
  TmqContext* c = tmq_hc_GetContext();
  TmqFn fn = Slot(MapModule(c), 48);
  if (!fn) return -1;
  return reinterpret_cast<TmqMapConvertFn>(fn)(nullptr, a, b);
}

int MapOp49(intptr_t a, intptr_t b) {
  TmqContext* c = tmq_hc_GetContext();
  TmqFn fn = Slot(MapModule(c), 49);
  if (!fn) return -1;
  return reinterpret_cast<TmqMapConvertFn>(fn)(nullptr, a, b);
}

// Goes through the host record's copied word, so a slot changed in the module takes effect here
// after the next copy.
intptr_t MapOp65(intptr_t a, intptr_t b, intptr_t cc) {
  TmqHostApp* h = tmq_sys_HostApp();
  if (!h || !h->mapTable[TMQ_MAPW_REDRAW_EX]) return 0;
  return reinterpret_cast<TmqMapRedrawExFn>(h->mapTable[TMQ_MAPW_REDRAW_EX])(a, b, cc);
}

// The answer tells the cause: 22 without a context, 1 without the map module, 0 for an empty slot.
// A filled slot is called with 0 and its own answer is passed on.
int MapOp19() {
  TmqContext* c = tmq_hc_GetContext();
  if (!c) return 22;
  TmqHcMapApi* map = MapModule(c);
  if (!map) return 1;
  if (!Slot(map, 19)) return 0;
  return reinterpret_cast<TmqMapSetIntFn>(Slot(map, 19))(0);
}

TmqWindowInfo* Info() {
  TmqHostApp* h = tmq_sys_HostApp();
  return h ? h->windowInfo : nullptr;
}

}  // namespace

// The operations lie in two arrays: numbers below 75 index slot directly, and 101 to 123 index
// slotHigh from 0, so 103 is slotHigh[2]. Any other number gives null.
TmqProc* tmq_sys_MapSlotRef(TmqHcMapApi* table, int slot) {
  if (!table || slot < 0) return nullptr;
  if (slot < 75) return &table->slot[slot];
  if (slot >= 101 && slot <= 123) return &table->slotHigh[slot - 101];
  return nullptr;
}

TmqFn tmq_sys_MapSlot(int slot) {
  return Slot(MapModule(tmq_hc_GetContext()), slot);
}

TmqHostApp* tmq_sys_HostApp() {
  TmqContext* c = tmq_hc_GetContext();
  return c ? c->hostApp : nullptr;
}

int32_t (*tmq_sys_KeyTable())[2] { return g_keyTable; }
void tmq_sys_ResetKeyTable() { FillDefaultKeys(); }

size_t tmq_sys_GetHostAppSize() { return sizeof(TmqHostApp); }

int tmq_sys_CopyMapApiToHost() {
  TmqContext* c = tmq_hc_GetContext();
  if (!c) return 22;
  TmqHostApp* h = c->hostApp;
  TmqHcMapApi* map = MapModule(c);
  if (!h || !map) return -1;
  // This is a snapshot: an empty slot is copied as null, so users of a word must test it, and a
  // slot filled later needs another copy. Word and slot numbers differ; word 9 takes slot 11, for
  // example.
  for (int k = 0; k < TMQ_MAP_TABLE_WORDS; ++k) h->mapTable[k] = Slot(map, kMapSlots[k]);
  h->mapTable2[0] = reinterpret_cast<TmqFn>(&MapOp48);
  h->mapTable2[1] = reinterpret_cast<TmqFn>(&MapOp49);
  h->mapTable2[2] = reinterpret_cast<TmqFn>(&ReturnZero);
  h->mapTable2[3] = Slot(map, 53);
  h->mapTable2[4] = Slot(map, 54);
  h->mapTable2[5] = Slot(map, 105);
  h->mapTable2[6] = Slot(map, 106);
  h->mapTable2[7] = Slot(map, 114);
  h->mapTable3[0] = Slot(map, 29);
  h->mapTable3[1] = Slot(map, 30);
  h->mapTable3[2] = Slot(map, 62);
  h->mapTable3[3] = Slot(map, 63);
  h->mapTable3[4] = reinterpret_cast<TmqFn>(&ReturnZero);
  h->mapTable3[5] = reinterpret_cast<TmqFn>(&ReturnZero);
  h->mapTable3[6] = Slot(map, 64);
  h->mapTable3[7] = reinterpret_cast<TmqFn>(&ReturnZero);
  h->mapTable3[8] = Slot(map, 66);
  h->mapTable3[9] = Slot(map, 67);
  return 0;
}

int tmq_sys_InitHostApp() {
  TmqContext* c = tmq_hc_GetContext();
  if (!c) return 22;
  TmqHostApp* h = c->hostApp;
  if (!h || !MapModule(c)) return -1;
  // The last required module is fetched before the first write, so a failure leaves the record
  // untouched.
  auto* gfx = static_cast<TmqGfxApi*>(tmq_hc_GetModule(c, TMQ_ID_GFX));
  if (!gfx) return -1;
  tmq_sys_CopyMapApiToHost();

  h->getMapTable = &tmq_sys_GetMapTable;
  h->getMapTable2 = &tmq_sys_GetMapTable2;
  h->getMapTable3 = &tmq_sys_GetMapTable3;
  h->setInputHooks = &tmq_sys_SetInputHooks;
  h->setMapDisplay = &tmq_sys_SetMapDisplay;
  h->setInputStop = &tmq_sys_SetInputStop;
  h->setPollFunction = &tmq_sys_SetPollFunction;
  h->setKeyCode = &tmq_sys_SetKeyCode;
  h->getInputParams = &tmq_sys_GetInputParams;
  h->setInputParams = &tmq_sys_SetInputParams;
  h->getMainWindow = &tmq_sys_GetMainWindow;
  h->getInstance = &tmq_sys_GetInstance;
  TmqPortApi* port = static_cast<TmqPortApi*>(tmq_hc_GetModule(c, TMQ_ID_PORT));
  // This module is optional: without it both scaling pointers keep what the record held.
  if (port) {
    h->scalePoint = port->scalePoint;
    h->unscalePoint = port->unscalePoint;
  }
  h->setWndProcResult = &tmq_sys_SetWndProcResult;
  h->getWndProcResult = &tmq_sys_GetWndProcResult;
  h->poll = &tmq_sys_PollMapInput;

  TmqHostInputServices& s = h->inputServices;
  s.onMapInput = &tmq_sys_OnMapInput;
  s.mapOp65 = &MapOp65;
  s.gfxSlot0 = reinterpret_cast<TmqFn>(gfx->slot[0]);
  s.mapOp19 = &MapOp19;
  s.isDragActive = &tmq_sys_IsDragActive;
  // The record borrows the static table, so later changes by tmq_sys_SetKeyCode show through it at
  // once.
  s.keyTable = g_keyTable;
  s.keyCount = TMQ_KEY_TABLE_SIZE;

  TmqInputState& in = h->input;
  in.mode = TMQ_MODE_NONE;
  in.active = 0;
  in.step = 2;
  in.word = 0;
  in.flags = TMQ_IN_DEFAULT_FLAGS;
  in.maxStep = 50;
  in.stopBits = 0;
  in.pauseMs = 0;
  in.longPressMs = 350;
  in.strokeWaitMs = 200;
  in.stepIncrement = 10;
  in.strokeCount = 0;
  // Strokes and tracks share this buffer, so writing one overwrites the other. A stroke's 1024
  // points of 4 bytes fill all 4096 bytes; a track's 512 points take the first 2048 and its 512
  // times the rest.
  in.strokePoints = reinterpret_cast<TmqPoint16*>(h->pointBuffer);
  in.trackCount = 0;
  in.trackCapacity = TMQ_TRACK_CAPACITY;
  in.trackPoints = reinterpret_cast<TmqPoint16*>(h->pointBuffer);
  in.trackTimes = reinterpret_cast<uint32_t*>(h->pointBuffer + sizeof(h->pointBuffer) / 2);
  h->messageBase = TMQ_WM_USER;
  return 0;
}

TmqFn* tmq_sys_GetMapTable() {
  TmqHostApp* h = tmq_sys_HostApp();
  return h ? h->mapTable : nullptr;
}
TmqFn* tmq_sys_GetMapTable2() {
  TmqHostApp* h = tmq_sys_HostApp();
  return h ? h->mapTable2 : nullptr;
}
TmqFn* tmq_sys_GetMapTable3() {
  TmqHostApp* h = tmq_sys_HostApp();
  return h ? h->mapTable3 : nullptr;
}

// The first matching row wins when several hold the same code. The host record must exist,
// although the table itself is static.
int tmq_sys_FindKeyIndex(int32_t code) {
  if (!tmq_sys_HostApp()) return -1;
  for (int i = 0; i < TMQ_KEY_TABLE_SIZE; ++i)
    if (g_keyTable[i][0] == code) return i;
  return -1;
}

// Changes the code alone: the row's second number stays, and a code already held by another row is
// accepted.
int tmq_sys_SetKeyCode(int index, int32_t code) {
  if (index < 0 || index >= TMQ_KEY_TABLE_SIZE) return -1;
  g_keyTable[index][0] = code;
  return index;
}

int tmq_sys_GetInputParams(TmqInputParams* p) {
  TmqHostApp* h = tmq_sys_HostApp();
  if (!p || !h) return 0;
  const TmqInputState& in = h->input;
  p->flags = in.flags;
  p->maxStep = in.maxStep;
  p->stopBits = in.stopBits;
  p->pauseMs = in.pauseMs;
  p->longPressMs = in.longPressMs;
  p->strokeWaitMs = in.strokeWaitMs;
  p->stepIncrement = in.stepIncrement;
  return 1;
}

// Answers 1 when the parameters are taken and 0 when refused, while tmq_sys_SetInputHooks and the
// setters after it answer 0 for success.
int tmq_sys_SetInputParams(const TmqInputParams* p) {
  TmqHostApp* h = tmq_sys_HostApp();
  if (!p || !h) return 0;
  TmqInputState& in = h->input;
  in.flags = p->flags;
  in.maxStep = p->maxStep;
  // The current step restarts at the new maximum.
  in.step = p->maxStep;
  in.stopBits = p->stopBits;
  in.pauseMs = p->pauseMs;
  in.longPressMs = p->longPressMs;
  in.strokeWaitMs = p->strokeWaitMs;
  // An increment of 0 or less is stored as 1, and tmq_sys_GetInputParams then reports 1.
  in.stepIncrement = p->stepIncrement > 0 ? p->stepIncrement : 1;
  return 1;
}

int tmq_sys_SetInputHooks(const TmqInputHooks* hooks) {
  if (!hooks || !tmq_hc_GetContext()) return 22;
  TmqHostApp* h = tmq_sys_HostApp();
  if (!h) return -1;
  h->hooks = *hooks;
  return 0;
}

int tmq_sys_SetMapDisplay(const TmqProc* words) {
  if (!words || !tmq_hc_GetContext()) return 22;
  TmqHostApp* h = tmq_sys_HostApp();
  if (!h) return -1;
  // Copies by the size of the field, so words must hold 13 entries.
  std::memcpy(h->mapDisplay, words, sizeof(h->mapDisplay));
  TmqHcMapApi* map = MapModule(tmq_hc_GetContext());
  // If either operation is absent, the host's copy is still updated and the answer is still 0.
  if (map && Slot(map, TMQ_MAP_SLOT_GET_HOST_PARAMS) && Slot(map, TMQ_MAP_SLOT_SET_HOST_PARAMS)) {
    static constexpr int kTarget[13] = {0, 1, 2, 19, 21, 14, 22, 17, 18, 16, 4, 23, 24};
    TmqProc record[kTmqMapHostParamWords] = {};
    // The present record is read first so that words outside kTarget go back as they were. As an
    // example of the mapping, words[3] lands in record[19].
    reinterpret_cast<TmqMapStateFn>(Slot(map, TMQ_MAP_SLOT_GET_HOST_PARAMS))(record);
    for (int i = 0; i < 13; ++i) record[kTarget[i]] = words[i];
    reinterpret_cast<TmqMapStateFn>(Slot(map, TMQ_MAP_SLOT_SET_HOST_PARAMS))(record);
  }
  return 0;
}

int tmq_sys_SetInputStop(uint32_t bits) {
  TmqHostApp* h = tmq_sys_HostApp();
  if (!h) return -1;
  // Bits above the low 16 are dropped.
  h->input.stopBits = static_cast<int16_t>(bits);
  return 0;
}

int tmq_sys_SetPollFunction(TmqPollFn poll) {
  TmqHostApp* h = tmq_sys_HostApp();
  if (!h) return -1;
  // Null brings back the default poll, so the field stays callable.
  h->poll = poll ? poll : &tmq_sys_PollMapInput;
  return 0;
}

TmqWnd tmq_sys_GetMainWindow() {
  TmqWindowInfo* w = Info();
  // Without a host record the answer is -1, and with a record but no window description it is
  // null, so a test for null alone would take -1 for a window. tmq_sys_GetInstance follows the
  // same rule.
  if (!tmq_sys_HostApp()) return reinterpret_cast<TmqWnd>(intptr_t{-1});
  return w ? w->window : nullptr;
}

void* tmq_sys_GetInstance() {
  TmqWindowInfo* w = Info();
  if (!tmq_sys_HostApp()) return reinterpret_cast<void*>(intptr_t{-1});
  return w ? w->instance : nullptr;
}

void tmq_sys_SetWndProcResult(intptr_t value) {
  if (TmqWindowInfo* w = Info()) w->result = value;
}

intptr_t tmq_sys_GetWndProcResult() {
  TmqWindowInfo* w = Info();
  return w ? w->result : -1;
}

void* tmq_sys_GetHostBlock() {
  TmqHostApp* h = tmq_sys_HostApp();
  return h ? h->hostBlock : nullptr;
}

TmqHostInputServices* tmq_sys_GetHostInputBlock() {
  TmqHostApp* h = tmq_sys_HostApp();
  return h ? &h->inputServices : nullptr;
}

int tmq_sys_GetStrokeThreshold() {
  TmqRect32 r{};
  TmqStartupLinks* links = tmq_sys_StartupLinks();
  if (links->getWindowArea && links->getWindowArea(&r, -1023) == 0) {
    // A tenth of the height with both edge rows counted: top 0 and bottom 479 give 480 / 10 = 48.
    // Fewer than 10 rows give 0 and fall through to 20.
    int height = (r.bottom - r.top + 1) / 10;
    if (height > 0) return height;
  }
  return 20;
}
