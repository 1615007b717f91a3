// Start-up resources (pictures of the start-up screen and progress bar, and the
// texts of the version pages) and the progress screen.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "core/shell/shell.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "hml/hml_file.h"
#include "hml/picture.h"
#include "hml/porting.h"
#include "util/byte_io.h"
#include "util/des.h"
#include "util/md5.h"

namespace {

// File layout.
constexpr int kHdrSize = 48;
constexpr int kHdrFileSize = 40;
constexpr int kHdrTextCount = 52;
constexpr int kHdrTextOffset = 56;
constexpr int kHdrTableCount = 60;
constexpr int kTableEntries = 64;
constexpr int kTableEntrySize = 12;
constexpr int kTableEntryOffset = 8;  // the two words before it are not read
constexpr int kTableBytes = 384;
constexpr int kDescriptorWords = 8;
constexpr int kDescWidth = 4, kDescHeight = 5, kDescSize = 6, kDescOffset = 7;
constexpr int kTextDigest = 16;
constexpr int32_t kMinTextOffset = 60;
constexpr uint8_t kDamagedTextByte = 100;  // texts become runs of U+6464

// Descriptors.
constexpr int kPicWarning = 0, kPicStartup = 1, kPicCell = 2, kPicHeadA = 3, kPicHeadB = 4;

// Drawing facade slots the screen uses.
// 0 sets the clip (null: the whole main window), 19 blits a bitmap, 31 copies a
// window's area to another window or, to window 0, presents it on the screen.
constexpr int kGfxBeginFrame = 0, kGfxDrawBitmap = 19, kGfxShowFrame = 31;
constexpr int kBitmapRgb565 = 2;
constexpr int kMainWindow = -1023, kScreen = -1024;
// The types are the slots' own: a call through a pointer of another type is
// undefined, even where only the pointee type of an argument differs.
using GfxBeginFn = int (*)(const TmqRect16* areas, int count);
using GfxBitmapFn = int (*)(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels, int window,
                            int format);
using GfxShowFn = int (*)(int from, const TmqRect16* fromArea, int to, const TmqRect16* toArea);

TmqHmiResourceRecord* R() { return tmq_hmi_Resources(); }
TmqHmlFile* File() {
  TmqHmiResourceRecord* r = R();
  return r ? static_cast<TmqHmlFile*>(r->startupFile) : nullptr;
}

TmqProc GfxSlot(int slot) {
  auto* gfx = static_cast<TmqProcTable<66>*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_GFX));
  return gfx ? tmq_hmi_ModuleSlot(gfx->slot[slot]) : nullptr;
}

bool ReadAt(TmqHmlFile* f, int32_t offset, void* out, int32_t n) {
  if (offset < 0 || n < 0) return false;
  if (tmq_hml_Seek(f, offset, SEEK_SET) != 0) return false;
  return tmq_hml_Read(out, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
}

// Picture data must lie inside the file and fit the picture buffer; its pixels
// (16-bit) must fit the data. A side is at most 32767 pixels, so that the
// places the progress bar steps its pictures to stay far inside the int range.
bool DescriptorSound(const int32_t* d, int32_t fileSize, uint32_t bufferSize) {
  constexpr int64_t kMaxSide = 0x7FFF;
  const int64_t w = d[kDescWidth], h = d[kDescHeight], size = d[kDescSize], off = d[kDescOffset];
  if (size == 0 && w == 0 && h == 0) return true;  // unused
  if (w < 0 || h < 0 || size < 0 || off < 0 || w > kMaxSide || h > kMaxSide) return false;
  if (off + size > fileSize || static_cast<uint64_t>(size) > bufferSize) return false;
  return w * h * 2 <= size;
}

// Until the resource libraries start the picture service the HMI state's
// picture area is free for the start-up pictures; afterwards the service
// lives there, and they are read into its large-picture buffer, which it uses
// only within a lookup.
uint8_t* PictureBuffer(uint32_t* size) {
  TmqHmiResourceRecord* r = R();
  if (r && r->sets.pictureArea && tmq_pic_GetService()) {
    *size = r->sets.largeBuffer ? r->sets.largeCapacity : 0;
    return r->sets.largeBuffer;
  }
  *size = r ? r->pictureAreaSize : 0;
  return r ? r->pictureArea : nullptr;
}

void Present() {
  if (auto show = reinterpret_cast<GfxShowFn>(GfxSlot(kGfxShowFrame))) show(kMainWindow, nullptr, kScreen, nullptr);
  const uint8_t delay = tmq_hmi_CfgU8(hmi_cfg::kStartupDelay);
  if (delay > 0) tmq_port_Sleep(delay);
}

}  // namespace

