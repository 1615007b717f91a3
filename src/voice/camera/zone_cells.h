// The zone form of the camera table: its grid of cells, the cell headers
// (remembered in a cache of 32), and the point and section records of the
// cells around the vehicle loaded into an item table of at most 16,000 items
// with the sections' shape points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/camera/camera_types.h"

struct TmqFile;
struct TmqNoticeSources;

inline constexpr int32_t kZoneItemRoom = 16000;
inline constexpr int32_t kZoneShapeRoom = 2000;
inline constexpr int32_t kZoneLoadedCells = 4;
inline constexpr int32_t kZoneCacheRoom = 32;
inline constexpr int32_t kZoneEdgeMargin = 30000;
inline constexpr int32_t kZoneDefaultWidth = 464755, kZoneDefaultHeight = 325252;
inline constexpr int32_t kZoneNoCell = -1;

// Cell load states.
inline constexpr int32_t kZoneCellFromCache = 3;
inline constexpr int32_t kZoneCellCutShort = 4;

// One loaded record: a camera-like point or an interval section.
struct TmqZoneItem {
  uint32_t id = 0;
  uint32_t attributes = 0;  // bits 0-8 camera heading, 9-17 travel heading, 18-25 limit, 26-31 kind
  uint32_t lengthWord = 0;  // bits 0-1 on-route marks, 2-21 section length (m), 24-31 truck limit (km/h)
  int32_t approachX = 0, approachY = 0;
  int32_t cameraX = 0, cameraY = 0;  // a section's start
  int32_t endX = 0, endY = 0;
  uint32_t shapeOffset = 0;
  uint16_t shapeCount = 0, shapeFirst = 0;

  int32_t cameraHeading() const { return static_cast<int32_t>(attributes & 0x1FF); }
  int32_t travelHeading() const { return static_cast<int32_t>((attributes >> 9) & 0x1FF); }
  int32_t limit() const { return static_cast<int32_t>((attributes >> 18) & 0xFF); }
  int32_t kind() const { return static_cast<int32_t>(attributes >> 26); }
  int32_t sectionLength() const { return static_cast<int32_t>((lengthWord >> 2) & 0xFFFFF); }
  int32_t truckLimit() const { return static_cast<int32_t>(lengthWord >> 24); }
};

// A loaded cell or a cached cell header.
struct TmqZoneCell {
  int32_t cell = kZoneNoCell;
  int32_t state = 0;
  uint32_t counts = 0;  // bits 0-17 point records, 18-31 extra point records
  uint32_t sections = 0;
  int32_t records = 0;
};

struct TmqZonePoint {
  int32_t x = 0, y = 0;
};

inline constexpr int32_t kZoneCandidateRoom = 29;
inline constexpr int32_t kZoneApproachRoom = 30;
inline constexpr int32_t kZoneInSectionRoom = 10;
inline constexpr int32_t kZoneTextLength = 128;

// A notice being shown or followed: the item, its approach or section length,
// its distance ahead and, for a section, the reminders made, the length at
// the entry and the nearest shape point found so far.
struct TmqZoneNoticeSlot {
  uint8_t quarter = 0, half = 0, threeQuarters = 0;
  int32_t length = 0;
  int32_t distance = 0;
  int32_t entryLength = 0;
  int32_t shapeCursor = 0;
  TmqZoneItem item;
};

// Section flags word: state, the kind filter's cached answer, planned reminders.
inline constexpr uint32_t kSectionStateMask = 0x7;
inline constexpr uint32_t kSectionCacheShift = 3, kSectionCacheMask = 0x18;
inline constexpr uint32_t kSectionPlanQuarter = 0x20, kSectionPlanHalf = 0x40, kSectionPlanThreeQuarters = 0x80;
inline constexpr uint32_t kSectionNone = 0, kSectionApproaching = 1, kSectionInside = 2, kSectionLeft = 3;

struct TmqZoneSourceState {
  TmqNoticeSources* sources = nullptr;
  TmqFile* file = nullptr;
  uint32_t dataVersion = 0;
  int32_t originX = 0, originY = 0;
  int32_t cellWidth = kZoneDefaultWidth, cellHeight = kZoneDefaultHeight;
  int32_t columns = 0;
  TmqZoneItem items[kZoneItemRoom];
  int32_t itemCount = 0;
  TmqZonePoint shape[kZoneShapeRoom];
  int32_t shapeCount = 0;
  TmqZoneCell loaded[kZoneLoadedCells];
  TmqZoneCell cache[kZoneCacheRoom];
  int32_t cacheCount = 0;
  // The item chosen last (a section being followed keeps its shape points
  // over a reload).
  bool haveCurrent = false;
  TmqZoneItem current;

  // Notices of the fixes.
  TmqCameraFix fix;
  uint8_t driveMode = 0;
  uint8_t limitAllowance = 0;  // steps of 10 km/h
  uint8_t newNotice = 0;
  uint8_t spokenPriority = 0, newPriority = 0;
  char16_t text[kZoneTextLength] = {};
  TmqZoneItem candidates[kZoneCandidateRoom];
  int32_t candidateDistance[kZoneCandidateRoom] = {};  // metres to the camera point
  int32_t candidateCount = 0;
  uint32_t approachIds[kZoneApproachRoom] = {};
  int32_t approachCount = 0;
  TmqZoneItem lastAnnounced;
  uint32_t sectionFlags = 0;
  TmqZoneNoticeSlot currentSlot, sectionSlot, inSectionSlot;
  uint32_t inSectionIds[kZoneInSectionRoom] = {};
  int32_t inSectionCount = 0;
  // Interval sections: times of day (hhmmss), averages (km/h), distances to the end (m).
  int32_t entryTime = 0, lastSampleTime = 0;
  int32_t previousAverage = 0, reportedAverage = 0;
  int32_t endDistance = 0, smallestEndDistance = 0;
  int32_t speedSum = 0, sampleCount = 0, runningAverage = 0;
};

// Opens the zone source over the open file: 0, or -1 (the caller then frees it).
int tmq_voice_OpenZoneSource(TmqNoticeSources* sources, TmqFile* file, const uint8_t* header,
                             void* (*alloc)(std::size_t));
// Closes the file and releases the state.
void tmq_voice_FreeZoneSource(TmqNoticeSources* sources, void (*free)(void*));
// Clears a state and takes its grid from the header's bytes 48..83.
void tmq_voice_InitZoneSource(TmqZoneSourceState* state, TmqNoticeSources* sources, TmqFile* file,
                              const uint8_t* header);

// The cell number of a point; kZoneNoCell outside the grid.
int32_t tmq_voice_CellIndex(const TmqZoneSourceState* state, int32_t x, int32_t y);
// The cells to load for a position: 1, 2 or 4 (neighbours outside the grid
// are kZoneNoCell).
int32_t tmq_voice_NeighbourCells(const TmqZoneSourceState* state, int32_t cell, int32_t* cells, int32_t x, int32_t y);
// Appends the records of one cell to the item table.
void tmq_voice_LoadCell(TmqZoneSourceState* state, TmqZoneCell* entry);
// Keeps the cells around (x, y) loaded: the item count.
int32_t tmq_voice_UpdateLoadedCells(int32_t x, int32_t y, TmqZoneSourceState* state);
