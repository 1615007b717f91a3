// The user-camera store's operations and its table (registry id 9).
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/ud_status.h"
#include "util/geodesy.h"

namespace {

// Edits and searches the one camera table that tmq_ud_cam_GetState returns, and fills the call
// table other code reaches it through. The searches share find(), which takes a test and an
// optional index. Adding, deleting or changing a camera resets the store's sync, reports the
// touched slots through tmq_ud_cam_MarkChanged and takes a new change number. Cameras stay packed
// from index 0, so an index is valid only until the next deletion, or an addition to a full table.
TmqUserCameraState* S() { return tmq_ud_cam_GetState(); }
bool present() { return S()->cameras != nullptr; }
void cancel_sync() { tmq_ud_ResetStoreSync(&S()->sync); }

constexpr double kNearMetres = 50.0;

bool near(const TmqUserCamera& c, const TmqUserCameraPoint& p) {
  return tmq_geo_MapDistance(p.x, p.y, c.x, c.y) <= kNearMetres;
}
// Names are equal up to the first terminator. Two names that fill all kUserCameraNameUnits without
// one also match, so the loop never reads past the field.
bool same_name(const TmqUserCamera& c, const char16_t* name) {
  for (int i = 0; i < kUserCameraNameUnits; ++i) {
    if (c.name[i] != name[i]) return false;
    if (name[i] == 0) return true;
  }
  return true;
}

// With index -1 the first camera that passes, else the index when its
// camera passes; -1 otherwise.
template <typename Test>
int find(int index, Test test) {
  const TmqUserCameraState* s = S();
  if (!present()) return -1;
  if (index == -1) {
    for (int i = 0; i < s->count; ++i)
      if (test(s->cameras[i])) return i;
    return -1;
  }
  return index >= 0 && index < s->count && test(s->cameras[index]) ? index : -1;
}

// Call this after the camera's other fields are filled in, since decoding a record into it later
// could overwrite the stamp.
void stamp(TmqUserCamera* c) {
  tmq_ud_TimeText(c->modified);
  c->changeStamp = tmq_ud_NextChangeNumber(&S()->sync.job);
  c->flags |= kUserCameraChanged;
}

// A camera with record id 0 leaves no trace in the deletions. idsDirty is raised only when
// tmq_ud_AddDeletedId reports success.
void list_deleted(const TmqUserCamera& c) {
  if (c.recordId != 0 && tmq_ud_AddDeletedId(&S()->deletions, c.recordId)) S()->idsDirty = true;
}

}  // namespace

// With an index of 0 or more only that camera is tested, so a caller can check whether a known
// camera is still within 50 metres. A missing point gives -2, no match -1.
int tmq_ud_cam_FindNear(const TmqUserCameraPoint* point, int index) {
  if (point == nullptr) return -2;
  return find(index, [&](const TmqUserCamera& c) { return near(c, *point); });
}

int tmq_ud_cam_FindByName(const char16_t* name, int index) {
  if (name == nullptr || name[0] == 0) return -2;
  return find(index, [&](const TmqUserCamera& c) { return same_name(c, name); });
}

int tmq_ud_cam_FindByNameNear(const TmqUserCameraPoint* point, const char16_t* name, int index) {
  if (point == nullptr || name == nullptr || name[0] == 0) return -2;
  return find(index, [&](const TmqUserCamera& c) { return same_name(c, name) && near(c, *point); });
}

// Id 0 is refused with -2 because every newly added camera carries it and it would match an
// arbitrary one.
int tmq_ud_cam_FindByRecordId(uint32_t id) {
  if (id == 0) return -2;
  if (!present()) return -3;
  const TmqUserCameraState* s = S();
  for (int i = 0; i < s->count; ++i)
    if (s->cameras[i].recordId == id) return i;
  return -1;
}

int tmq_ud_cam_Add(const void* camera) {
  TmqUserCameraState* s = S();
  if (!present()) return kUdNotReady;
  cancel_sync();
  TmqUserCamera c{};
  if (camera != nullptr) {
    tmq_ud_cam_DecodeRecord(static_cast<const uint8_t*>(camera), user_camera::kSize, &c);
  } else {
    // Without a record the camera is made at the vehicle's position, so a position is required
    // while the place name is optional. The name is requested one unit short and then terminated.
    const TmqUserCameraNeighbours* n = tmq_ud_cam_Neighbours();
    if (n->vehiclePosition == nullptr || !n->vehiclePosition(&c.x, &c.y)) return kUdNotReady;
    if (n->placeName != nullptr) n->placeName(c.x, c.y, c.name, kUserCameraNameUnits - 1);
    c.name[kUserCameraNameUnits - 1] = 0;
    c.kind = 1;
    c.flags = kUserCameraDefaultDistance;
  }
  int at;
  if (s->count < s->capacity) {
    at = s->count++;
    tmq_ud_cam_MarkChanged(at, 1);
  } else {
    // A full table drops its first camera to make room. With capacity 100, cameras 1 to 99 move
    // down to 0 to 98, the new one goes to 99 and count stays 100. The dropped camera must be
    // listed before the move overwrites it.
    list_deleted(s->cameras[0]);
    std::memmove(&s->cameras[0], &s->cameras[1], (s->capacity - 1) * sizeof(TmqUserCamera));
    at = s->capacity - 1;
    tmq_ud_cam_MarkChanged(-3, 0);
  }
  // A record passed in may carry a passed mark or an id from elsewhere; the new camera starts
  // armed and without an id.
  c.flags &= ~kUserCameraPassed;
  c.recordId = 0;
  stamp(&c);
  s->cameras[at] = c;
  return kUdOk;
}

