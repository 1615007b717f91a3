// Lumora: the boot-logo tool. It installs and activates the logo driver
// "Nandora" as a built-in device, lets the user pick a ".KVL" file below the
// storage card folder "\\SDMEM", hands the whole file to the device "NDF2:" in
// one control call and shows the result with its error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/message.h"

namespace plat {
struct StreamDevice;
}

inline constexpr uint32_t LUMORA_LOGO_CODE = 0xFF88;
inline constexpr const char* LUMORA_ROOT = "\\SDMEM";
inline constexpr const char* LUMORA_DEVICE = "NDF2:";

// Error codes of the last update (0 after success).
enum : uint8_t {
  LUMORA_OK = 0,
  LUMORA_OPEN_FAILED = 1,
  LUMORA_FILE_TOO_SHORT = 2,
  LUMORA_NO_MEMORY = 3,
  LUMORA_READ_FAILED = 4,
  LUMORA_DEVICE_FAILED = 6,
  LUMORA_BAD_TAGS = 8,
  LUMORA_RGB565_FAILED = 9,
  LUMORA_RGB888_FAILED = 10,
};

// The error code of the last update.
uint8_t Lumora_ErrorCode();
// "Update LOGO Success!" for 0, else "Update LOGO Fail!" and the code.
std::string CTIPS_ResultText(uint8_t code);

// Writes the driver's registry values under "\\Drivers\\BuiltIn\\<key>",
// copies the driver file to "\\windows\\" when asked and activates the device.
// 1 with the device kept, or 0 after a message box.
int Lumora_RegisterDriver(const char* key_name, const char* prefix, const char* driver_file, size_t name_size,
                          uint32_t index, int copy_flag);
// The device activated by the registration; null before it or after the end.
plat::StreamDevice* Lumora_Device();
// Deactivates the device at the end of the program.
void Lumora_UnloadDriver();

// Reads the file and sends it; sets the error code and shows the result.
void Lumora_LoadLogoFile(const std::string& path);
// 1 when the driver wrote the logo, 0 otherwise (error code set).
int Lumora_SendLogo(const uint8_t* data, size_t size);
// Shows the result dialog; tests replace it.
using LumoraResultFn = void (*)(const std::string& text, void* user);
void Lumora_SetResultDisplay(LumoraResultFn fn, void* user);

// The file browser.
struct LumoraListItem {
  std::string name;  // ".." for the parent row
  std::string path;  // folder rows: the folder to open; file rows: the folder of the file; both end in "\\"
  int kind = 0;      // 0 folder, 1 logo file
};
struct LumoraBrowser {
  std::string currentFolder = LUMORA_ROOT;
  std::string boundText = LUMORA_ROOT;  // the shown folder or chosen file
  std::string chosenPath;
  std::vector<LumoraListItem> items;
};
void Lumora_ShowFolder(LumoraBrowser* browser, const std::string& folder);
// The parent of a folder; "\\SDMEM" is its own parent.
std::string Lumora_ParentFolder(const std::string& folder);
// A row chosen (OK with one row selected, or a double-click): a file row
// updates the logo, a folder row opens the folder. Rows out of range do nothing.
void Lumora_OpenRow(LumoraBrowser* browser, int row);

// The dialog (a window of its own): lists the card folder; the window is
// destroyed by "CLOSE", which ends the message loop.
plat::HWND CLumoraDlg_Create();
LumoraBrowser* CLumoraDlg_Browser();
int CLumoraDlg_Selected();  // the selected row, -1 for none
