// The user-camera store's cloud-sync hooks: the export of local changes and
// the merge of what the service sends, or of a camera file of any origin.
#include <algorithm>
#include <cstring>
#include <vector>

#include "userdata/camera/user_cameras.h"
#include "userdata/store/exchange_image.h"
#include "userdata/store/list_exchange.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// Carries the user-camera store through a round of cloud sync. GetSize tells how much room an
// image needs, ExportPart fills it from the live list, SetSyncState closes the upload, and
// ImportMerge folds an incoming image or camera file into the list. They work on the one state
// behind tmq_ud_cam_GetState; export, upload end and merge refuse while no camera array is set up.
// Changes are made in memory and recorded through tmq_ud_cam_MarkChanged, and tmq_ud_cam_WriteFile
// then brings the file into step.
constexpr const char* kKindName = "ZCloud cCamera";
constexpr uint32_t kVersionA = 1, kVersionSync = 6;
// The change image's sections (the identifiers right after the header).
constexpr TmqUdExchangeLayout kLayout{kKindName,
                                      kUserCameraHeaderLength,
                                      kUserCameraIdSection,
                                      kUserCameraCameraSection,
                                      user_camera::kSize,
                                      user_camera::kSizeV0,
                                      /*compactListsDeletions=*/true};
// kLayout carries the header length but no identifier offset of its own, so the identifiers must
// start exactly where the header ends.
static_assert(kUserCameraIdOffset == kUserCameraHeaderLength);
// An identifier is made over the fields a caller sets.
constexpr TmqUdSyncFields<TmqUserCamera, uint32_t> kFields{
    &TmqUserCamera::recordId,    &TmqUserCamera::modified, &TmqUserCamera::flags, kUserCameraChanged,
    &TmqUserCamera::changeStamp, tmq_ud_cam_EncodeRecord,  user_camera::kSize,    user_camera::kSettable};

TmqUserCameraState* S() { return tmq_ud_cam_GetState(); }
bool present() { return S()->cameras != nullptr; }

// An image of the kind with its two sections checked against it.
struct Image {
  // Points into the byte vector given to read_image, as ids does, so that vector must outlive the
  // Image.
  const uint8_t* header = nullptr;
  ByteSpan ids;
  int idCount = 0;
  std::vector<TmqUserCamera> cameras;

  bool lists(uint32_t id) const {
    for (int i = 0; i < idCount; ++i)
      if (rd_u32(ids.data + 4 * static_cast<size_t>(i)) == id) return true;
    return false;
  }
};

// Checks kind, section bounds and digests before it decodes a camera, and touches nothing of the
// store, so a rejected image leaves the local list as it was.
int read_image(const std::vector<uint8_t>& bytes, Image* out) {
  if (bytes.size() < kUserCameraHeaderLength) return kUdBadArgument;
  uint32_t versionB = 0;
  bool known = false;
  for (uint32_t v : {0u, 1u, kVersionSync})
    if (tmq_ud_CheckHeader(bytes.data(), kKindName, kUserCameraHeaderLength, kVersionA, v)) {
      versionB = v;
      known = true;
    }
  if (!known) return kUdNotOfKind;
  const ByteSpan f(bytes.data(), bytes.size());
  const size_t unit = versionB == 0 ? user_camera::kSizeV0 : user_camera::kSize;
  const TmqUdSection ids = tmq_ud_ReadSection(bytes.data(), kUserCameraHeaderLength, kUserCameraIdSection);
  const TmqUdSection cams = tmq_ud_ReadSection(bytes.data(), kUserCameraHeaderLength, kUserCameraCameraSection);
  // The 16-bit counts are read as signed: a stored 0xFFFF becomes -1 and then 0, so it cannot turn
  // into a length of 65535 records.
  const int idCount = std::max<int>(0, static_cast<int16_t>(ids.count));
  const int camCount = std::max<int>(0, static_cast<int16_t>(cams.count));
  out->ids = f.sub(ids.offset, int64_t{idCount} * 4);
  const ByteSpan camBytes = f.sub(cams.offset, int64_t{camCount} * static_cast<int64_t>(unit));
  if ((idCount > 0 && out->ids.size == 0) || (camCount > 0 && camBytes.size == 0)) return kUdBadArgument;
  if (idCount > 0 && !tmq_util_Md5Check(out->ids.data, idCount * 4, ids.digest)) return kUdCheckFailed;
  if (!tmq_util_Md5Check(camBytes.data, static_cast<int32_t>(camBytes.size), cams.digest)) return kUdCheckFailed;
  out->idCount = idCount;
  out->header = bytes.data();
  out->cameras.resize(static_cast<size_t>(camCount));
  for (int i = 0; i < camCount; ++i)
    tmq_ud_cam_DecodeRecord(camBytes.data + static_cast<size_t>(i) * unit, unit, &out->cameras[i]);
  return kUdOk;
}

