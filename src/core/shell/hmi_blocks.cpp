// The HMI data blocks and the HMI service tables.
#include "core/shell/hmi_blocks.h"

#include <cstring>
#include <string>

#include "core/hmi_hooks.h"
#include "core/port_api.h"
#include "core/shell/config_fields.h"
#include "core/shell/shell.h"
#include "core/startup/links.h"
#include "core/startup/resource_sets.h"
#include "core/startup/startup.h"
#include "hml/hml_file.h"
#include "platform/config.h"
#include "hml/hml_scale.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "hwr/hwr.h"
#include "util/byte_io.h"
#include "util/des.h"

namespace {

// The fixed part of the allocation, and its optional parts.
constexpr size_t kFixedSize = 98832;
// Already contained in the fixed size: it is taken off when the block is not configured, whereas
// the extra configuration area is added when it is.
constexpr size_t kExtraRecord = 588;
constexpr size_t kExtraConfigArea = 1648;
constexpr size_t kTableEntries = 11;


// Carves the records out of the allocation in the order of the plan.
class Carver {
 public:
  // Holds a position in memory that belongs to the caller; it neither allocates nor frees.
  Carver(uint8_t* base, size_t size) : base_(base), size_(size) {}
  void* Take(size_t n) {
    // Each record starts on a multiple of 8: after 13 used bytes the next one begins at 16.
    used_ = (used_ + 7) & ~size_t{7};
    // A request that does not fit gives null, so tmq_hmi_DataBlocksSize has to cover everything
    // that tmq_hmi_CreateDataBlocks takes.
    if (used_ + n > size_) return nullptr;
    void* p = base_ + used_;
    used_ += n;
    return p;
  }
  size_t used() const { return used_; }

 private:
  uint8_t* base_;
  size_t size_;
  size_t used_ = 0;
};

TmqPortApi* Port() { return static_cast<TmqPortApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_PORT)); }

// The picture service's buffer: its record, the picture buffer and, with
// extra KB configured, the cache. Sized by the service itself, since its
// record is larger than the fixed figure on a 64-bit build.
uint32_t PictureAreaSize(const uint8_t* config) {
  // Read as signed, so a zero or negative figure means no cache.
  const int32_t kb = rd_i16(config + hmi_cfg::kPictureExtraKb);
  const int32_t w = rd_u16(config + hmi_cfg::kScreenWidth), h = rd_u16(config + hmi_cfg::kScreenHeight);
  return tmq_pic_BufferSize(w, h, kb > 0 ? static_cast<uint32_t>(kb) * 1024u : 0u);
}

// Sizes from 1 to 1048575 are kept; anything larger counts as 0, and the recogniser then gets no
// memory.
uint32_t RecogniserSize(uint32_t size) { return size >= 1 && size <= 0xFFFFF ? size : 0; }


// Forwarders of the string table to the base services' conversions.
int BaseConvert25(const char* source, char16_t* destination, int capacity) {
  return tmq_sys_Utf8ToWide(source, destination, capacity);
}
int BaseConvert26(const char* source, char16_t* destination, int capacity) {
  return tmq_sys_GbkToWide(source, destination, capacity);
}

// Fills slot 0 of the service table and hands its argument back unchanged.
intptr_t PassThrough(intptr_t value) { return value; }

}  // namespace


uint32_t tmq_hmi_ReservedHwrContextSize() { return RecogniserSize(tmq_hwr_GetContextSize()); }

// The size of the single allocation. Its conditions must stay the same as those in
// tmq_hmi_CreateDataBlocks: a part added there needs its bytes added here.
size_t tmq_hmi_DataBlocksSize(const uint8_t* config, uint32_t recogniserContextSize) {
  static const uint8_t kZero[hmi_cfg::kRecordSize] = {};
  // A missing configuration is treated as all zeros, which leaves out the optional parts it
  // controls.
  if (!config) config = kZero;
  size_t size = kFixedSize;
  if (rd_u16(config + hmi_cfg::kExtraConfigArea) != 0) size += kExtraConfigArea;
  size += RecogniserSize(recogniserContextSize);
  size += PictureAreaSize(config);
  if (config[hmi_cfg::kExtraHmiBlock] == 0) size -= kExtraRecord;
  return size;
}

