// The GL renderer configuration: the GL configuration file of the data root,
// the outside GL wrapper library it names (only one of a fixed list, from the
// program folder) and the start of the GL renderer through it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/shell/shell.h"
#include "core/startup/startup.h"
#include "hml/hml_file.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/gl.h"
#include "platform/module.h"
#include "util/byte_io.h"

namespace {

constexpr uint32_t kMagic = 0xEF9037C3u;
// The 20 bytes before the record plus its 104 bytes. Anything shorter is rejected, so the fixed
// offsets below can be read without further checks.
constexpr int kMinSize = 124;
constexpr int kRecordOffset = 20;   // the 104-byte record: file bytes 20 to 123
constexpr int kRecordSize = 104;
// This and the following offsets count from the start of the file, not of the record, and so index
// g_file directly.
constexpr int kVersion = 24;
constexpr int kSurfaceA = 34, kSurfaceB = 35, kSurfaceC = 36;
constexpr int kDepthOption = 38;
// The first two counts are stored in swapped order: array 2 at byte 39, array 1 at byte 40.
constexpr int kArrayCount2 = 39, kArrayCount1 = 40, kArrayCount3 = 41, kArrayCount4 = 42, kArrayCount5 = 43;
constexpr int kGroupCounts = 44;    // four bytes
constexpr int kModeWord1 = 51, kModeWord2 = 52;
constexpr int kArrayCount6 = 53;
constexpr int kSurfaceMb = 54;
constexpr int kViewFlag = 56;
constexpr int kOffSurface = 59;
constexpr int kWrapperName = 84;    // UTF-16, 40 bytes
// 20 units from byte 84 end at byte 124, exactly where the arrays begin.
constexpr int kWrapperUnits = 20;
constexpr int kArrays = 124;
// Six floats come from the file's text line; the parser sets the other three to 1.
constexpr int kFloatsPerRecord = 9;
constexpr int kLineMax = 256;
constexpr int kDefaultMode = 15;

// The only wrapper libraries a GL configuration may name.
const char* const kAllowedWrappers[] = {"qgl.dll", "qglwrap.dll", "libqgl.so"};

// Replaced only after a file has parsed completely, so a rejected file leaves the earlier bytes.
// The surface request, the view set-up and the wrapper loader read their options here.
uint8_t g_file[kMinSize];  // header and record of the last file read

using QglEnableFn = int (*)(void* context, void* hostRecord);
using QglOffSurfaceFn = int (*)(int on, void* glRecord);

}  // namespace

// Matches the configured name against the fixed list and hands back the list's own spelling, so
// the text from the file is never what gets loaded. An empty name matches no entry and is refused.
bool tmq_hmi_GlWrapperAllowed(const char16_t* name, char* hostName, int capacity) {
  if (!name || !hostName || capacity <= 0) return false;
  std::string n;
  // A name that fills all 20 units has no terminator, so the count also ends the loop.
  for (int i = 0; i < kWrapperUnits && name[i]; ++i) {
    const char16_t ch = name[i];
    // A plain ASCII file name: no folders, drives or other characters.
    if (ch >= 0x80 || ch == '/' || ch == '\\' || ch == ':') return false;
    n.push_back(static_cast<char>(ch));
  }
  for (const char* allowed : kAllowedWrappers) {
    if (plat::same_name_ignoring_case(n, allowed)) {
      std::snprintf(hostName, static_cast<size_t>(capacity), "%s", allowed);
      return true;
    }
  }
  return false;
}