// The local camera an incoming one stands for: by identifier (images from
// the service), else the same name within 50 m; among the first `among`.
int match(const TmqUserCamera& in, bool byId, int among) {
  const TmqUserCameraState* s = S();
  if (byId && in.recordId != 0)
    for (int i = 0; i < among; ++i)
      if (s->cameras[i].recordId == in.recordId) return i;
  if (in.name[0] == 0) return -1;
  const TmqUserCameraPoint p{in.x, in.y};
  const int i = tmq_ud_cam_FindByNameNear(&p, in.name, -1);
  return i < among ? i : -1;
}

// Removes camera i as a delete would, without listing its identifier.
void drop(int i) {
  TmqUserCameraState* s = S();
  // A sole camera is also the last one, so this case must be tested first. Losing the last of
  // several moves no record and needs only the header. Otherwise the later ones close up: with 5
  // cameras and i = 1, records 2 to 4 move to 1 to 3, and MarkChanged(1, 3) covers them.
  if (s->count == 1) {
    tmq_ud_cam_MarkChanged(s->capacity, 0);
  } else if (i == s->count - 1) {
    tmq_ud_cam_MarkChanged(-2, 0);
  } else {
    std::memmove(&s->cameras[i], &s->cameras[i + 1], (s->count - 1 - i) * sizeof(TmqUserCamera));
    tmq_ud_cam_MarkChanged(i, s->count - i - 1);
  }
  // Lowered last, because the move and the marks above are worked out from the old count.
  --s->count;
}

}  // namespace

uint32_t tmq_ud_cam_GetSize(int flag) {
  const TmqUserCameraState* s = S();
  return tmq_ud_ExchangeImageRoom(kLayout, flag, s->capacity, s->count);
}

int tmq_ud_cam_GetExportSize() { return static_cast<int>(tmq_ud_cam_GetSize(0)); }

int tmq_ud_cam_GetSyncStamp(uint32_t* out) { return tmq_ud_ReportSyncStamp(&S()->sync, present(), out); }

int tmq_ud_cam_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  TmqUserCameraState* s = S();
  if (!present()) return kUdNotSetUp;
  // With both pointers null this only checks the range asked for. For a real export, size must
  // come in holding at least GetSize(0).
  if (image == nullptr && size == nullptr) return tmq_ud_CheckExportRange(&s->sync.job, since, selector, nullptr);
  if (image == nullptr || size == nullptr || *size < tmq_ud_cam_GetSize(0)) return kUdBadArgument;
  const TmqUdListParts<TmqUserCamera> parts{s->cameras,    s->count,     s->capacity,
                                            &s->deletions, &s->idsDirty, &s->sync.job};
  return tmq_ud_ExportChanges(
      kLayout, kFields, parts, since, selector, image, size, tmq_ud_cam_WriteFile,
      [](int i) { tmq_ud_cam_MarkChanged(i, 1); }, [](uint8_t*) {});
}

int tmq_ud_cam_SetSyncState(int success) {
  if (!present()) return kUdNotSetUp;
  // The callback marks the header because WriteFile returns early when nothing is pending, and the
  // new sync state would then not reach the file.
  return tmq_ud_EndChangeUpload(&S()->sync.job, success, tmq_ud_cam_Clear, [] {
    tmq_ud_cam_MarkChanged(-2, 0);
    return tmq_ud_cam_WriteFile();
  });
}

