// The base service table (registry id 20): conversions, digests, data-heap
// memory, paths, system information, core options, cloud-sync control and the
// last-error record. Slots that forward to other modules are typed by those
// modules; the core's own slots are typed here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/api_tables.h"
#include "core/engine_creation.h"

using TmqBuildProgressFn = int (*)(int result, uint32_t unitId, int32_t count, int32_t index);

struct TmqHcBaseApi {
  TmqProc codeToPosition;                                                                    // 0
  TmqProc positionToCode;                                                                    // 1
  int (*gpsToMapCoord)(const double coords[2], int datumMode, int inputForm, int32_t out[2]); // 2
  TmqProc scrambledMapCode;                                                                  // 3
  TmqProc coordConvert1;                                                                     // 4
  uint8_t* (*md5)(const void* data, int32_t length, uint8_t* digest);                   // 5
  int (*md5Check)(const void* data, int32_t length, const uint8_t stored[16]);               // 6
  uint8_t* (*md5Parts)(const void* const* buffers, const int32_t* lengths, int32_t count,
                       uint8_t digest[16]);                                                  // 7
  int (*md5PartsCheck)(const void* const* buffers, const int32_t* lengths, int32_t count,
                       const uint8_t stored[16]);                                            // 8
  uint8_t* (*md5FileRange)(void* file, int32_t offset, int32_t length, uint8_t digest[16]);  // 9
  int (*md5FileRangeCheck)(void* file, int32_t offset, int32_t length,
                           const uint8_t stored[16]);                                        // 10
  uint32_t (*crc32)(uint32_t crc, const uint8_t* data, uint32_t length);                     // 11
  TmqProc wcsLen, wcsCopy, wcsCopyN, wcsCompare, wcsFind;                                    // 12-16
  TmqProc pinyinInitialSearch, pinyinMatchRanges;                                            // 17, 18
  TmqProc parseInt;                                                                          // 19
  TmqProc pinyinOfChar;                                                                      // 20
  TmqProc wordSearch;                                                                        // 21
  int (*utf16ToGbk)(const char16_t* source, char* destination, int capacity);                // 22
  int (*gbkToUtf16)(const char* source, char16_t* destination, int capacity);                // 23
  int (*utf16ToUtf8)(const char16_t* source, char* destination, int capacity);               // 24
  int (*utf8ToUtf16)(const char* source, char16_t* destination, int capacity);               // 25
  TmqProc charPairMap1, charPairMap2;                                                        // 26, 27
  char16_t* (*wcsJoin)(char16_t* output, int capacity, const char16_t* first,
                       const char16_t* second);                                              // 28
  int (*uncompress)(const void* source, uint32_t sourceLength, void* destination,
                    uint32_t* destinationLength);                                            // 29
  TmqProc unused30;                                                                          // 30
  TmqProc linkListShapePoints, linkListPolyline, roadShapePoints, nearestRoadPoint;          // 31-34 (locked)
  TmqProc getLinkShape, findNearestRoad, getLinkLevel;                                       // 35-37 (locked)
  void* (*coreAlloc)(uint32_t size, int keepLock);                                           // 38
  void (*coreFree)(void* block, int keepLock);                                               // 39
  TmqProc gridLevel, gridCellOp, gridColumnRow, gridKey;                                     // 40-43
  int (*getSystemInfo)(int type, void* output);                                              // 44
  const char* (*getPath)(int type);                                                          // 45
  TmqProc coordConvert;                                                                      // 46
  TmqProc pluginCoordCode;                                                                   // 47
  TmqProc catalogueFileName;                                                                 // 48
  int (*setOption)(int type, intptr_t value);                                                // 49
  TmqProc dataSvc50, dataSvc51, dataSvc52;                                                   // 50-52
  TmqProc mapPartCount;                                                                      // 53
  TmqProc readMapHeader;                                                                     // 54
  int (*buildRoadEventTable)(const char* inputPath, TmqBuildProgressFn progress);            // 55 (locked)
  TmqProc openRoadEventTable, closeRoadEventTable;                                           // 56, 57 (locked)
  TmqProc cameraNotice, roadSignNotice;                                                      // 58, 59 (locked)
  TmqProc locOperation;                                                                      // 60
  TmqProc dataHeapInUse;                                                                     // 61
  int (*lookupIdTable)(int32_t id, void* itemsOut, int32_t* capacity);                       // 62
  TmqProc getLinksShapeAtLevel;                                                              // 63 (locked)
  TmqProc matchNames;                                                                        // 64
  int (*isPositionInData)(const int32_t* position, int32_t* district);                       // 65 (locked)
  TmqProc listCellsInRect;                                                                   // 66
  int (*setOption2)(int type, intptr_t value);                                               // 67 (locked)
  TmqProc registerUpdateFolders, getUpdateFolder;                                            // 68, 69
  TmqProc roadCellOp;                                                                        // 70
  TmqProc roadEventRecord, roadEventData, roadEventEntry, roadEventItem;                     // 71-74
  TmqProc roadName;                                                                          // 75
  TmqProc roadPolicyLookup;                                                                  // 76
  int (*startCloudSync)(uint32_t storeBits);                                                 // 77
  int (*getSyncState)(uint32_t storeBits, int32_t* state, int32_t* result);                  // 78
  TmqProc mapSetHeaderWords;                                                                 // 79
  TmqProc smallDataSetEntry;                                                                 // 80
  TmqProc readFolderMapParts;                                                                // 81
  TmqProc readFolderMapHeader;                                                               // 82
  TmqProc getRoadNameAndNumber;                                                              // 83
  TmqProc getLinkRoadIds;                                                                    // 84
  TmqProc dateTimeToSeconds;                                                                 // 85
  int (*openNamedTable)(const char* name, int mode);                                         // 86
  TmqProc dataSetReg87;                                                                      // 87
  TmqProc findNearestRoad2;                                                                  // 88
  TmqProc keyTable[9];                                                                       // 89-97
  TmqProc openDataTable;                                                                     // 98
  TmqProc dataSetReg99;                                                                      // 99
  int (*dumpCellPool)(const char* path);                                                     // 100
  int (*parseItems)(const void* packed, int count, int* countInOut, void* output);           // 101
};
static_assert(sizeof(TmqHcBaseApi) == 102 * sizeof(void*), "TmqHcBaseApi has 102 slots");