// Returns the number of cameras left, or -1 for an empty table or a bad index. Index -1 deletes
// them all and returns 0.
int tmq_ud_cam_Delete(int index) {
  TmqUserCameraState* s = S();
  if (!present() || s->count == 0) return -1;
  if (index == -1) {
    cancel_sync();
    for (int i = 0; i < s->count; ++i) list_deleted(s->cameras[i]);
    tmq_ud_cam_MarkChanged(s->capacity, 0);
    s->count = 0;
    tmq_ud_NextChangeNumber(&s->sync.job);
    return 0;
  }
  if (index < 0 || index >= s->count) return -1;
  cancel_sync();
  list_deleted(s->cameras[index]);
  if (s->count == 1) {
    tmq_ud_cam_MarkChanged(s->capacity, 0);
  } else if (index == s->count - 1) {
    tmq_ud_cam_MarkChanged(-2, 0);
  } else {
    // With 5 cameras and index 1, three cameras move down to slots 1 to 3, and those three slots
    // are marked. The count is lowered only afterwards, since the sizes here use the old one.
    std::memmove(&s->cameras[index], &s->cameras[index + 1], (s->count - 1 - index) * sizeof(TmqUserCamera));
    tmq_ud_cam_MarkChanged(index, s->count - index - 1);
  }
  // Cameras from the deleted index on have moved, so a remembered choice there no longer names the
  // same camera. Lower indexes stay valid.
  if (s->lastChosen >= index) s->lastChosen = -1;
  --s->count;
  tmq_ud_NextChangeNumber(&s->sync.job);
  return s->count;
}

int tmq_ud_cam_GetCount() { return S()->count; }

int tmq_ud_cam_GetItem(int index, void* out) {
  const TmqUserCameraState* s = S();
  if (out == nullptr || !present() || index < 0 || index >= s->count) return kUdBadArgument;
  uint8_t bytes[user_camera::kSize];
  tmq_ud_cam_EncodeRecord(s->cameras[index], bytes);
  // Only the first kListed bytes of the record are handed out; out must have room for them.
  std::memcpy(out, bytes, user_camera::kListed);
  return kUdOk;
}

int tmq_ud_cam_SetItem(int index, const void* in) {
  TmqUserCameraState* s = S();
  if (in == nullptr || !present() || index < 0 || index >= s->count) return kUdBadArgument;
  tmq_ud_cam_MarkChanged(index, 1);
  TmqUserCamera& c = s->cameras[index];
  uint8_t bytes[user_camera::kSize];
  // The current record is the base: the caller's kSettable bytes are laid over it, so the fields
  // behind them survive the decode. Equal bytes end the call before the sync is reset or a new
  // stamp is taken.
  tmq_ud_cam_EncodeRecord(c, bytes);
  if (std::memcmp(bytes, in, user_camera::kSettable) == 0) return kUdOk;
  cancel_sync();
  std::memcpy(bytes, in, user_camera::kSettable);
  tmq_ud_cam_DecodeRecord(bytes, user_camera::kSize, &c);
  stamp(&c);
  return kUdOk;
}

int tmq_ud_cam_Save() {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr || core->state == nullptr || !present()) return kUdNotReady;
  cancel_sync();
  return tmq_ud_cam_WriteFile();
}

// The order of the functions decides their slots, so inserting or moving one shifts what callers
// reach through the later slots.
void tmq_ud_InstallUserCameraApi(TmqUserCameraApi* t) {
  if (t == nullptr) return;
  // In slot order.
  tmq_ud_PutLocked<tmq_ud_cam_FindNear, tmq_ud_cam_FindByName, tmq_ud_cam_Add, tmq_ud_cam_Delete, tmq_ud_cam_GetCount,
                   tmq_ud_cam_GetItem, tmq_ud_cam_SetItem, tmq_ud_cam_Save, tmq_ud_cam_Reset, tmq_ud_cam_Clear,
                   tmq_ud_cam_GetSyncStamp, tmq_ud_cam_GetExportSize, tmq_ud_cam_ExportPart, tmq_ud_cam_SetSyncState,
                   tmq_ud_cam_ImportMerge, tmq_ud_cam_FindByRecordId, tmq_ud_cam_FindByNameNear>(t);
}