// Parses into a new block and touches gl only when everything has been read; on a result of 0 the
// record still holds its earlier data.
int tmq_hmi_ParseGlConfig(const uint8_t* data, size_t size, TmqHmiGlRecord* gl) {
  if (!data || !gl || size < static_cast<size_t>(kMinSize)) return 0;
  ByteSpan file(data, size);
  if (file.u32(0) != kMagic || file.i32(kRecordOffset) != kRecordSize || file.u8(kVersion) != 1) return 0;
  // Listed by array number, not by file position. The arrays are later handed out in this same
  // order.
  const int counts[6] = {file.u8(kArrayCount1), file.u8(kArrayCount2), file.u8(kArrayCount3),
                         file.u8(kArrayCount4), file.u8(kArrayCount5), file.u8(kArrayCount6)};
  int arrayUnits = 0;
  for (int c : counts) arrayUnits += c;
  int groups[4];
  int records = 0;
  for (int g = 0; g < 4; ++g) records += groups[g] = file.u8(kGroupCounts + g);
  // Rounded up to a multiple of four: 5 units are 10 bytes and take 12.
  const size_t arrayBytes = (static_cast<size_t>(arrayUnits) * 2 + 3) & ~size_t{3};
  // The floats go first and the 16-bit units behind them, which keeps both aligned. 3 records and
  // 5 units need 3 * 36 + 12 = 120 bytes.
  const size_t blockSize = static_cast<size_t>(records) * kFloatsPerRecord * 4 + arrayBytes;
  // The units must lie wholly inside the file; the copy loop further down relies on this.
  if (!file.has(kArrays, arrayUnits * 2)) return 0;
  // With no records and no units the size is 0; four bytes are then requested, so that a null
  // result can only mean failure.
  auto* block = static_cast<uint8_t*>(tmq_sys_Alloc(blockSize ? blockSize : 4));
  if (!block) return 0;
  std::memset(block, 0, blockSize ? blockSize : 4);
  auto* floats = reinterpret_cast<float*>(block);
  auto* units = reinterpret_cast<uint16_t*>(block + static_cast<size_t>(records) * kFloatsPerRecord * 4);
  // Float records: one text line each after the arrays.
  size_t pos = kArrays + static_cast<size_t>(arrayUnits) * 2;
  for (int r = 0; r < records; ++r) {
    // One more than the longest line taken, for the terminator that sscanf needs.
    char line[kLineMax + 1];
    size_t n = 0;
    while (pos < size && n < kLineMax && data[pos] != '\n') line[n++] = static_cast<char>(data[pos++]);
    line[n] = 0;
    // The last line may end with the file instead of a newline.
    if (pos < size && data[pos] == '\n') ++pos;
    float* f = floats + r * kFloatsPerRecord;
    // Each record needs six numbers; anything after the sixth is ignored. With fewer, the new
    // block is released and the whole file is rejected.
    if (std::sscanf(line, "%f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) != 6) {
      tmq_sys_Free(block);
      return 0;
    }
    f[6] = f[7] = f[8] = 1.0f;
  }
  for (int i = 0; i < arrayUnits; ++i) units[i] = file.u16(kArrays + 2 * i);
  // From here on nothing can fail, so the old block can go.
  if (gl->block) tmq_sys_Free(gl->block);
  gl->block = block;
  std::memcpy(gl->fileRecord, data + kRecordOffset, kRecordSize);
  std::memcpy(g_file, data, kMinSize);
  uint16_t* next = units;
  for (int a = 0; a < 6; ++a) {
    // An empty array gets a null pointer and takes no room: counts 2, 0, 3 give unit 0, null and
    // unit 2.
    gl->arrays[a] = counts[a] ? next : nullptr;
    next += counts[a];
  }
  float* group = floats;
  for (int g = 0; g < 4; ++g) {
    gl->groups[g] = groups[g] ? group : nullptr;
    // Groups follow one another in the block, nine floats per record: after a first group of 2
    // records the second starts at float 18.
    group += groups[g] * kFloatsPerRecord;
  }
  return 1;
}

int tmq_hmi_ReadGlConfig() {
  TmqHmiGlRecord* gl = tmq_hmi_Gl();
  if (!gl) return 0;
  char path[512];
  const char* root = tmq_hmi_CfgText(hmi_cfg::kDataRoot);
  // The scheme switch selects a file named after the scheme instead of the common one. Despite the
  // .dll ending, either file is opened and read as data, not loaded as a module.
  if (tmq_hmi_CfgU8(hmi_cfg::kSchemeSwitch))
    std::snprintf(path, sizeof(path), "%s%s3DCFG%s.dll", root, "\\", tmq_hmi_CfgText(hmi_cfg::kSchemeName));
  else
    std::snprintf(path, sizeof(path), "%s%sNavi3DCfg.dll", root, "\\");
  TmqHmlFile* f = tmq_hmi_OpenResource(path);
  if (!f) f = tmq_hmi_OpenResource(path);  // one retry
  if (!f) return 0;
  const int32_t size = tmq_hml_GetSize(f);
  int ok = 0;
  // The size is checked before the buffer is allocated: at least the fixed part, at most 1 MB.
  if (size >= kMinSize && size <= (1 << 20)) {
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // A short read counts as failure and never reaches the parser.
    if (tmq_hml_Read(data.data(), 1, data.size(), f) == data.size())
      ok = tmq_hmi_ParseGlConfig(data.data(), data.size(), gl);
  }
  tmq_hml_CloseLocked(f);
  return ok;
}

// Handed to the GL core as its callback by tmq_hmi_LoadGlWrapper. It fills in the context and
// passes it to the wrapper's enable function, whose own result is not used; -1 means that no
// wrapper has been set up.
int tmq_hmi_GlSurfaceRequest(void* request) {
  TmqHmiGlRecord* gl = tmq_hmi_Gl();
  if (!gl || !gl->qglEnable) return -1;
  if (request) {
    // The request is the GL context: its configuration fields, the surface
    // size and the slot of the host handle, written by name.
    auto* context = static_cast<TmqGlContext*>(request);
    // Static because the context keeps a pointer to it after this function returns.
    static TmqWnd window;
    window = tmq_sys_GetMainWindow();
    context->configValue = g_file[kSurfaceA];
    // Byte 1 comes from surface option C and byte 2 from option B, not in alphabetical order.
    context->configByte1 = g_file[kSurfaceC];
    context->configByte2 = g_file[kSurfaceB];
    context->surfaceWidth = static_cast<int16_t>(tmq_hmi_CfgU16(hmi_cfg::kScreenWidth));
    context->surfaceHeight = static_cast<int16_t>(tmq_hmi_CfgU16(hmi_cfg::kScreenHeight));
    context->hostHandleSlot = &window;
  }
  reinterpret_cast<QglEnableFn>(gl->qglEnable)(request, gl);
  return 0;
}

namespace {
constexpr int kGlTeardownSlot = 21;

// The GL facade's teardown of a started GL renderer.
void StopStartedGl() {
  auto* glApi = static_cast<TmqProcTable<22>*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_GL));
  // Both the table and the slot are checked, so without a GL module this does nothing.
  if (glApi && tmq_hmi_ModuleSlot(glApi->slot[kGlTeardownSlot]))
    reinterpret_cast<int (*)()>(glApi->slot[kGlTeardownSlot])();
}
}  // namespace

