// The engine's porting layer: bitmap text fonts and text drawing, the
// forwards to the UI layer's surface set, and the engine's one place for
// sleeping, ticks, local time, cursors, volume, the debug message box,
// hexadecimal text and files with size. The UI layer, the handwriting
// recogniser and the map-view module install their services through
// TmqPortUiOps; missing services leave the matching operations inert.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/strings.h"  // TmqDateTime

// ---- services of the UI layer, prediction tables and map view used here ----
struct TmqPortUiOps {
  int32_t (*create_surface_set)(int32_t width, int32_t height);
  void (*free_surface_set)();
  // One-bit bitmap: rows of `stride` bytes, most significant bit leftmost.
  int32_t (*draw_bits)(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits, int32_t stride,
                       uint32_t colour, int32_t background, int32_t slot);
  // Bitmap fonts of heights 20, 24, 28, 32 and 40.
  int32_t (*load_bitmap_fonts)(const char* folder);
  void (*free_bitmap_fonts)();
  void* (*bitmap_font)(int32_t height);  // null when not loaded
  int32_t (*draw_glyph_run)(int32_t x, int32_t y, const char16_t* text, void* font, uint32_t colour,
                            int32_t background, int32_t slot);
  uint8_t* (*draw_font_text)(const char16_t* text, int32_t size, int32_t capacity, uint8_t* buffer);
  // Next-character table and prediction pack.
  int32_t (*load_next_char_table)(const char* path);
  void (*free_next_char_table)();
  int32_t (*load_predict_table)(const char* path);
  void (*free_predict_table)();
  // Surface drawing.
  int32_t (*fill_surface)(uint16_t rgb565, int32_t slot);
  int32_t (*present_surface)(int32_t slot);
  int32_t (*blit_surface)(int32_t dst_slot, int32_t dx, int32_t dy, int32_t src_slot, int32_t sx, int32_t sy,
                          int32_t w, int32_t h);
  uint16_t* (*surface_bits)(int32_t slot);
  int32_t (*surface_area)(int32_t slot, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
  int32_t (*draw_line)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t width, int32_t slot);
  int32_t (*fill_polygon)(const int32_t* points, int32_t count, uint32_t outline, uint32_t fill, int32_t width,
                          int32_t slot);
  void (*swap_orientation)(int32_t orientation);
  // Screen output of a 16-bit bitmap at (0, 0) of the window.
  int32_t (*blit_bitmap16)(const uint16_t* pixels, int32_t width, int32_t height);
  // Sleep, wave volume, cursor and sounds of the platform.
  int32_t (*set_volume)(uint32_t volume);
  uint32_t (*get_volume)();
  void (*show_cursor)(int32_t wait);
  int32_t (*play_sound)(const void* wave);
};
void tmq_port_SetUiOps(const TmqPortUiOps* ops);

// ---- life cycle ----
void tmq_port_SetScreen(int32_t width, int32_t height, void* window);
void tmq_port_SetSurfaceConfig(const char* text);
const char* tmq_port_GetSurfaceConfig();
int32_t tmq_port_Init();
void tmq_port_Release();
// Folder the font files are read from (null: the program folder).
void tmq_port_SetFontFolder(const char* folder);

// ---- fonts and text ----
void tmq_port_SetFontMode(int32_t mode);
int32_t tmq_port_GetFontMode();
int32_t tmq_port_LoadTextFonts(const char* path);
int32_t tmq_port_LoadSymbolFont(const char* path);
// The loaded text font of 12, 14 or 16 rows (null when absent).
const uint8_t* tmq_port_TextFont(int32_t rows);
// The symbol key table (count out) and glyph table i (0..7).
const uint16_t* tmq_port_SymbolKeys(int32_t* count);
const uint8_t* tmq_port_SymbolGlyphs(int32_t table, int32_t* glyph_size);
int32_t tmq_port_FindKeyIndex(uint16_t code);
int32_t tmq_port_DrawText(int32_t x, int32_t y, const char* gbk, uint32_t colour, int32_t background,
                          int32_t size_code, int32_t slot);
int32_t tmq_port_DrawTextW(int32_t x, int32_t y, const char16_t* text, uint32_t colour, int32_t background,
                           int32_t size_code, int32_t slot);
uint8_t* tmq_port_RenderTextGlyphs(const char16_t* text, int32_t size, int32_t capacity, uint8_t* buffer);
// The pixel size nearest to `size` (the smaller of two as near) whose font is
// loaded: the text fonts of 12, 14 and 16 rows the font mode loads and the
// bitmap fonts of 20 to 40; `size` itself when none is.
int32_t tmq_port_ServedTextSize(int32_t size);
// The one-bit bitmap the last DrawTextW built (width, height and row stride out).
const uint8_t* tmq_port_LastTextBitmap(int32_t* width, int32_t* height, int32_t* stride);
int32_t tmq_port_MatchWord(const char* pattern, const uint8_t* data, int32_t length, int32_t start);
int32_t tmq_port_WcsLen(const char16_t* text);

// Font file layout.
constexpr int32_t kPortFullGlyphFirst = 0x4E00;
constexpr int32_t kPortFullGlyphLast = 0x9FA5;
constexpr int32_t kPortFullGlyphCount = kPortFullGlyphLast - kPortFullGlyphFirst + 1;  // 20,902
constexpr uint32_t tmq_port_TextFontBytes(int32_t rows) {
  return uint32_t(128 * rows + kPortFullGlyphCount * 2 * rows);
}