int tmq_hmi_OpenStartupResourcesAt(const char* path, int set) {
  TmqHmiResourceRecord* r = R();
  if (!r) return TMQ_HMI_RES_MISSING;
  tmq_hmi_CloseStartupResources();
  TmqHmlFile* f = tmq_hmi_OpenResource(path);
  if (!f) return TMQ_HMI_RES_MISSING;
  r->startupFile = f;
  const int32_t fileSize = tmq_hml_GetSize(f);
  r->startupFileSize = fileSize;
  uint8_t header[kHdrSize];
  if (!ReadAt(f, 0, header, kHdrSize) || rd_i32(header + kHdrFileSize) != fileSize) {
    tmq_hmi_CloseStartupResources();
    return TMQ_HMI_RES_SIZE;
  }
  // The picture table of the display resource set.
  uint8_t word[4];
  if (!ReadAt(f, kHdrTableCount, word, 4)) return TMQ_HMI_RES_TABLE;
  const int32_t tables = rd_i32(word);
  if (set < 0 || set >= tables) return TMQ_HMI_RES_TABLE;
  uint8_t entry[kTableEntrySize];
  if (!ReadAt(f, kTableEntries + set * kTableEntrySize, entry, kTableEntrySize)) return TMQ_HMI_RES_TABLE;
  uint8_t sealed[kTableBytes], table[kTableBytes];
  if (!ReadAt(f, rd_i32(entry + kTableEntryOffset), sealed, kTableBytes)) return TMQ_HMI_RES_TABLE;
  if (!tmq_des_Cipher(table, sealed, kTableBytes)) return TMQ_HMI_RES_TABLE;
  uint32_t bufferSize = 0;
  PictureBuffer(&bufferSize);
  int32_t descriptors[TMQ_STARTUP_PICTURES][kDescriptorWords];
  for (int i = 0; i < TMQ_STARTUP_PICTURES; ++i) {
    for (int w = 0; w < kDescriptorWords; ++w) descriptors[i][w] = rd_i32(table + (i * kDescriptorWords + w) * 4);
    if (!DescriptorSound(descriptors[i], fileSize, bufferSize)) {
      tmq_sys_Log("start-up resources: picture %d lies outside the file or its buffer", i);
      return TMQ_HMI_RES_TABLE;
    }
  }
  std::memcpy(r->descriptors, descriptors, sizeof(descriptors));

  // The texts.
  uint8_t textHeader[8];
  if (!ReadAt(f, kHdrTextCount, textHeader, 8)) return TMQ_HMI_RES_TABLE;
  const int32_t count = rd_i32(textHeader);
  const int32_t offset = rd_i32(textHeader + 4);
  if (offset < kMinTextOffset || count < 0) return TMQ_HMI_RES_TABLE;
  const int64_t textBytes = static_cast<int64_t>(count) * TMQ_STARTUP_TEXT_RECORD;
  if (offset + kTextDigest + textBytes > fileSize) return TMQ_HMI_RES_TABLE;
  std::vector<uint8_t> sealedTexts(static_cast<size_t>(textBytes)), texts(static_cast<size_t>(textBytes));
  uint8_t digest[kTextDigest];
  if (!ReadAt(f, offset, digest, kTextDigest) ||
      !ReadAt(f, offset + kTextDigest, sealedTexts.data(), static_cast<int32_t>(textBytes)))
    return TMQ_HMI_RES_TABLE;
  std::memset(r->startupTexts, 0, sizeof(r->startupTexts));
  if (!tmq_util_Md5Check(sealedTexts.data(), static_cast<int32_t>(textBytes), digest)) {
    std::memset(r->startupTexts, kDamagedTextByte, sizeof(r->startupTexts));
    for (int i = 0; i < TMQ_STARTUP_TEXT_RECORDS; ++i) {
      uint8_t* rec = r->startupTexts + i * TMQ_STARTUP_TEXT_RECORD;
      wr_u16(rec + 23 * 2, 0);
      wr_u16(rec + 55 * 2, 0);
    }
  } else if (textBytes > 0) {
    tmq_des_Cipher(texts.data(), sealedTexts.data(), static_cast<int32_t>(textBytes));
    const size_t keep = std::min(texts.size(), sizeof(r->startupTexts));
    std::memcpy(r->startupTexts, texts.data(), keep);
    // Each text ends inside its field.
    for (int i = 0; i < TMQ_STARTUP_TEXT_RECORDS; ++i) {
      uint8_t* rec = r->startupTexts + i * TMQ_STARTUP_TEXT_RECORD;
      wr_u16(rec + 46, 0);
      wr_u16(rec + 110, 0);
    }
  }

  // Progress state.
  TmqHmiProgress& p = r->progress;
  p = TmqHmiProgress{};
  p.headX = -1;
  p.savedW = descriptors[kPicHeadA][kDescWidth] + descriptors[kPicHeadB][kDescWidth];
  p.savedH = std::max(descriptors[kPicHeadA][kDescHeight], descriptors[kPicHeadB][kDescHeight]);
  p.headY = tmq_hmi_CfgI16(hmi_cfg::kProgressY) + (descriptors[kPicCell][kDescHeight] - p.savedH) / 2;
  return TMQ_HMI_RES_OK;
}

