// The stored-route catalogue: the engine instance's table of route data files
// (registered by number), the loading of one file's route into the route
// record and its shapes into the shape buffer, and the items and data blocks
// served from the open file afterwards.
//
// The route record belongs to the route module, above the core: the catalogue
// checks the file's route item completely and hands it over as a
// TmqStoredRouteImage to the loader the route module installs
// (tmq_hc_SetStoredRouteLoader).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/routes/shape_buffer.h"

struct TmqEngine;

// Statuses of the catalogue.
inline constexpr int32_t kTmqCatOk = 0;
inline constexpr int32_t kTmqCatMissing = -1;     // catalogue, entry, lock or capacity
inline constexpr int32_t kTmqCatNoFile = -2;
inline constexpr int32_t kTmqCatShortHeader = -3;
inline constexpr int32_t kTmqCatEmptyDirectory = -4;
inline constexpr int32_t kTmqCatBadItem = -5;
inline constexpr int32_t kTmqCatNoMemory = 3;

inline constexpr int kTmqCatMaxEntries = 16;
inline constexpr int kTmqCatStemSize = 128;  // up to 127 characters
inline constexpr int kTmqCatFileNameSize = 256;

// Selector word of a route data file.
inline constexpr uint32_t kTmqSelEntryMask = 0xFF;
inline constexpr int kTmqSelFormShift = 8;
inline constexpr uint32_t kTmqSelFormMask = 0x3;
inline constexpr uint32_t kTmqSelSwitchF = 1u << 29;
inline constexpr uint32_t kTmqSelSwitchG = 1u << 30;

// A route item checked against its bytes: segment and link records in the
// route record's flat layout (72 and 24 bytes), little-endian.
struct TmqStoredRouteImage {
  int16_t segmentCount;
  uint16_t value;
  uint32_t word1, word2;
  const uint8_t* segments;  // segmentCount records
  const uint8_t* links;     // linkCount records, segment by segment
  int32_t linkCount;
  uint32_t switchWord;  // 8 when the selector's switch g is set, else 4
  uint32_t flagBits;    // 0x10 when switch f is set
  uint32_t form;        // selector bits 8-9
};
// Takes the route into the route record: 0, or -1 when it does not fit (the
// record then keeps its route).
// The route module's side: load takes the route into the route record (0, or
// -1 when it does not fit; the record then keeps its route); markSegment sets
// the 2-bit state of a segment of the current route (0, or -1 for an index
// beyond it).
struct TmqStoredRouteOps {
  int32_t (*load)(const TmqStoredRouteImage* image);
  int32_t (*markSegment)(int32_t segment, int32_t state);
};
void tmq_hc_SetStoredRouteOps(const TmqStoredRouteOps* ops);
// Hooks the catalogue runs after a stored route was loaded (the engine's
// route-change hooks); up to three.
void tmq_hc_SetRouteChangeHooks(void (*const hooks[3])());

// Route-size class: links 2048, 4096 or 8192 for a class of 0 or less, 1, 2 or
// more; class + 1 segment records.
int32_t tmq_hc_RouteLinkCapacity(int32_t sizeClass);

// Creation with the engine's route-size class and configured shape-buffer
// size; 0 or 3. tmq_hc_CatalogCreate uses class 0 and no configured size.
int tmq_hc_CatalogCreateSized(int32_t sizeClass, uint32_t shapeBufferSize);
int tmq_hc_CatalogCreate(TmqEngine* engine);
void tmq_hc_CatalogDestroy(TmqEngine* engine);

int tmq_hc_SetCatalogLock(int (*lock)(void* user), int (*unlock)(void* user), void* user);
int32_t tmq_hc_CatalogSetEntry(int32_t entryNumber, const char* stem);
void tmq_hc_SetCatalogMode(int mode);
int tmq_hc_GetCatalogMode();
uint32_t tmq_hc_GetCatalogSelector();
int32_t tmq_hc_GetCatalogItemCount();

// File names: the whole name must fit the buffer with its terminator (-1
// otherwise; nothing is cut).
int tmq_hc_FormatDataFileName(int32_t entryNumber, int f, int g, int form, char* buffer, int32_t length);
int tmq_hc_FormatSelectorFileName(int32_t selector, char* buffer, int32_t length);
int tmq_hc_FormatRouteFileName(int32_t selector, char* buffer, int32_t length);

int32_t tmq_hc_LoadStoredRoute(uint32_t selector);

// Item description of the loaded route's shape item.
struct TmqCatalogItem {
  uint32_t flags;
  uint32_t firstPoint;
  uint32_t nameOffset;
  uint32_t pointWord;
  uint32_t nameBytes;
};
int32_t tmq_hc_ReadCatalogRecord(int32_t index, TmqEngine* engine, TmqCatalogItem* description, char16_t* name,
                                 int32_t nameCapacity, TmqMapPoint* points, int32_t* pointCapacity);
int32_t tmq_hc_ReadCatalogName(int32_t index, char16_t* name, int32_t nameCapacity);
int32_t tmq_hc_ReadCatalogItem(uint32_t type, int32_t capacity, void* buffer);
int32_t tmq_hc_ReadCatalogItem512(int32_t capacity, void* buffer);
int32_t tmq_hc_ReadCatalogBlock(uint32_t selector, int32_t capacity, void* buffer);
int32_t tmq_hc_ReadCatalogBlock64(uint32_t selector, uint32_t type, int32_t capacity, void* buffer);
int tmq_hc_MarkSegmentState(int32_t segment);

// Item code of a type bit (1 -> 1, 2 -> 2, 4 -> 3 ...); -1 for any other value.
int32_t tmq_hc_CatalogItemCode(uint32_t type);

// The catalogue's shape buffer (null without a catalogue or when it could not
// be allocated).
TmqShapeBufferHeader* tmq_hc_CatalogShapeBuffer();
// Link counts of the loaded route's segments (for the segment shape size).
int32_t tmq_hc_CatalogSegmentLinks(int32_t segment);