// ---- drawing forwards ----
int32_t tmq_port_FillSurface(int32_t red, int32_t green, int32_t blue, int32_t slot);
int32_t tmq_port_SetSlotStyle(uint32_t outline, uint32_t fill, int16_t width, int32_t slot);
int32_t tmq_port_FillPolygonStyled(const int32_t* points, int32_t count, int32_t slot);
int32_t tmq_port_DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t slot);
int32_t tmq_port_DrawPolyline(const int32_t* points, int32_t count, int32_t slot);
int32_t tmq_port_BlitSurface(int32_t dst_slot, int32_t dx, int32_t dy, int32_t src_slot, int32_t sx, int32_t sy,
                             int32_t w, int32_t h);
uint16_t* tmq_port_GetSurfaceBits(int32_t slot);
int32_t tmq_port_GetSurfaceArea(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom, int32_t slot);
void tmq_port_SetOrientation(int32_t orientation);
int32_t tmq_port_PresentSurface(int32_t slot, int32_t source_slot);

// ---- operating system ----
void tmq_port_Sleep(uint32_t ms);
uint32_t tmq_port_GetTickCount();
void tmq_port_GetLocalTime(TmqDateTime* out);
int32_t tmq_port_SetDeviceVolume(uint32_t volume);
uint32_t tmq_port_GetDeviceVolume();
void tmq_port_ShowWaitCursor();
void tmq_port_HideCursor();
const char* tmq_port_GetProgramFolder();
int32_t tmq_port_BlitBitmap16(const uint16_t* pixels, int32_t width, int32_t height);
void tmq_port_DebugPopup(const char* gbk_text);
// Text of the last debug message box (tests).
const char* tmq_port_LastPopup();
int32_t tmq_port_PlaySoundMemory(const void* sound);
// The stored window's device context and a compatible memory context, open
// until CloseScreenDc: 1 when both were had, else 0 (nothing stays open).
int32_t tmq_port_OpenScreenDc();
void tmq_port_CloseScreenDc();
void* tmq_port_ScreenDc();
void* tmq_port_MemoryDc();
// Ends the process at once with exit code 0.
[[noreturn]] void tmq_port_TerminateSelf();
// WM_COMMAND with 777 to the stored window, waiting at most 1500 ms: the
// window's answer, -1 when it did not answer in time or there is no window.
intptr_t tmq_port_SendCommand777();
// One input event taken off the stored window's queue (key and mouse messages).
struct TmqPortInputEvent {
  int32_t kind;  // 0 key up, 1 pen down or move, 2 pen up, -1 none
  int32_t key;   // key up: the key table's index of the key (-1 absent)
  int32_t x, y;  // pen
};
// 1 for a key up, a pen down or a pen up; 0 for a pen move, another message or none.
int32_t tmq_port_PollInput(TmqPortInputEvent* out);
// Keeps the two values and starts a thread that does nothing; StopThread sets
// stop flag 0 or 1 (by flag) and ends the thread. Start answers 1, or 0 while
// one runs.
int32_t tmq_port_StartThread(intptr_t a, intptr_t b);
void tmq_port_StopThread(int32_t flag);
// The values and stop flags of the last StartThread (tests).
void tmq_port_ThreadState(intptr_t* a, intptr_t* b, int32_t* stop0, int32_t* stop1);

// ---- files ----
void* tmq_port_FileOpenSized(const char* path, int32_t read_only, int32_t* size_out);
int32_t tmq_port_FileClose2(void* handle);
size_t tmq_port_FileRead2(void* buffer, size_t n, void* handle);
size_t tmq_port_FileWrite2(const void* buffer, size_t n, void* handle);
int32_t tmq_port_FileSeekSet(void* handle, int32_t offset);
void* tmq_port_Alloc2(uint32_t size);
void tmq_port_Free2(void* block);
int32_t tmq_port_Uncompress(uint8_t* dest, uint32_t* dest_len, const uint8_t* src, uint32_t src_len);

// ---- digest text ----
void tmq_port_HexUpper(const uint8_t* bytes, int32_t count, char* text);
void tmq_port_HexLower(const uint8_t* bytes, int32_t count, char* text);
void tmq_port_Md5HexUpper(const uint8_t* data, uint32_t length, char* text);
void tmq_port_Md5HexLower(const uint8_t* data, uint32_t length, char* text);

// ---- archive companion index ----
int32_t tmq_port_BuildArchiveIndex(const char* archive, const char* companion);

// ---- drawing the renderer's rasteriser does for the porting layer ----
// The core installs these when the porting layer starts, over the map
// renderer's polygon fill, wide-line and colour-key blit routines (reached
// through its module hooks); until then the operations draw nothing and
// answer 0.
struct TmqPortDrawOps {
  // Closed (x, y) pairs filled with `fill` and outlined with `outline` of
  // `width` pixels on the slot's surface.
  int32_t (*fill_polygon)(const int32_t* points, int32_t count, uint32_t fill, uint32_t outline, int32_t width,
                          int32_t slot);
  // A line `width` pixels wide from (x0, y0) to (x1, y1), drawn as a filled
  // polygon with the given ends (0 flat, 1 round).
  int32_t (*thick_line)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour, int32_t ends,
                        int32_t slot);
  // A 16-bit bitmap copied to (x, y) of the slot, pixels of colour `key` skipped.
  int32_t (*blit_colour_key)(const uint16_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                             uint16_t key, int32_t slot);
};
void tmq_port_SetDrawOps(const TmqPortDrawOps* ops);
// Polygon fill with the slot's outline colour and width and the given fill
// colour; a slot outside 0 to 5, or with bit 15 set, draws nothing and
// answers the points' address word as the other styled forms do.
int32_t tmq_port_FillPolygon(const int32_t* points, int32_t count, uint32_t fill, int32_t closed, int32_t flags,
                             int32_t slot);
int32_t tmq_port_DrawThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour,
                               int32_t ends, int32_t slot);
int32_t tmq_port_BlitColourKey(const uint16_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                               uint16_t key, int32_t slot);