int tmq_ud_cam_ImportMerge(const void* data, int32_t length) {
  TmqUserCameraState* s = S();
  if (!present()) return kUdNotSetUp;
  if (length == 0) return tmq_ud_TakeServerStamp(&s->sync.job, data);
  const bool fromFile = length == -1;
  std::vector<uint8_t> bytes;
  if (const int r = tmq_ud_MergeInput(data, length, &bytes); r != kUdOk) return r;
  Image in;
  if (const int r = read_image(bytes, &in); r != kUdOk) return r;

  // The identifier section of a service image names the cameras to keep: a local one whose
  // identifier is missing from it is removed. Cameras with identifier 0 have none to look up and
  // stay. A camera file removes nothing.
  if (!fromFile) {
    // Room first: nothing changes when the result would not fit.
    int deleted = 0, unmatched = 0;
    for (int i = 0; i < s->count; ++i)
      if (s->cameras[i].recordId != 0 && !in.lists(s->cameras[i].recordId)) ++deleted;
    for (const TmqUserCamera& c : in.cameras)
      if (match(c, true, s->count) < 0 && !(c.recordId != 0 && tmq_ud_HasDeletedId(&s->deletions, c.recordId)))
        ++unmatched;
    if (!tmq_ud_MergeFits(s->capacity - s->count, deleted, unmatched)) return kUdFull;
    // Runs from the end because drop closes the gap: the indexes below i, still to be visited,
    // keep their cameras.
    for (int i = s->count - 1; i >= 0; --i)
      if (s->cameras[i].recordId != 0 && !in.lists(s->cameras[i].recordId)) drop(i);
  }
  // Matches are limited to the cameras present before the loop, so two incoming cameras of the
  // same name do not overwrite each other; both are appended.
  const int before = s->count;
  for (TmqUserCamera c : in.cameras) {
    int at = match(c, !fromFile, before);
    if (at >= 0) {
      if (!tmq_ud_StampOlder(s->cameras[at].modified, c.modified)) continue;
      // The local identifier is kept, so the camera remains the same record for the next sync.
      if (fromFile) c.recordId = s->cameras[at].recordId;
    } else {
      // Skips this camera rather than ending the loop, as a later one may still match and replace
      // a local camera without needing room.
      if (s->count >= s->capacity) continue;
      // The identifier stands in the list of local deletions; taking the camera in would bring
      // back what was deleted here.
      if (!fromFile && c.recordId != 0 && tmq_ud_HasDeletedId(&s->deletions, c.recordId)) continue;
      if (fromFile) c.recordId = 0;
      at = s->count++;
    }
    // To the service a camera from a file is a local change, so it gets the changed flag and a
    // fresh change number.
    if (fromFile) {
      c.flags |= kUserCameraChanged;
      c.changeStamp = tmq_ud_NextChangeNumber(&s->sync.job);
    }
    s->cameras[at] = c;
    tmq_ud_cam_MarkChanged(at, 1);
  }
  if (!fromFile) {
    // Comes after the loop, so that the cameras still flagged as changed in the merged list have
    // their change numbers adjusted to the merged words.
    const uint32_t g = tmq_ud_MergeImageWords(&s->sync.job, in.header);
    for (int i = 0; i < s->count; ++i)
      if (s->cameras[i].flags & kUserCameraChanged)
        tmq_ud_MergeFlaggedRecord(&s->sync.job, g, &s->cameras[i].changeStamp);
  }
  // Replaces the single marks made above by a full write of cameras and identifiers.
  tmq_ud_cam_MarkChanged(-3, 0);
  return tmq_ud_cam_WriteFile();
}

const TmqUdStoreOps* tmq_ud_cam_SyncOps() {
  return &TmqUdStoreHooks<tmq_ud_cam_GetSize, tmq_ud_cam_ExportPart, tmq_ud_cam_SetSyncState,
                          tmq_ud_cam_ImportMerge>::ops;
}
