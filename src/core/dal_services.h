// The core's wiring of the map data engine: the engine instance's data heap
// block becomes the data engine's work area, the data set in the data root is
// opened at creation and closed at destruction, and the base service table
// takes the data engine's operations.
#pragma once

#include <cstdint>

struct TmqHcBaseApi;

// Smallest data heap block the data engine can work in: its work area, room for
// the regions the data-set open lays out and the smallest heap it sets up.
// Creation raises a smaller configured size to this.
uint32_t tmq_hc_DalMinimumHeap();

// Adds the extra data path as a search folder of the data engine (before its
// data set opens); 0, or the data engine's refusal (213).
int tmq_hc_DalSetDataPath(const char* path);

// Core option 17: the data engine's client id. 0, or the data engine's status
// (a negative id or no open data engine).
int tmq_hc_SetDataClientId(int32_t value);

// Core option 4: drops the received blocks of kind 8 and cleans the
// received-data table. 0.
int tmq_hc_DropReceivedData();
// Core option 7: imports received data from the two-word record {name, text}.
// 22 for a null record, else the data engine's status.
int tmq_hc_ImportReceivedData(const intptr_t* record);

// Core options 0 to 3: the received-data table. The object the host hands is
// the data engine's online data-service object (null: none); the engine keeps
// the table "NaviDBuf" in its data folder. The open answers 0 or the data
// engine's status (no data engine, no room, a table that cannot be made).
int tmq_hc_OpenReceivedData(void* service);
// Closes the table and removes the object; a later open brings both back.
void tmq_hc_CloseReceivedData();
// The open received-data table "NaviDBuf", or null.
void* tmq_hc_ReceivedDataTable();
// Closes and opens the table again with the object.
int tmq_hc_ReopenReceivedData(void* service);
// Whether the table is open.
bool tmq_hc_ReceivedDataOpen();

// Writes the base service table's data-engine slots: flag 1 the direct
// operations, flag 0 the core-lock wrappers of the locked ones (56, 57).
void tmq_hc_FillDalBaseSlots(TmqHcBaseApi* table, int flag);
