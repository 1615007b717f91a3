// Road and crossing search over a district's road-crossing file: opening the
// file into the crossing context (the district slot's open kind 2), the
// keyword search over the road names of the wanted districts, the crossings
// of a found road (optionally narrowed by the crossing road's name) and the
// hand-out of roads and crossings as results.
#pragma once

#include <cstdint>

#include "poi/crossing_file.h"
#include "poi/search_engine.h"

inline constexpr int32_t kTmqPoiCrossingKind = -13;

struct TmqPoiCrossingContext {
  int32_t scramble_type = -1;
  uint8_t header[crossing_layout::kHeaderSize] = {};
  TmqPoiCrossingHeader head;
  uint8_t* districts = nullptr;  // district entries as stored
  int32_t district_bytes = 0;
  uint8_t* blocks = nullptr;  // road-block entries as stored
  int32_t block_bytes = 0;
  uint8_t* buffer = nullptr;  // a name part or a road part, unpacked at its front
  int32_t buffer_size = 0;
  int32_t capacity = 0;
  TmqPoiResultItem* results = nullptr;
  TmqPoiResultItem* saved = nullptr;
  int32_t count = 0, saved_mark = 0;
  TmqPoiQuery query, previous;
  int32_t has_previous = 0;
  int16_t more = 1;
  TmqPoiSearchParams params;
  TmqDalReadWindow window{};
  int32_t* special_region = nullptr;
  uint8_t* list = nullptr;  // the loaded road's crossing list
  int32_t list_area = 0, list_size = 0, list_crossings = 0;
  int32_t road_part_size = 0;  // bytes of the loaded road part
  int32_t loaded_block = -1, loaded_road = -1;
  int32_t* index_list = nullptr;  // crossings that matched, by their place in the list
  int32_t index_count = 0;
  TmqFile* file = nullptr;
};

// Bytes of a crossing context for a header and a capacity.
int64_t tmq_poi_CrossingContextSize(const TmqPoiCrossingHeader& h, int32_t capacity);

// 0; 211 the slot is taken; 210 maximum <= 0; 205 no file (or it does not
// read); 208 no memory.
int tmq_poi_OpenCrossingData(const TmqPoiSearchParams* params);
// Frees the open crossing context (the slot's file is closed by its owner).
void tmq_poi_FreeCrossingContext();

// Road count; -1 no file, -2 a search runs, -3 more than 128 districts or a
// text longer than 30, -4 the crossing data is not open.
int tmq_poi_RoadNameSearch(const void* text, int is8, int district_count, const int32_t* districts);
// 0; 205 no file, 211 not crossing data, 210 bad index.
int tmq_poi_GetRoadResult(int32_t index, TmqPoiResult* out);
// Crossing count; -1 no file, -2 bad road index, -4 not crossing data, -5 the
// road's crossings do not load.
int tmq_poi_ListCrossings(int32_t road, const void* text, int is8);
// 0; 205, 211 (also a name outside the loaded list), 210.
int tmq_poi_GetCrossingResult(int32_t index, TmqPoiResult* out);
