// The 3-D detail rule: in the 3-D heading-up view a row of the 3-D
// configuration, chosen by the unit's 3-D level and the user's detail
// setting, says which 3-D layers the GL facade draws and how finely.
#pragma once

#include <cstdint>

struct TmqMapDisplayParams;

inline constexpr int kHmiDetailRows = 8;
inline constexpr int kHmiDetailRowBytes = 5;
inline constexpr int kHmiDetailIndexEntries = 16;  // 3-D levels 0..3, detail settings 0..3

// The 3-D configuration's detail tables (filled by the 3-D configuration loader).
struct TmqHmiDetailTables {
  int8_t rows[kHmiDetailRows][kHmiDetailRowBytes];
  int8_t rowIndex[kHmiDetailIndexEntries];
};
TmqHmiDetailTables& tmq_hmi_DetailTables();

// The GL control record the rule hands to the GL facade.
inline constexpr int kHmiGlControlLayers = 16;
struct TmqGlControlRecord {
  uint32_t flags;
  int32_t colourMode;  // 1 day colours, 2 night colours
  int32_t layerCount;
  int32_t layers[kHmiGlControlLayers];
  struct {
    int32_t depth;
    int16_t value;
  } depth[3];
};
// The GL facade's control call (null: no GL facade).
void tmq_hmi_SetGlControlSink(void (*sink)(const TmqGlControlRecord* record));

// The row index for the current configuration and settings, -1 when none.
int tmq_hmi_Get3DDetailRow();
void tmq_hmi_Apply3DDetailRow(int row, TmqMapDisplayParams* view);
void tmq_hmi_Apply3DDetail(TmqMapDisplayParams* view);