void* tmq_hmi_GetDataBlock(TmqContext* context, int number) {
  if (!context) return nullptr;
  // Answered before the block table is looked at, because the plugin state hangs on the context
  // itself and is there without the blocks.
  if (number == TMQ_HMI_BLOCK_PLUGIN_STATE) return context->pluginState;
  TmqHmiBlocks* b = context->hmiBlocks;
  if (!b || !b->table) return nullptr;
  // Table order: 1, 2, 3, 4, 5, 6, 7, 9, 10, 8, 11.
  static const int kIndex[12] = {-1, 0, 1, 2, 3, 4, 5, 6, 9, 7, 8, 10};
  // Keeps the index within the table; entry 0 of kIndex is a filler that is never read.
  if (number < 1 || number > 11) return nullptr;
  // Block numbers and table positions part from 8 on: block 8 is at position 9, block 9 at 7 and
  // block 10 at 8.
  return b->table[kIndex[number]];
}

// Fills the engine's creation parameters from fixed figures and the configuration. The state array
// may be null; the parts that need its records are then skipped.
void tmq_hmi_SetupCreateParams(TmqCreateParams* p, void** state, const uint8_t* config) {
  if (!p || !config) return;
  auto* version = state ? static_cast<TmqHmiVersionRecord*>(state[TMQ_HMI_ENTRY_VERSION]) : nullptr;
  if (version) {
    p->unitIdText = version->unitId;
    p->hmiRecordB = version->recordB;
  }
  p->hisTrackCapacity = 15;
  p->oftenUsedCapacity = 8;
  p->hisPosCapacity = 100;
  p->userCameraCapacity = 500;
  p->addressBookCapacity = rd_i16(config + hmi_cfg::kAddressBookCapacity);
  p->countC = 20;
  p->countD = 5;
  p->avoidRoadCapacity = 64;
  p->countE = 6;
  p->countF = rd_i16(config + hmi_cfg::kCountF);
  p->countG = 20;
  p->countH = 20;
  p->countI = 74;
  const int32_t memory = rd_i16(config + hmi_cfg::kEngineMemory);
  // Values up to 1024 are megabytes, larger ones kilobytes: 64 gives 67108864 bytes, 2048 gives
  // 2097152. Zero or less leaves the heap size as the caller set it.
  if (memory > 0) p->dataHeapSize = static_cast<uint32_t>(memory) * (memory <= 1024 ? 1048576u : 1024u);
  const int16_t w = rd_i16(config + hmi_cfg::kScreenWidth), h = rd_i16(config + hmi_cfg::kScreenHeight);
  p->screenWidth = w;
  p->screenHeight = h;
  const int16_t sw = rd_i16(config + hmi_cfg::kSurfaceWidth), sh = rd_i16(config + hmi_cfg::kSurfaceHeight);
  // The surface size counts only when both sides are set; otherwise both fall back to the screen
  // size, never one of each.
  p->surfaceWidth = sw && sh ? sw : w;
  p->surfaceHeight = sw && sh ? sh : h;
  p->colorDepth = static_cast<int16_t>(tmq_sys_GetColourDepth());
  // Starts from the flags the caller passed in; bits not named below keep their value.
  uint32_t f = p->createFlags | (1u << 20);
  if (config[hmi_cfg::kMultiRoute]) {
    // Bits 19 and 24 exclude each other, so setting one always clears the other.
    f = (f | (1u << 19)) & ~(1u << 24);
  } else {
    f = (f | (1u << 24)) & ~(1u << 19);
  }
  f = (f & ~(1u << 3)) | (1u << 2) | (1u << 11) | (1u << 22) | (1u << 23);
  f |= TMQ_CF_TRANSIT;  // the bus pages plan journeys on the card's transit files
  f |= TMQ_CF_EVENTS_MODULE;  // traffic along the route and on the map, from the traffic link
  if (config[hmi_cfg::kGlLevel])
    f |= 1u << 25;
  else
    f &= ~(1u << 25);
  // Uses the depth stored above, so that assignment has to come first.
  if (p->colorDepth > 16) f |= 1u << 10;
  // Bits 0 and 1 form one field, cleared as a whole before it is set to 1.
  if (config[hmi_cfg::kExtraHmiBlock]) f = (f & ~3u) | 1u;
  p->createFlags = f;
  static const uint8_t kEdition[4] = {0, 'a', 'b', 'e'};
  const uint8_t edition = config[hmi_cfg::kMapEdition];
  // The low byte carries the edition letter: 1 gives 'a', 2 gives 'b', 3 gives 'e', anything else
  // 0. The other bits are kept.
  p->displayFlags = (p->displayFlags & ~0xFFu) | (edition >= 1 && edition <= 3 ? kEdition[edition] : 0);
  // A run may give the GL renderer its tile workers (setting config.gl_workers,
  // 1 or 2): the display mode's worker count, with the data heap it needs.
  const std::string workers = plat::config_value("config.gl_workers");
  if (workers == "1" || workers == "2")
    p->displayFlags = (p->displayFlags & ~0xF00u) | static_cast<uint32_t>(workers[0] - '0') << 8;
  if (state && state[TMQ_HMI_ENTRY_PAGE_WIDE]) static_cast<TmqHmiPageWide*>(state[TMQ_HMI_ENTRY_PAGE_WIDE])->word = -1;
}