int tmq_hmi_SetupGlView() {
  auto* glApi = static_cast<TmqProcTable<22>*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_GL));
  if (!glApi || !tmq_hmi_ModuleSlot(glApi->slot[0])) return -1;
  // A run may choose the building source of the GL map (setting
  // config.gl_buildings, 0-3) over the 3-D city's.
  const std::string source = plat::config_value("config.gl_buildings");
  // Exactly one character from 0 to 3 is accepted: "2" gives 2, while an empty value, "4" or "02"
  // gives 0.
  const uint8_t buildings = source.size() == 1 && source[0] >= '0' && source[0] <= '3'
                                ? static_cast<uint8_t>(source[0] - '0')
                                : uint8_t{0};
  const TmqGlViewSetup setup{g_file[kDepthOption], g_file[kViewFlag], g_file[kSurfaceMb], buildings};
  return tmq_ui_SetupGlView(&setup);
}

// Returns 0 with GL running and 1 when any step fails. It does not undo what was already stored in
// the record; tmq_hmi_StartGl does that through tmq_hmi_UnloadGl.
int tmq_hmi_LoadGlWrapper(TmqContext* context, TmqGlInitFn coreInit) {
  TmqHmiGlRecord* gl = tmq_hmi_Gl();
  if (!gl) return 1;
  const int read = tmq_hmi_ReadGlConfig();
  // Set before the test of the read, so the mode has its default even when there is no usable
  // file.
  gl->modeWord1 = kDefaultMode;
  if (!read) return 1;
  gl->modeWord1 = g_file[kModeWord1];
  gl->modeWord2 = g_file[kModeWord2];
  // One unit more than the field, left at zero, so a name of full length is still terminated.
  char16_t name[kWrapperUnits + 1] = {};
  for (int i = 0; i < kWrapperUnits; ++i) name[i] = static_cast<char16_t>(rd_u16(g_file + kWrapperName + 2 * i));
  char library[64];
  if (!tmq_hmi_GlWrapperAllowed(name, library, sizeof(library))) {
    tmq_sys_Log("GL: the configuration names a wrapper library that is not allowed; software rendering");
    return 1;
  }
  auto module = plat::load_module(library);
  if (!module) return 1;
  // Stored at once, so that tmq_hmi_UnloadGl can free the library if a later step fails.
  gl->library = module;
  // Drawing off surface is optional: if either export is missing, loading goes on without it.
  if (g_file[kOffSurface]) {
    void* off = plat::get_proc_address(module, "qgl_EnableOffSurface");
    void* set = off ? plat::get_proc_address(module, "qgl_SetSurface") : nullptr;
    if (off && set) {
      gl->qglSetSurface = reinterpret_cast<TmqFn>(set);
      reinterpret_cast<QglOffSurfaceFn>(off)(1, gl);
    }
  }
  void* enable = plat::get_proc_address(module, "qgl_enable");
  if (!enable) return 1;
  // Must be stored before coreInit gets the callback, since tmq_hmi_GlSurfaceRequest refuses with
  // -1 while it is null.
  gl->qglEnable = reinterpret_cast<TmqFn>(enable);
  if (!coreInit || coreInit(gl->coreWord, &tmq_hmi_GlSurfaceRequest, context, gl) != 0) return 1;
  if (const int refused = tmq_hmi_SetupGlView(); refused != 0) {
    // GL runs but refused its set-up (a GL memory budget under 4 MB, say): it
    // is released while the wrapper library it calls into is still loaded.
    tmq_sys_Log("GL: the renderer refused its set-up (%d); software rendering", refused);
    StopStartedGl();
    return 1;
  }
  static const uint8_t kTable1[10][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, {0, 2, 0, 0},
                                         {1, 1, 4, 0}, {0, 1, 1, 5}, {0, 0, 1, 1}, {6, 1, 0, 1}, {1, 7, 1, 1}};
  static const uint8_t kTable2[8][4] = {{0, 255, 255, 255}, {1, 255, 255, 255}, {1, 2, 255, 255},
                                        {1, 3, 255, 255},   {1, 3, 4, 255},     {1, 3, 4, 5},
                                        {1, 3, 4, 6},       {1, 3, 4, 7}};
  // Copied last, so the tables are filled in only for a renderer that has started.
  std::memcpy(gl->table1, kTable1, sizeof(kTable1));
  std::memcpy(gl->table2, kTable2, sizeof(kTable2));
  return 0;
}