int tmq_hmi_OpenStartupResources() {
  const char* scheme = tmq_hmi_CfgText(hmi_cfg::kSchemeName);
  char name[128];
  // The plug-in's hook fills a 128-byte name buffer and answers 0 when it did.
  using NameHook = int (*)(char* name);
  char hooked[128] = {};
  if (auto hook = reinterpret_cast<NameHook>(tmq_hmi_Hook(33)); hook && hook(hooked) == 0 && hooked[0]) {
    hooked[sizeof hooked - 1] = 0;
    std::snprintf(name, sizeof(name), "%s", hooked);
  } else if (tmq_hmi_CfgU8(hmi_cfg::kResourceNaming) == 1 && tmq_hmi_CfgU8(hmi_cfg::kSchemeSwitch) && scheme[0]) {
    std::snprintf(name, sizeof(name), "START%s.dll", scheme);
  } else {
    std::snprintf(name, sizeof(name), "%s", "StartUpRes.dll");
  }
  char path[512];
  std::snprintf(path, sizeof(path), "%s%s%s%s%s", tmq_hmi_CfgText(hmi_cfg::kProgramRoot), "\\", "NaviResFile", "\\",
                name);
  const uint8_t* settings = tmq_hmi_Settings();
  return tmq_hmi_OpenStartupResourcesAt(path, settings ? settings[hmi_set::kResourceSet] : 0);
}

int tmq_hmi_CloseStartupResources() {
  TmqHmiResourceRecord* r = R();
  if (r && r->startupFile) {
    tmq_hml_CloseLocked(static_cast<TmqHmlFile*>(r->startupFile));
    r->startupFile = nullptr;
  }
  return 0;
}

int tmq_hmi_GetStartupPicture(int32_t* record, int index) {
  TmqHmiResourceRecord* r = R();
  if (!record || !r || index < 0 || index >= TMQ_STARTUP_PICTURES) return -1;
  std::memcpy(record, r->descriptors[index], sizeof(r->descriptors[index]));
  return 0;
}

