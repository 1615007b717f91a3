// What route following, drawing and the prompt builders read of the current
// guidance objects: the count, the active object, an object's head with its
// times in whole seconds, whether the next object is close enough to be
// shown, the link the vehicle enters it on, its names, sub-entries and the
// key link after it, and the prompt of the next object with its repeat limit.
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

struct TmqPhraseCode;

// The link on which the vehicle enters the active object.
struct TmqEntryLink {
  uint16_t node;  // the link's node at the junction
  uint32_t cellId;
  int32_t x, y;  // the object's position
  uint32_t linkId;
  int16_t segment;
  int16_t link;   // route link within its segment
  int32_t angle;  // the link's heading at the junction, turned round
};

int tmq_gd_GetObjectCount(TmqGuideEngine* engine);
// The head of slot 0-7 with the times in whole seconds.
int tmq_gd_GetObjectInfo(TmqGuideEngine* engine, int16_t slot, TmqGuideCommon* out);
int tmq_gd_GetObjectStreamFlag(TmqGuideEngine* engine, int16_t slot, int* out);
int tmq_gd_ObjectStreamFlag(const TmqGuideObject* object, int* out);
int tmq_gd_GetActiveObject(TmqGuideEngine* engine, TmqGuideObject** out);
int tmq_gd_IsType7(const TmqGuideObject* object);
// 0 when the next object is not yet to be shown; else 4 for a junction view,
// 2 for an object with link references, 1 for others.
int tmq_gd_NextObjectInRange(TmqGuideEngine* engine);
// The lane record of the active object once the vehicle is within its lane
// range (550 m on levels 1-2, 1050 m on levels 3-4): 0 with the record, else -1.
int tmq_gd_GetActiveLaneInfo(TmqGuideEngine* engine, TmqGuideLanes* out);
int tmq_gd_GetNextObjectLink(TmqGuideEngine* engine, TmqEntryLink* out);
// For a junction view: the start cell, node and view id of its junction;
// for an object with link references: its third code (second out). -1 for
// other objects. Each out only when not null.
int tmq_gd_GetObjectKindInfo(const TmqGuideObject* object, int32_t* cellOut, int32_t* codeOut, int32_t* viewOut);
// The two picture keys of a junction view; -1 for other objects.
int tmq_gd_GetObjectPictures(const TmqGuideObject* object, TmqGuideViewKey* first, TmqGuideViewKey* second);
// The link-reference count of a junction view or an object with link
// references; *flagOut 1 for the third codes 1, 3 and 5, 0 for 0, 2 and 4
// (others leave it), 0 for a junction view. -1 for other objects.
int tmq_gd_GetObjectLinkRefCount(const TmqGuideObject* object, int32_t* countOut, int32_t* flagOut);
// The road name of link reference `index` (0-1), or the sign text.
int tmq_gd_GetObjectRoadName(TmqGuideEngine* engine, const TmqGuideObject* object, int index, int32_t size,
                             char16_t* text);
// The prompt of the next object: the number of codes built, 0 for none.
int tmq_gd_BuildObjectPrompt(TmqGuideEngine* engine, int repeat, int capacity, TmqPhraseCode* codes, int* slot);
// For a junction view in slots 0-3: its start and to ring indices.
int tmq_gd_GetObjectFirstPoint(TmqGuideEngine* engine, int16_t slot, int16_t* startOut, int16_t* toOut);
// Copies the sub-entries of a junction view in slots 0-3.
int tmq_gd_GetObjectSubEntries(TmqGuideEngine* engine, int16_t slot, int32_t* countInOut, TmqGuideEntry* out);
// The first named ring entry from the object's to link on.
int tmq_gd_FindKeyLinkAfterObject(TmqGuideEngine* engine, int16_t slot, uint32_t* cellOut, int32_t* linkOut);
