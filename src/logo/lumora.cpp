// The boot-logo tool's driver installation, file browser and logo update.
#include "logo/lumora.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/config.h"
#include "platform/file.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/stream_driver.h"

namespace {

// Larger files hold no logo (the logo area holds less than 1 MB); they are
// treated as not fitting in memory rather than read.
constexpr int64_t kMaxFileSize = 64ll << 20;

// Result of the latest update, set by Lumora_SendLogo and Lumora_LoadLogoFile and read when the
// result is shown.
uint8_t g_code = 0;
// The activated driver, held until Lumora_UnloadDriver; sending a logo opens the device by name
// instead.
plat::StreamDevice* g_device = nullptr;
LumoraResultFn g_show = nullptr;
// Handed back to g_show as it was given, so it must stay valid while that function is registered.
void* g_show_user = nullptr;

void Log(const char* text) { std::fputs(text, stderr); }

// A registered display function replaces the message box entirely.
void ShowResult() {
  const std::string text = CTIPS_ResultText(g_code);
  if (g_show != nullptr) {
    g_show(text, g_show_user);
    return;
  }
  const std::u16string wide = plat::utf8_to_utf16(text);
  plat::MessageBox(nullptr, wide.c_str(), u"Lumora", 0);
}

void Box(const char* text, const char* caption) {
  plat::MessageBox(nullptr, plat::utf8_to_utf16(text).c_str(), plat::utf8_to_utf16(caption).c_str(), 0);
}

// An empty folder becomes a lone backslash.
std::string WithBackslash(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

// Accepts either case, with or without the final backslash. The length test makes this a full
// match, so folders below the root fail it.
bool IsRoot(const std::string& folder) {
  const std::string f = WithBackslash(folder);
  return f.size() == 7 && strncasecmp(f.c_str(), "\\SDMEM\\", 7) == 0;
}

// Folds ASCII letters alone, so the result does not depend on the locale.
bool EndsWithLogoExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return tail == ".KVL";
}

}  // namespace

uint8_t Lumora_ErrorCode() { return g_code; }

// A failing code of 3 gives "Update LOGO Fail!3"; to_string prints the byte as a number, not as a
// character.
std::string CTIPS_ResultText(uint8_t code) {
  return code == LUMORA_OK ? "Update LOGO Success!" : "Update LOGO Fail!" + std::to_string(code);
}

void Lumora_SetResultDisplay(LumoraResultFn fn, void* user) {
  g_show = fn;
  g_show_user = user;
}

// Writes the driver's key and values first, then activates the driver by that key, so the values
// have to be in place by then. Returns 1 once the driver is active, or 0 after a message box.
int Lumora_RegisterDriver(const char* key_name, const char* prefix, const char* driver_file, size_t, uint32_t index,
                          int copy_flag) {
  using plat::RegRoot;
  Log("Add Reg Value\n");
  // The built-in driver key of the unit; the device tree's registry may start
  // without it.
  const char* builtin = "Drivers\\BuiltIn";
  if (!plat::reg_create_key(RegRoot::kLocalMachine, builtin)) {
    Log("Add Reg ERROR!\n");
    Box("Add Reg ERROR", "ActivateDevice");
    return 0;
  }
  const std::string key = std::string(builtin) + "\\" + key_name;
  if (!plat::reg_create_key(RegRoot::kLocalMachine, key.c_str())) {
    Box(key_name, prefix);
    return 0;
  }
  plat::reg_set_string(RegRoot::kLocalMachine, key.c_str(), "Prefix", plat::utf8_to_utf16(prefix));
  plat::reg_set_string(RegRoot::kLocalMachine, key.c_str(), "Dll", plat::utf8_to_utf16(driver_file));
  plat::reg_set_dword(RegRoot::kLocalMachine, key.c_str(), "Index", index);
  plat::reg_set_dword(RegRoot::kLocalMachine, key.c_str(), "Order", 30);
  if (copy_flag) {
    Log("Copy File to windows!\n");
    // The driver's library file as this build names it.
    const std::string file = plat::library_file_name(driver_file);
    const std::string from = plat::program_dir() + "/" + file;
    plat::create_directories("\\windows");
    // A failed copy is just logged, and activation is still tried.
    if (!plat::copy_file(from.c_str(), ("\\windows\\" + file).c_str(), false)) Log("Copy File ERROR!\n");
  }
  Log("ActivateDevice Driver!\n");
  // The new handle replaces the old one, so call Lumora_UnloadDriver before registering again.
  g_device = plat::activate_device(key.c_str());
  if (g_device == nullptr) {
    Log("ActivateDevice ERROR!\n");
    Box("ActivateDevice ERROR", "ActivateDevice");
    return 0;
  }
  return 1;
}

plat::StreamDevice* Lumora_Device() { return g_device; }

// Clearing the pointer makes a second call do nothing.
void Lumora_UnloadDriver() {
  if (g_device != nullptr) plat::deactivate_device(g_device);
  g_device = nullptr;
}