// Callers reach these functions by slot number, so the numbers are part of the interface. Slots
// not set here keep what they held, which is zero after tmq_hmi_CreateDataBlocks.
void tmq_hmi_InstallServiceApi(TmqHmiServiceApi* t) {
  if (!t) return;
  // The cast drops the signature; a caller has to cast the slot back to the function's real type
  // before the call.
  auto set = [t](int slot, auto fn) { t->slot[slot] = reinterpret_cast<TmqFn>(fn); };
  set(0, &PassThrough);
  set(1, &tmq_hml_IsWriteMode);
  set(2, &tmq_hml_OpenLocked);
  set(3, &tmq_hml_OpenRawFileLocked);
  set(4, &tmq_hml_CloseLocked);
  set(5, &tmq_hml_Read);
  set(6, &tmq_hml_Write);
  set(7, &tmq_hml_Flush);
  set(8, &tmq_hml_Seek);
  set(9, &tmq_hml_Tell);
  set(10, &tmq_hml_GetSize);
  set(11, &tmq_port_GetTickCount);
  set(13, &tmq_sys_CreateDirectory);
  set(28, &tmq_hml_FilterImage);
  set(29, &tmq_hmi_GetStartupPicture);
  set(31, &tmq_sys_MessageBox);
  set(40, &tmq_hmi_LoadString);
  set(41, &tmq_pic_GetBuffer);
  set(43, &tmq_des_Cipher);
  set(50, &tmq_hmi_LoadResourceDll);
  set(51, &tmq_hmi_LoadLayerFile);
  set(57, &tmq_hmi_AdjustTimeRecord);
  set(58, &tmq_hmi_AddHours);
  set(60, &tmq_sys_PollInput);
  set(66, &tmq_hmi_KeepProcessWord);
  set(71, &tmq_hml_ReadLine);
  // The widget, page and command services come with their modules.
}

void tmq_hmi_InstallStringApi(TmqHmiStringApi* t) {
  if (!t) return;
  // Slots 0 to 15 are the widget toolkit's; 16 and 18 forward to the base
  // services' conversions; 17 stays empty.
  t->slot[16] = reinterpret_cast<TmqFn>(&BaseConvert25);
  t->slot[18] = reinterpret_cast<TmqFn>(&BaseConvert26);
}

