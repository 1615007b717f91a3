// The cursor over the three node levels of an index file (position, name,
// district), the node lists that collect copies of cursor paths with their
// postings, and the initial-letter search over "NAVIIDX1.QVD".
#pragma once

#include <cstdint>

#include "dal/table_store.h"
#include "poi/poi_files.h"

struct TmqPoiIndexCursor {
  const TmqPoiIndexHeader* head = nullptr;
  TmqDalReadWindow* nodes = nullptr;
  TmqDalReadWindow* postings = nullptr;
  const uint8_t* key_table = nullptr;  // null: key entries come from the file
  int32_t key_table_size = 0;
  int32_t capacity = 0;  // nodes a sibling set may have
  int16_t letters[3] = {};
  TmqPoiKeyEntry key;
  int32_t index[3] = {-1, -1, -1};
  TmqPoiIndexNode node[3];
};

struct TmqPoiLetterTriple {
  char letters[3] = {};
  int8_t offset = 0;
};

// A copy of a cursor node in a node list: siblings are linked in the order added.
struct TmqPoiNodeCopy {
  int8_t position = 0;
  uint32_t key = 0;
  int32_t first_child = -1, last_child = -1, next = -1;
  int32_t first_posting = 0, postings = 0;  // level 3
};

struct TmqPoiNodeList {
  TmqPoiNodeCopy* slots = nullptr;
  int32_t slot_capacity = 0, used = 0;
  int32_t first = -1, last = -1;  // level-1 copies
  TmqPoiPosting* postings = nullptr;
  int32_t posting_capacity = 0, posting_count = 0;
};

// Lays out a node list of `bytes` bytes at `memory`.
void tmq_poi_NodeListInit(TmqPoiNodeList* list, uint8_t* memory, int32_t bytes);
void tmq_poi_NodeListClear(TmqPoiNodeList* list);
// 1 added (or the path was there already), 0 no room.
int tmq_poi_NodeListAdd(TmqPoiNodeList* list, const TmqPoiIndexCursor* cursor, const TmqPoiPosting* postings,
                        int32_t count);
void tmq_poi_FlattenNodeList(const TmqPoiNodeList* from, TmqPoiNodeList* to);

int32_t tmq_poi_LetterKey(int l1, int l2, int l3);
void tmq_poi_CursorInit(TmqPoiIndexCursor* c, const TmqPoiIndexHeader* head, TmqDalReadWindow* nodes,
                        TmqDalReadWindow* postings, const uint8_t* key_table, int32_t key_table_size, int32_t capacity);
int tmq_poi_CursorOpenLetters(int l1, int l2, int l3, TmqPoiIndexCursor* c);
int tmq_poi_CursorOpenKey(int32_t key, TmqPoiIndexCursor* c);
int tmq_poi_CursorValid(const TmqPoiIndexCursor* c);
int tmq_poi_CursorLevel1Valid(const TmqPoiIndexCursor* c);
int tmq_poi_CursorLevel2Valid(const TmqPoiIndexCursor* c);
void tmq_poi_CursorNext(TmqPoiIndexCursor* c);
int tmq_poi_CursorNextLevel1(TmqPoiIndexCursor* c);
int tmq_poi_CursorNextLevel2(TmqPoiIndexCursor* c);
int32_t tmq_poi_CursorPostings(TmqPoiIndexCursor* c, TmqPoiPosting* buffer, int32_t capacity);
// The postings below the cursor's current node of `level` (0-2): a level-1
// or level-2 node's cover all its children. 0 when none or they do not fit.
int32_t tmq_poi_CursorNodePostings(TmqPoiIndexCursor* c, int level, TmqPoiPosting* buffer, int32_t capacity);
// Node `index` of the node table (the character index's summary nodes): false
// when it cannot be read.
bool tmq_poi_CursorReadNode(TmqPoiIndexCursor* c, int64_t index, TmqPoiIndexNode* out);
int32_t tmq_poi_CursorSeekPath(TmqPoiIndexCursor* c, TmqPoiPosting* buffer, int32_t capacity, int offset,
                               int8_t position, uint32_t name_key, uint32_t area_key);
int tmq_poi_DistrictMatches(const TmqPoiIndexCursor* c, int count, const int32_t* codes);
// Keeps of `first` the postings that `second` holds, in order; the number left.
int32_t tmq_poi_IntersectPostings(TmqPoiPosting* first, int32_t count, const TmqPoiPosting* second,
                                  int32_t second_count, TmqPoiPosting* scratch);
// Cuts the letters after the first three into triples (at most 16).
int32_t tmq_poi_LetterTriples(const char* letters, int32_t count, TmqPoiLetterTriple* out);

struct TmqPoiIndexContext;
void tmq_poi_InitialLetterSearch(TmqPoiIndexContext* context, TmqPoiPosting* scratch, int32_t scratch_capacity);