// Each path sets g_code, so a caller that gets 0 finds the reason there.
int Lumora_SendLogo(const uint8_t* data, size_t size) {
  plat::DeviceFile* device = plat::device_open(LUMORA_DEVICE, 0xC0000000u, 0);
  if (device == nullptr) {
    g_code = LUMORA_DEVICE_FAILED;
    return 0;
  }
  // On failure this is read as a result number matching those of NDF_UpdateLogo (2, 3 or 4).
  // Starting at 0 makes a failure that reports nothing count as a device failure.
  uint32_t returned = 0;
  const bool ok =
      plat::device_io_control(device, LUMORA_LOGO_CODE, data, static_cast<uint32_t>(size), nullptr, 0, &returned);
  // Closed before the outcome is examined, so success and failure both release the device.
  plat::device_close(device);
  if (ok) {
    g_code = LUMORA_OK;
    return 1;
  }
  // Any other failed call is the device's: never shown as a success.
  g_code = returned == 2   ? LUMORA_BAD_TAGS
           : returned == 3 ? LUMORA_RGB565_FAILED
           : returned == 4 ? LUMORA_RGB888_FAILED
                           : LUMORA_DEVICE_FAILED;
  return 0;
}

// Returns nothing: the outcome is left in g_code and shown once at the end, whichever step failed.
void Lumora_LoadLogoFile(const std::string& path) {
  g_code = LUMORA_OK;
  FILE* f = plat::file_open(path.c_str(), "rb");
  if (f == nullptr) {
    std::printf("Can't Createfile");
    g_code = LUMORA_OPEN_FAILED;
  } else {
    const int64_t size = plat::file_size(f);
    // Also catches zero and negative sizes, so the allocation and casts below work with a positive
    // size.
    if (size <= 3) {
      std::printf("dwsize= %d is SLOW!", static_cast<int>(size));
      g_code = LUMORA_FILE_TOO_SHORT;
    } else {
      // A file over the limit and a failed allocation both leave a null pointer and share one
      // error code; nothrow keeps the latter from skipping the close and the result display.
      std::unique_ptr<uint8_t[]> data(size <= kMaxFileSize ? new (std::nothrow) uint8_t[size + 1] : nullptr);
      if (data == nullptr) {
        g_code = LUMORA_NO_MEMORY;
      } else {
        const size_t got = std::fread(data.get(), 1, static_cast<size_t>(size), f);
        if (got < 4 || got != static_cast<size_t>(size)) {
          std::printf("FILE data BAD!");
          g_code = LUMORA_READ_FAILED;
        } else if (Lumora_SendLogo(data.get(), got) == 0) {
          std::printf("Write data fail!");
        }
      }
    }
    std::fclose(f);
  }
  // Pushes the console text out before the result display, which may wait for the user.
  std::fflush(stdout);
  ShowResult();
}

// "\SDMEM\a\b\" gives "\SDMEM\a\", and the root is its own parent. A path without any backslash
// left comes back as it is.
std::string Lumora_ParentFolder(const std::string& folder) {
  if (IsRoot(folder)) return LUMORA_ROOT;
  std::string f = folder;
  // Otherwise the search below would find the trailing backslash and return the same folder.
  if (!f.empty() && f.back() == '\\') f.pop_back();
  const size_t cut = f.find_last_of('\\');
  return cut == std::string::npos ? f : f.substr(0, cut + 1);
}

// Rebuilds the list as the parent row, then folders, then logo files. The folder argument must not
// refer to a string inside b->items, because it is read again after the list is cleared.
void Lumora_ShowFolder(LumoraBrowser* b, const std::string& folder) {
  b->currentFolder = folder;
  b->items.clear();
  std::string dir = WithBackslash(folder);
  // A folder that does not exist, such as one on a removed card, falls back to the root.
  if (!plat::directory_exists(dir.c_str())) {
    b->currentFolder = LUMORA_ROOT;
    dir = WithBackslash(LUMORA_ROOT);
  }
  b->items.push_back({"..", dir, 0});
  const std::vector<plat::FindData> entries = plat::list_directory((dir + "*.*").c_str());
  for (const plat::FindData& e : entries) {
    if ((e.attributes & plat::kAttributeDirectory) == 0 || (e.attributes & plat::kAttributeHidden) != 0) continue;
    // A folder row holds its own full path, while a logo row holds the path of the folder
    // containing it; Lumora_OpenRow relies on this difference.
    b->items.push_back({e.name, dir + e.name + "\\", 0});
  }
  for (const plat::FindData& e : entries) {
    // The hidden attribute is not tested here, so hidden logo files are listed.
    if ((e.attributes & plat::kAttributeDirectory) != 0 || !EndsWithLogoExtension(e.name)) continue;
    b->items.push_back({e.name, dir, 1});
  }
}

void Lumora_OpenRow(LumoraBrowser* b, int row) {
  if (row < 0 || row >= static_cast<int>(b->items.size())) return;
  // A copy, because showing another folder clears the list this row belongs to.
  const LumoraListItem item = b->items[static_cast<size_t>(row)];
  if (item.kind == 1) {
    b->chosenPath = item.path + item.name;
    b->boundText = b->chosenPath;
    Lumora_LoadLogoFile(b->chosenPath);
    return;
  }
  // The parent row is resolved from currentFolder, not from its stored path, which is the listed
  // folder itself.
  const std::string target = item.name == ".." ? Lumora_ParentFolder(b->currentFolder) : item.path;
  Lumora_ShowFolder(b, target);
  b->boundText = target;
}