void tmq_hmi_InstallOutsideApi(TmqHmiOutsideApi* t) {
  if (!t) return;
  t->slot[0] = reinterpret_cast<TmqFn>(&tmq_hmi_SetHeadlightState);
  t->slot[4] = reinterpret_cast<TmqFn>(&tmq_hmi_SwitchResourceSet);
}

int tmq_hmi_SwitchResourceSet(TmqResourceSetRequest* request) {
  TmqHmiResourceRecord* r = tmq_hmi_Resources();
  // Without a resource record the sets are passed as null and the request still goes through.
  return tmq_hmi_SwitchResourceSetOf(tmq_sys_PageManagerOps(), r ? &r->sets : nullptr, request);
}

// Stores the value in one word that lasts as long as the process and returns its address. The word
// is shared: after calls with 5 and then 7, both returned pointers read 7.
intptr_t* tmq_hmi_KeepProcessWord(intptr_t value) {
  static intptr_t word = 0;
  word = value;
  return &word;
}

// Makes one zeroed allocation, carves all records from it, publishes it in the context and then
// fills in the parameters and service tables. Returns -1 without a context, port or memory, else
// 0.
int tmq_hmi_CreateDataBlocks(TmqContext* context, TmqCreateParams* params) {
  TmqPortApi* port = Port();
  if (!context || !port || !port->alloc) return -1;
  const uint8_t* config = tmq_hmi_Config();
  static const uint8_t kZero[hmi_cfg::kRecordSize] = {};
  const uint8_t* cfg = config ? config : kZero;
  // Asked once and used both for the total and for the carving, so the two cannot differ.
  const uint32_t hwrSize = tmq_hmi_ReservedHwrContextSize();
  const size_t size = tmq_hmi_DataBlocksSize(cfg, hwrSize);
  auto* base = static_cast<uint8_t*>(port->alloc(size));
  if (!base) return -1;
  // Later code relies on the zeros: optional entries that are not carved stay null and unset
  // service slots stay empty.
  std::memset(base, 0, size);
  Carver c(base, size);
  // Must be the first piece taken: it then lies at the start of the allocation, and
  // tmq_hmi_FreeDataBlocks frees everything through this pointer.
  auto* blocks = static_cast<TmqHmiBlocks*>(c.Take(sizeof(TmqHmiBlocks)));
  blocks->table = static_cast<void**>(c.Take(kTableEntries * sizeof(void*)));
  blocks->accessor = &tmq_hmi_GetDataBlock;
  void** table = blocks->table;
  // Block 1 is the configuration record itself, not a copy, so it is not part of this allocation.
  table[0] = config ? const_cast<uint8_t*>(config) : nullptr;
  table[1] = c.Take(TMQ_BITMAP_ID_WORDS * sizeof(int32_t));
  auto** state = static_cast<void**>(c.Take(TMQ_HMI_ENTRY_COUNT * sizeof(void*)));
  table[2] = state;
  state[TMQ_HMI_ENTRY_MAIN] = c.Take(hmi_set::kSize);
  // From here the position follows the table order used by tmq_hmi_GetDataBlock, not the block
  // number.
  table[6] = c.Take(sizeof(TmqHmiServiceApi));  // block 7
  table[7] = c.Take(sizeof(TmqPluginHooks));    // block 9
  table[8] = c.Take(sizeof(TmqHmiOutsideApi));  // block 10
  table[9] = c.Take(sizeof(TmqHmiStringApi));   // block 8
  table[10] = c.Take(sizeof(TmqPageTable));     // block 11
  table[3] = c.Take(TMQ_HMI_PAGE_WORDS * sizeof(int32_t));  // block 4
  table[4] = nullptr;                           // block 5
  table[5] = c.Take(sizeof(TmqHmiPagesB));      // block 6
  state[TMQ_HMI_ENTRY_DATA_VERSION] = c.Take(1024);
  state[3] = c.Take(2048);
  state[4] = c.Take(2048);
  // The same test as in the size calculation; without the block the entry stays null.
  if (cfg[hmi_cfg::kExtraHmiBlock]) state[TMQ_HMI_ENTRY_EXTRA] = c.Take(kExtraRecord);
  state[TMQ_HMI_ENTRY_GL] = c.Take(sizeof(TmqHmiGlRecord));
  state[TMQ_HMI_ENTRY_PAGE_WIDE] = c.Take(sizeof(TmqHmiPageWide));
  state[TMQ_HMI_ENTRY_VERSION] = c.Take(sizeof(TmqHmiVersionRecord));
  state[TMQ_HMI_ENTRY_RUNTIME] = c.Take(sizeof(TmqHmiRuntimeRecord));
  state[TMQ_HMI_ENTRY_RESOURCES] = c.Take(sizeof(TmqHmiResourceRecord));
  state[TMQ_HMI_ENTRY_PAGE_10] = c.Take(TMQ_HMI_RUN_STATE_SIZE);
  state[TMQ_HMI_ENTRY_UI_CACHES] = c.Take(sizeof(TmqHmiUiCaches));
  // The recogniser's context, zero like the rest; the pad opens the
  // recogniser on it at start-up.
  state[TMQ_HMI_ENTRY_HWR_CONTEXT] = hwrSize ? c.Take(hwrSize) : nullptr;
  auto* resources = static_cast<TmqHmiResourceRecord*>(state[TMQ_HMI_ENTRY_RESOURCES]);
  // Computed from the same configuration as the total, so the area fits the room reserved for it.
  resources->pictureAreaSize = PictureAreaSize(cfg);
  resources->pictureArea = static_cast<uint8_t*>(c.Take(resources->pictureAreaSize));
  tmq_hmi_ResetResourceIds(&resources->sets);
  // The set switch marks its first word of block 4.
  tmq_hmi_SetSwitchMarker(static_cast<uint32_t*>(table[3]));
  state[TMQ_HMI_ENTRY_DEBUG_TEXTS] = c.Take(1024);
  state[5] = c.Take(480);
  state[6] = c.Take(32);
  state[12] = c.Take(14464);
  if (rd_u16(cfg + hmi_cfg::kExtraConfigArea) != 0) state[13] = c.Take(kExtraConfigArea);
  // From here the context leads to the blocks, and the accessors further down can find them
  // through the current context.
  context->hmiBlocks = blocks;

  auto* version = static_cast<TmqHmiVersionRecord*>(state[TMQ_HMI_ENTRY_VERSION]);
  // A program folder longer than the field is cut and still terminated.
  std::snprintf(version->programFolder, sizeof(version->programFolder), "%s", tmq_port_GetProgramFolder());
  tmq_hmi_SetupCreateParams(params, state, cfg);
  tmq_hmi_InstallStringApi(static_cast<TmqHmiStringApi*>(table[9]));
  tmq_hmi_InstallServiceApi(static_cast<TmqHmiServiceApi*>(table[6]));
  tmq_hmi_InstallOutsideApi(static_cast<TmqHmiOutsideApi*>(table[8]));
  // The all-pages table and the page services come with the widget toolkit;
  // the debug-menu texts come with the pages.
  if (auto fill = tmq_sys_StartupLinks()->fillHmiTables) fill(table[10], table[6]);

  if (cfg[hmi_cfg::kThematicData]) {
    auto* runtime = static_cast<TmqHmiRuntimeRecord*>(state[TMQ_HMI_ENTRY_RUNTIME]);
    // The thematic data file's header gives the block's size.
    auto size_of = tmq_hc_HmiHooks()->thematicDataSize;
    const uint32_t bytes = size_of ? size_of(cfg) : 0;
    // Allocated apart from the main block, so it has to be freed apart from it too.
    runtime->thematicBuffer = bytes ? static_cast<uint8_t*>(port->alloc(bytes)) : nullptr;
    if (runtime->thematicBuffer) {
      std::memset(runtime->thematicBuffer, 0, bytes);
      runtime->thematicSize = bytes;
    } else if (bytes) {
      // Thematic data is optional: the system runs without it.
      tmq_sys_Log("data blocks: no memory for the thematic data (%u bytes); running without it", bytes);
    }
  }
  return 0;
}

