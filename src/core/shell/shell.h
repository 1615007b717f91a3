// The HMI start-up shell: the engine's own party in the start-up stage
// protocol and what it brings up - the configuration record, the HMI data
// blocks and service tables, the data packages, the start-up resources and
// progress screen, the GL renderer configuration, the string resources and
// version texts, the HMI callbacks and date services, the data update
// comparison and settings-menu filter, and the small shell services.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "core/shell/config_fields.h"
#include "core/shell/hmi_blocks.h"
#include "core/shell/hmi_config.h"
#include "core/voice_settings.h"

struct TmqRect16;

struct TmqHmlFile;

// ---- life cycle (installs itself into the start-up's links) ----
int tmq_hmi_OnLifeCycle(int stage, TmqContext* context, void* argument);
void tmq_hmi_OnStartProgress(int step, TmqContext* context, void* argument);
// Puts the shell's life-cycle party, progress callback and configuration into
// the start-up's links table.
void tmq_hmi_InstallShell();
// The cells a progress step draws ([first, end)); false when it draws none.
bool tmq_hmi_ProgressCells(int step, int flags, int* first, int* end);
int tmq_hmi_ClearRouteOption();
// Stage 7: route planning's callback record gets the route-event callback;
// the voice module's rewrite-text hook (host callback slot 20 of the voice
// table) is kept in service slot 63 and replaced by the HMI's, which lets
// plug-in hook 55 see each text first.
void tmq_hmi_RegisterRouteRefresh();
void tmq_hmi_InstallVoiceTextHook();
int tmq_hmi_VoiceTextHook(int32_t phrase, const char16_t* text, char16_t* destination, int32_t* capacityInOut);
// Stage 18: the traffic module's state word gets the route refresh interval
// and the road report interval (the module's other bits kept). 0, the module's status, or -1 when the
// module's table lacks the operations. It also gives a scripted run its switch
// of the map's traffic layer (the state word's drawing switches).
inline constexpr uint32_t kRouteTrafficRefreshSeconds = 120;
// The road report interval without a route (bits 15-26 of the state word).
inline constexpr uint32_t kRoadReportSeconds = 300;
int tmq_hmi_StartRouteTraffic();
// History positions' add callback: tells the plug-in (event hook 50 with 1, 0);
// answers 0.
int tmq_hmi_OnHistoryPosition();
// Module settings of stage 16, each through the module's own read and write
// operations: the map view's flag word, the voice record from the
// configuration, the POI display record. 0, the module's status, or -1 when
// the module lacks the operations.
int tmq_hmi_ApplyMapViewSettings();
int tmq_hmi_ApplyVoiceSettings();
int tmq_hmi_ApplyPoiDisplay();
// The first page's stored-route step through route planning's control table:
// resumed (and the resume request marked) when the configuration asks for it
// and a route is stored; dropped when none is stored; else kept. 1 resumed.
int tmq_hmi_ResumeStoredRoute();
// The GL surface of stage 17 (width x height x 4 bytes, two halves): the
// ready flag and the transition effects are set only once it is allocated.
// 1 when the surface exists.
int tmq_hmi_AllocGlSurface(void* (*alloc)(size_t), int width, int height);

// Message texts of the start-up (UTF-8 here; shown as GBK).
extern const char kHmiTextConfigBroken[];
extern const char kHmiTextIndexFailed[];
extern const char kHmiTextResourcesMissing[];
extern const char kHmiTextCaption[];

// ---- packages and data-file checks ----
enum : int {
  TMQ_HMI_MOUNT_FAILED = 14,
  TMQ_HMI_MAP_FILES_MISSING = 15,
};
int tmq_hmi_MountPackage(const char* package, const char* companion, int repair);
int tmq_hmi_MountNdzPackages(const char* folder, int nvddMode, int repair);
int tmq_hmi_MountCustomPackage();
int tmq_hmi_MountProPackages();
int tmq_hmi_MountDataPackages();
int tmq_hmi_CheckFilePresent(const char* folder, const char* name);
// 0, or 15 with the GBK message in text and the name of the file at fault.
// Without voiceData only the map file is required (the camera table, voice
// package and speech dictionary are logged when missing). The map set must
// also pass the data engine's checks (tmq_dal_check_map_set); a damaged one
// fails with the map file's message, and every failure is logged with the
// file and what is wrong with it.
int tmq_hmi_CheckMapFiles(char* text, int capacity, const char** missing = nullptr, bool voiceData = true);
bool tmq_hmi_IsMapFileName(const char* name);
uint32_t tmq_hmi_CheckDataPaths();