// Releases what loading left in the record and clears each pointer, so a second call finds nothing
// more to free.
void tmq_hmi_UnloadGl() {
  TmqHmiGlRecord* gl = tmq_hmi_Gl();
  if (!gl) return;
  if (gl->surface) tmq_sys_Free(gl->surface);
  // Both pointers are cleared, though only the first is freed here.
  gl->surface = gl->surfaceCopy = nullptr;
  if (gl->library) plat::free_module(static_cast<plat::Module>(gl->library));
  gl->library = nullptr;
  // These point into the library just released and must not be called again.
  gl->qglEnable = gl->qglSetSurface = nullptr;
  if (gl->block) tmq_sys_Free(gl->block);
  gl->block = nullptr;
  // Arrays and groups point into the block, so they are cleared with it.
  for (auto*& a : gl->arrays) a = nullptr;
  for (auto*& g : gl->groups) g = nullptr;
  gl->coreWord = 0;
}

// Returns 0 when GL runs, 1 when it was tried and failed, and -1 when the configured level is
// below 2 and no attempt was made. In the last two cases the active flag is cleared and the record
// emptied.
int tmq_hmi_StartGl(TmqContext* context, TmqGlInitFn coreInit) {
  int result = -1;
  if (tmq_hmi_CfgU8(hmi_cfg::kGlLevel) >= 2) {
    result = tmq_hmi_LoadGlWrapper(context, coreInit);
    if (result == 0) return 0;
  }
  if (uint8_t* s = tmq_hmi_Settings()) s[hmi_set::kGlActive] = 0;
  tmq_hmi_UnloadGl();
  return result;
}
