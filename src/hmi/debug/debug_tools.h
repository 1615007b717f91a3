// Service and test tools behind the hidden settings page: the table of
// diagnostic option groups, the screenshot hot spot and the BMP screenshot
// writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kHmiDebugGroups = 12;
inline constexpr int kHmiDebugOptions = 7;
inline constexpr int kHmiDebugTextChars = 32;

struct TmqDebugOption {
  uint16_t value;
  char16_t text[kHmiDebugTextChars + 1];
};
struct TmqDebugGroup {
  int32_t count;
  int32_t selected;
  TmqDebugOption option[kHmiDebugOptions];
};
struct TmqDebugOptions {
  int32_t groupCount;
  uint16_t screenshotCounter;
  uint32_t redrawCounter;
  TmqDebugGroup group[kHmiDebugGroups];
};

// Groups the tools read.
enum : int { kHmiDebugScreenshot = 3, kHmiDebugMemory = 5, kHmiDebugMapData = 8, kHmiDebugRedraws = 10 };

void tmq_hmi_FillDebugOptions(TmqDebugOptions* table);
// Copies the option's text into out (kHmiDebugTextChars + 1 characters); -1
// for a group outside 0..11 or an option outside the group.
int tmq_hmi_GetDebugOptionText(const TmqDebugOptions* table, int group, int option, char16_t* out);
// Moves index to the next option, wrapping after the last; the new index, or
// -1 for a bad group or an index outside the group.
int tmq_hmi_SelectDebugOption(const TmqDebugOptions* table, int group, int32_t* index);
// The value of a group's selected option (0 for a bad group).
int tmq_hmi_DebugOptionValue(const TmqDebugOptions* table, int group);

// What the tools ask of the renderer and the page manager; a null word answers 0.
struct TmqDebugToolServices {
  // The main map window's pixels as 24-bit BMP rows, top down (w x h x 3 bytes); 1 on success.
  int (*copyWindowPixels)(uint8_t* out, int width, int height);
  // Refreshes the page on top.
  void (*refreshPage)();
  // Drawing: text (font size 20, alignment 2) into a window, clipping, a
  // closed outline, copying an area to the screen window.
  void (*drawText)(int32_t window, const char16_t* text, const int16_t area[4], uint32_t colour);
  void (*setClip)(const int16_t area[4]);
  void (*releaseClip)();
  void (*drawOutline)(const int16_t points[10], int count, int width, uint32_t colour);
  void (*copyToScreen)(const int16_t area[4]);
  // Figures shown: free physical and virtual memory in KB; the plug-in's CPU
  // load and GPS fix rate; bytes in use in the data engine's heap; 1 while
  // the map is being dragged.
  void (*memoryStatus)(int32_t* physicalKb, int32_t* virtualKb);
  void (*unitLoad)(int32_t* cpuPercent, int32_t* fixesPerSecond);
  int32_t (*mapHeapBytes)();
  int (*mapDragging)();
};
TmqDebugToolServices& tmq_hmi_DebugToolServices();

inline constexpr int32_t kHmiDebugWindow = -1023;  // the main map window
inline constexpr int32_t kHmiScreenWindow = -1024;
inline constexpr uint32_t kHmiDebugColour = 0xFF0000FF;
inline constexpr int kHmiDebugShowPerformance = 1258;  // configuration u8

// After each map frame: the memory and load line, the map redraw counter.
void tmq_hmi_DrawDebugOverlay(TmqDebugOptions* table, const uint8_t* config);
// On input and engine messages: the map data size and the hot-spot frame.
void tmq_hmi_DrawMapDataSizeDebug(const TmqDebugOptions* table);

// The screenshot hot spot.
inline constexpr int kHmiHotspotLeft = 670, kHmiHotspotTop = 100, kHmiHotspotRight = 720, kHmiHotspotBottom = 150;

// Screenshot BMP.
namespace hmi_bmp {
inline constexpr int kMagic = 0;        // "BM"
inline constexpr int kFileSize = 2;     // w x h x 3 + 56
inline constexpr int kReserved1 = 6;    // 1
inline constexpr int kReserved2 = 8;    // 0
inline constexpr int kPixelStart = 10;  // 54
inline constexpr int kInfoSize = 14;    // 40
inline constexpr int kWidth = 18;
inline constexpr int kHeight = 22;  // -h: rows top down
inline constexpr int kPlanes = 26;
inline constexpr int kBits = 28;
inline constexpr int kCompression = 30;
inline constexpr int kImageSize = 34;  // w x h x 3 + 2
inline constexpr int kXPerMetre = 38;
inline constexpr int kYPerMetre = 42;
inline constexpr int kColours = 46;  // 8 bytes 0
inline constexpr int kHeaderSize = 54;
inline constexpr int kTrailer = 2;
inline constexpr int32_t kPixelsPerMetre = 2834;
}  // namespace hmi_bmp

// Whether a name read from a test file can name a picture: not empty, no
// folder parts, no control characters.
bool tmq_hmi_IsPlainFileName(const std::string& name);

// The screenshot file of a w x h window; empty when the size is not positive
// or the pixels cannot be had.
std::vector<uint8_t> tmq_hmi_BuildScreenshotBmp(int width, int height);
// "<data root>\<number>.bmp" of the configured screen size; 0 on success, -1 else.
int tmq_hmi_SaveScreenshotBmp(const uint8_t* config, int number);
int tmq_hmi_SaveScreenshotToFile(const uint8_t* config, const char* path);
// Touch-down: with group 3 on, a touch inside the hot spot writes the next
// numbered screenshot and is consumed (1).
int tmq_hmi_DebugHotspotTap(TmqDebugOptions* table, const uint8_t* config, int x, int y);