// Slots that the locking pass wraps.
inline constexpr int TMQ_BASE_LOCKED_SLOTS[15] = {31, 32, 33, 34, 35, 36, 37, 55,
                                                  56, 57, 58, 59, 63, 65, 67};

void tmq_hc_base_InstallApi(TmqHcBaseApi* table, int flag);

// The core's own operations of the table.
int tmq_hc_GpsToMapCoord(const double coords[2], int datumMode, int inputForm, int32_t out[2]);
// Text conversions by the shared utilities' tables, answering 0 on success and
// -1 for a null argument or a capacity below 1; capacity counts destination
// units (bytes for GBK and UTF-8), terminator included. Output that does not
// fit is cut after the last whole character and still terminated (0): nothing
// is ever written past the capacity.
int tmq_hc_Utf16ToGbkStatus(const char16_t* source, char* destination, int capacity);
int tmq_hc_GbkToUtf16Status(const char* source, char16_t* destination, int capacity);
int tmq_hc_Utf16ToUtf8Status(const char16_t* source, char* destination, int capacity);
int tmq_hc_Utf8ToUtf16Status(const char* source, char16_t* destination, int capacity);
char16_t* tmq_util_WcsJoin(char16_t* output, int capacity, const char16_t* first,
                           const char16_t* second);
int tmq_hc_UncompressChecked(const void* source, uint32_t sourceLength, void* destination,
                             uint32_t* destinationLength);
int tmq_hc_UncompressLocked(const void* source, uint32_t sourceLength, void* destination,
                            uint32_t* destinationLength);
int tmq_hc_UncompressLockedZ(void* destination, uint32_t* destinationLength, const void* source,
                             uint32_t sourceLength);
int tmq_util_Uncompress(void* destination, uint32_t* destinationLength, const void* source,
                        uint32_t sourceLength);
void* tmq_hc_CoreAlloc(uint32_t size, int keepLock);
void tmq_hc_CoreFree(void* block, int keepLock);
int tmq_hc_GetSystemInfo(int type, void* output);
const char* tmq_hc_GetPath(int type);
int tmq_hc_SetOption(int type, intptr_t value);
int tmq_hc_SetOption2(int type, intptr_t value);
int tmq_hc_BuildRoadEventTable(const char* inputPath, TmqBuildProgressFn progress);
int tmq_hc_LookupIdTable(int32_t id, void* itemsOut, int32_t* capacity);
int tmq_hc_IsPositionInData(const int32_t* position, int32_t* district);
int tmq_hc_OpenNamedTable(const char* name, int mode);
int tmq_hc_ParseItems(const void* packed, int count, int* countInOut, void* output);
void tmq_hc_ResetModules(uint32_t selector, intptr_t value);
void tmq_hc_SetLastError(TmqCore* core, int32_t code, const char* sourceFile,
                         const char* functionName, int32_t line);

// Engine version date reported by system information type 0.
inline constexpr uint32_t TMQ_ENGINE_VERSION_DATE = 20150312;