const char16_t* tmq_hmi_StartupText(int record, int text) {
  TmqHmiResourceRecord* r = R();
  if (!r || record < 0 || record >= TMQ_STARTUP_TEXT_RECORDS || text < 0 || text > 1) return nullptr;
  static char16_t out[33];
  const uint8_t* rec = r->startupTexts + record * TMQ_STARTUP_TEXT_RECORD + (text ? 48 : 0);
  const int units = text ? 32 : 24;
  int n = 0;
  for (; n < units; ++n) {
    out[n] = static_cast<char16_t>(rd_u16(rec + 2 * n));
    if (!out[n]) break;
  }
  out[n < units ? n : units - 1] = 0;
  return out;
}

int tmq_hmi_DrawStartupPicture(int x, int y, int index) {
  TmqHmlFile* f = File();
  if (!f) return 2;
  if (index < 0 || index >= TMQ_STARTUP_PICTURES) return 0;
  const int32_t* d = R()->descriptors[index];
  uint32_t capacity = 0;
  uint8_t* buffer = PictureBuffer(&capacity);
  const int32_t size = d[kDescSize];
  // The open checked each descriptor against the file and the buffer.
  if (!buffer || size <= 0 || static_cast<uint32_t>(size) > capacity) return 0;
  if (!ReadAt(f, d[kDescOffset], buffer, size)) return 0;
  if (auto draw = reinterpret_cast<GfxBitmapFn>(GfxSlot(kGfxDrawBitmap)))
    draw(x, y, d[kDescWidth], d[kDescHeight], buffer, kMainWindow, kBitmapRgb565);
  return 0;
}

void tmq_hmi_DrawStartupScreen() {
  if (tmq_hmi_CfgU8(hmi_cfg::kStartupFlags) & hmi_cfg::kFlagNoPicture) return;
  if (!File()) return;
  tmq_hmi_DrawStartupPicture(0, 0, kPicStartup);
  if (auto show = reinterpret_cast<GfxShowFn>(GfxSlot(kGfxShowFrame))) show(kMainWindow, nullptr, kScreen, nullptr);
  const uint8_t delay = tmq_hmi_CfgU8(hmi_cfg::kStartupDelay);
  if (delay > 0) tmq_port_Sleep(static_cast<uint32_t>(delay) * 30);
}

int tmq_hmi_DrawWarningBackground() {
  // The warning page has no map under it, so no map drawing opens the frame
  // its picture and controls are drawn into.
  if (auto begin = reinterpret_cast<GfxBeginFn>(GfxSlot(kGfxBeginFrame))) begin(nullptr, 0);
  tmq_hmi_DrawStartupPicture(0, 0, kPicWarning);
  return 1;
}

void tmq_hmi_DrawProgress(int first, int end) {
  if (!File()) return;
  TmqHmiResourceRecord* r = R();
  TmqHmiProgress& p = r->progress;
  const int32_t* cell = r->descriptors[kPicCell];
  if (auto begin = reinterpret_cast<GfxBeginFn>(GfxSlot(kGfxBeginFrame))) begin(nullptr, 0);
  const int x0 = tmq_hmi_CfgI16(hmi_cfg::kProgressX);
  const int y0 = tmq_hmi_CfgI16(hmi_cfg::kProgressY);
  for (int i = first; i < end; ++i) tmq_hmi_DrawStartupPicture(x0 + i * cell[kDescWidth], y0, kPicCell);
  p.headX = x0 + end * cell[kDescWidth];
  p.savedX = p.headX;
  p.savedY = p.headY;
  const int headY = y0 + (cell[kDescHeight] - r->descriptors[kPicHeadA][kDescHeight]) / 2;
  tmq_hmi_DrawStartupPicture(p.headX, headY, kPicHeadA);
  tmq_hmi_DrawStartupPicture(p.headX + r->descriptors[kPicHeadA][kDescWidth], headY, kPicHeadB);
  Present();
  tmq_sys_Log("progress: cells %d to %d drawn", first, end);
}
