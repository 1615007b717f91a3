// Nandora: the boot-logo stream driver (device prefix "NDF"). One open at a
// time; control code 0xFF88 writes a whole ".KVL" file into the logo area and
// returns the result 1 to 4 in the returned-bytes word.
#include <atomic>

#include "logo/logo_writer.h"
#include "logo/nand_media.h"
#include "platform/export.h"

namespace {

constexpr uint32_t kLogoWriteCode = 0xFF88;
std::atomic<int> g_open_count{0};
FlashInfo g_info;

}  // namespace

NAVI_EXPORT uintptr_t NDF_Init(const char*) {
  g_open_count = 0;
  const uintptr_t handle = FMD_Init(nullptr);
  if (handle == 0) return 0;
  NDF_InitWriteLock();
  FMD_GetInfo(&g_info);
  return handle;
}

NAVI_EXPORT int NDF_Deinit(uintptr_t device) {
  g_open_count = 0;
  FMD_Deinit(device);
  NDF_DeleteWriteLock();
  return 1;
}

NAVI_EXPORT uintptr_t NDF_Open(uintptr_t, uint32_t, uint32_t) {
  int expected = 0;
  return g_open_count.compare_exchange_strong(expected, 1) ? 1 : 0;
}

NAVI_EXPORT int NDF_Close(uintptr_t) {
  g_open_count = 0;
  return 1;
}

NAVI_EXPORT uint32_t NDF_Read(uintptr_t, void*, uint32_t) { return 1; }
NAVI_EXPORT uint32_t NDF_Write(uintptr_t, void*, uint32_t) { return 1; }
NAVI_EXPORT void NDF_PowerUp(uintptr_t) {}
NAVI_EXPORT void NDF_PowerDown(uintptr_t) {}

NAVI_EXPORT int NDF_IOControl(uintptr_t, uint32_t code, const uint8_t* in, uint32_t in_size, uint8_t*, uint32_t,
                              uint32_t* returned) {
  if (in == nullptr || in_size == 0) {
    if (returned != nullptr) *returned = 0;
    return 0;
  }
  if (code != kLogoWriteCode) return 0;
  const uint32_t result = NDF_UpdateLogo(in, in_size);
  if (returned != nullptr) *returned = result;
  return result == NDF_LOGO_WRITTEN ? 1 : 0;
}