int tmq_hmi_FreeDataBlocks(TmqContext* context) {
  // A second call finds no blocks and returns 0 without freeing again.
  if (!context || !context->hmiBlocks) return 0;
  TmqPortApi* port = Port();
  // Fetched before anything is freed, since the record itself lies inside the main block.
  TmqHmiRuntimeRecord* runtime = tmq_hmi_Runtime();
  if (port && port->free) {
    // The thematic buffer goes first: the pointer to it is stored in the block released next.
    if (runtime && runtime->thematicBuffer) port->free(runtime->thematicBuffer);
    port->free(context->hmiBlocks);
  }
  // With this cleared, block lookups through this context give null instead of freed memory.
  context->hmiBlocks = nullptr;
  // The marker pointed into block 4, which has just been released.
  tmq_hmi_SetSwitchMarker(nullptr);
  return 0;
}

// The state array of the current context, or null while there are no blocks. The accessors below
// build on it, so their callers have to expect null before creation and after release.
void** tmq_hmi_State() { return static_cast<void**>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_STATE)); }
namespace {
template <typename T>
T* Entry(int n) {
  void** s = tmq_hmi_State();
  // The cast is not checked: each accessor must pair an entry number with the type carved for it
  // in tmq_hmi_CreateDataBlocks.
  return s ? static_cast<T*>(s[n]) : nullptr;
}
}  // namespace
uint8_t* tmq_hmi_Settings() { return Entry<uint8_t>(TMQ_HMI_ENTRY_MAIN); }
TmqHmiVersionRecord* tmq_hmi_Version() { return Entry<TmqHmiVersionRecord>(TMQ_HMI_ENTRY_VERSION); }
TmqHmiRuntimeRecord* tmq_hmi_Runtime() { return Entry<TmqHmiRuntimeRecord>(TMQ_HMI_ENTRY_RUNTIME); }
TmqHmiPageWide* tmq_hmi_PageWide() { return Entry<TmqHmiPageWide>(TMQ_HMI_ENTRY_PAGE_WIDE); }
TmqHmiResourceRecord* tmq_hmi_Resources() { return Entry<TmqHmiResourceRecord>(TMQ_HMI_ENTRY_RESOURCES); }
TmqHmiGlRecord* tmq_hmi_Gl() { return Entry<TmqHmiGlRecord>(TMQ_HMI_ENTRY_GL); }
void* tmq_hmi_HwrContextArea() { return Entry<void>(TMQ_HMI_ENTRY_HWR_CONTEXT); }
TmqHmiPagesB* tmq_hmi_PagesB() {
  return static_cast<TmqHmiPagesB*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PAGES_B));
}
TmqPluginHooks* tmq_hmi_Hooks() {
  return static_cast<TmqPluginHooks*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_HOOKS));
}
TmqFn tmq_hmi_Hook(int number) {
  TmqPluginHooks* h = tmq_hmi_Hooks();
  // A missing table, a number out of range and an empty slot all give null, so callers need a
  // single test before calling the hook.
  return h && number >= 0 && number < TMQ_PLUGIN_HOOK_WORDS ? h->hook[number] : nullptr;
}

int tmq_hmi_SetHeadlightState(int state) {
  // The redraw is requested before the option is looked at, so it also happens when the function
  // returns 0.
  tmq_sys_PageRedraw(0);
  if (tmq_hmi_CfgU8(hmi_cfg::kHeadlight) == 0) return 0;
  // The state is stored only if the runtime record exists; the result is 1 even without it.
  if (TmqHmiRuntimeRecord* r = tmq_hmi_Runtime()) r->headlightState = state;
  // The day/night switch of the host record comes with the map-view module.
  tmq_sys_Log("head-light state %d", state);
  return 1;
}