// ---- start-up resources and progress screen ----
enum : int {
  TMQ_HMI_RES_OK = 0,
  TMQ_HMI_RES_MISSING = 2,
  TMQ_HMI_RES_SIZE = 3,
  TMQ_HMI_RES_TABLE = 4,
};
int tmq_hmi_OpenStartupResources();
// Opens the start-up resource file at path with the display resource set.
int tmq_hmi_OpenStartupResourcesAt(const char* path, int resourceSet);
int tmq_hmi_CloseStartupResources();
int tmq_hmi_GetStartupPicture(int32_t* record, int index);
int tmq_hmi_DrawStartupPicture(int x, int y, int descriptor);
void tmq_hmi_DrawStartupScreen();
int tmq_hmi_DrawWarningBackground();
void tmq_hmi_DrawProgress(int first, int end);
// The start-up texts (record 0..3, text 0 or 1), UTF-16, or null.
const char16_t* tmq_hmi_StartupText(int record, int text);

// ---- GL renderer configuration ----
using TmqGlInitFn = int (*)(intptr_t coreWord, int (*request)(void*), TmqContext* context, void* glRecord);
int tmq_hmi_StartGl(TmqContext* context, TmqGlInitFn coreInit);
int tmq_hmi_LoadGlWrapper(TmqContext* context, TmqGlInitFn coreInit);
int tmq_hmi_ReadGlConfig();
// The GL configuration from memory into the GL record (1 read, 0 refused).
int tmq_hmi_ParseGlConfig(const uint8_t* data, size_t size, TmqHmiGlRecord* gl);
int tmq_hmi_GlSurfaceRequest(void* request);
int tmq_hmi_SetupGlView();
void tmq_hmi_UnloadGl();
// The wrapper library name a GL configuration may name: a plain file name
// from the fixed list, found in the program folder; false for anything else.
bool tmq_hmi_GlWrapperAllowed(const char16_t* name, char* hostName, int capacity);

// ---- strings, version texts, help layout ----
int tmq_hmi_OpenStrings();
int tmq_hmi_CloseStrings();
const char16_t* tmq_hmi_LoadString(int number);
int tmq_hmi_ReadVersionFile(const char* name, char* version, int32_t* count, int32_t* size);
// The first 7 characters of the data set's version text, from its version
// file in the data root (the data engine need not be open); their number, 0
// when the file cannot be read.
int tmq_hmi_ReadDataVersion(char* version);
int tmq_hmi_ParseVersionLine(const char* line, char* version, int32_t* count, int32_t* size);
int tmq_hmi_CompareVersion(const char* a, const char* b, int length);
// The GBK text of a file from its second line up to the first "#" (at most
// size-2 bytes) as UTF-16 in buffer (size units); its length in characters.
int tmq_hmi_ReadTextAfterHeader(const char* path, char16_t* buffer, int size);
int tmq_hmi_LoadHelpConfig();
int tmq_hmi_ParseHelpConfig(const char* text, size_t size, TmqHelpTip* tips, int capacity);
int tmq_hmi_PlaceHelpTip(int textWidth, int textHeight, int fontSize, const int32_t target[4], const TmqHelpTip* tips,
                         int count, int screenW, int screenH, int32_t out[4]);
// Inserts "%d" of number right after the occurrence-th "经由地" (GBK) of text,
// within capacity bytes; false when it would not fit or there is no such place.
bool tmq_hmi_InsertViaNumber(char* text, int capacity, int occurrence, int number);
// Via-point source of the via-point texts (route planning slot 30): the
// indexes of the route's via points, answers their count.
using TmqViaPointsFn = int (*)(int32_t* indexes, int capacity);
void tmq_hmi_SetViaPointSource(TmqViaPointsFn fn);
int tmq_hmi_OpenStringsAt(const char* path);

// ---- HMI callbacks, module settings, dates ----
int tmq_hmi_DaysInMonth(int year, int month);
void tmq_hmi_AddMonthsToYearMonth(int* year, int* month, int months);
void tmq_hmi_AddDays(int* year, int* month, int* day, int days);
void tmq_hmi_AddHours(int* year, int* month, int* day, int* hour, int hours);
void tmq_hmi_PreviousDay(int* year, int* month, int* day);
// Date-time record: year, month, day of week, day, hour, minute, second, ms.
int tmq_hmi_AdjustTimeRecord(uint16_t* record);
// Computes the time to set from a GPS time (mode of configuration byte 506);
// answers 0 and the record to set, or 1 when nothing is to be set.
int tmq_hmi_GpsTimeToSet(uint8_t mode, const uint16_t* gps, const uint16_t* now, uint16_t* out);
int tmq_hmi_SetSystemTimeFromGps(const uint16_t* time);
int tmq_hmi_GetDefaultValue(int kind, int index);
int tmq_hmi_GetDefaultValueBuiltIn(int kind, int index);
int tmq_hmi_FileExists(const char16_t* path);
int tmq_hmi_OnRouteEvent(int event, uint32_t* flags);
void tmq_hmi_ReplaceColour(uint16_t* pixels, int count);

// ---- the drawing facade's callback record (stage 7) ----
// Puts the frame-drawn step and the picture decoders into the facade's record;
// 1 when the facade took them, 0 when it has no record (it keeps its own).
int tmq_hmi_RegisterRenderCallbacks();
// The drawing facade's before-present hook (window index, bits per pixel,
// pixels, refreshed area, window width and height, screen area), run for
// every frame that reaches the screen: the HMI's refresh step (the pad keeps
// its pending strokes), plug-in hook 23 (0 ends the step), then the
// configured colour replacement on the screen surface; answers 0.
int tmq_hmi_OnMapFrameDrawn(int window, int bits, const void* pixels, const TmqRect16* area, int width, int height,
                            const TmqRect16* screen);
// JPEG fitted to the target with the fixed shading of decoded pictures.
int32_t tmq_hmi_DecodeJpegScaled(const uint8_t* data, uint32_t length, uint16_t* target, int32_t targetWidth,
                                 int32_t targetHeight, int32_t* sourceWidth, int32_t* sourceHeight, int32_t dither,
                                 int32_t fade);
// With `filter`, shades the image in place unless plug-in hook 8 answers 0;
// a shaded image stays as it is, any other is scaled into the target.
int32_t tmq_hmi_FilterAndScaleImage(uint16_t* image, int32_t width, int32_t height, uint16_t* target,
                                    int32_t targetWidth, int32_t targetHeight, int32_t key, int32_t filter);
// The resource layer's PNG operations on memory blocks.
int32_t tmq_hmi_DecodePngRows(const void* source, int32_t size,
                              int32_t (*callback)(const uint8_t*, int32_t, int32_t, int32_t, void*), void* user);
int32_t tmq_hmi_PngFirstColour(const void* source, int32_t size);
int32_t tmq_hmi_DecodePng(const void* source, int32_t size, uint8_t* out, uint32_t outSize, int32_t* width,
                          int32_t* height, int32_t* colourType);
// Stage 19: the host record's input parameters from the configuration; 1 when set.
int tmq_hmi_ApplyInputParams();
// The page manager's background test: plug-in hook 14 first.
int tmq_hmi_CheckBackgroundHook();

// ---- data update comparison, map parts, settings menu ----
void tmq_hmi_CompareDataVersions();
using TmqMapPartReadFn = int (*)(int index, char name[64]);
int tmq_hmi_CheckMapParts(int count, TmqMapPartReadFn read);
void tmq_hmi_FilterSettingsMenu();
void tmq_hmi_FilterSettingsOptions();
int tmq_hmi_SettingsItemCount();
int tmq_hmi_SettingsItemNumber(int row);
int tmq_hmi_SettingsOptionCount();
int tmq_hmi_SettingsOptionNumber(int row);

// ---- shell services ----
int tmq_hmi_IsMapPageOnTop();
intptr_t tmq_hmi_PassThrough(intptr_t value);
int tmq_hmi_WriteWidgetLog();

// ---- helpers ----
// A slot of a module's interface table, or null while the module is a stand-in.
using TmqProc = void (*)();
TmqProc tmq_hmi_ModuleSlot(TmqProc slot);
// Opens a file for reading: members of mounted packages first, then the file.
TmqHmlFile* tmq_hmi_OpenResource(const char* path);
// UTF-8 text to GBK within capacity bytes (always terminated).
void tmq_hmi_ToGbk(const char* utf8, char* out, int capacity);
int tmq_hmi_ShowMessage(const char* utf8Text);
