// The user-camera store's records, state, file writing and loading, and the
// take-over of the older file forms.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine_creation.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// Keeps the one user-camera state and its file in step. Load reads the current form, widens
// version 1/0 records, takes over an older form or sets a damaged file aside, and then writes back
// whatever is no longer as the file has it. MarkChanged records which cameras, identifiers or
// header are out of step, and WriteFile acts on those marks and clears them only after success.
// SetupList has to attach the camera array first; loading and writing return early without one.
TmqUserCameraState g_state;

// The older file forms.
constexpr const char* kOldHeaderName = "Quelvard CustomCameraParms";
constexpr uint32_t kOldHeaderVersion = 1;
constexpr size_t kOldHeaderSize = 96;
constexpr size_t kOldHeaderCount = 68;   // uint32
constexpr size_t kOldHeaderOffset = 72;  // uint32
constexpr size_t kOldHeaderDigest = 80;  // MD5 of the cameras
constexpr size_t kParamsSize = 48;
constexpr size_t kParamsSizeWord = 40;
constexpr uint32_t kParamsSizeValue = 100068;
constexpr size_t kParamsMagic = 44;
// Both values are accepted as the headerless older form; only with the first is an alert distance
// of 0 replaced by 2.
constexpr uint32_t kParamsMagicA = 0x1326905u, kParamsMagicB = 0x132DB1Au;
constexpr size_t kParamsCount = 56;   // uint32
constexpr size_t kParamsOffset = 60;  // uint32
constexpr uint32_t kOldMaxCameras = 1000;
// Bounds the buffer for an older file to 96 + 1000 x 100 + 68 = 100164 bytes, whatever the length
// of the file.
constexpr uint32_t kOldFormMaxRead = kOldHeaderSize + kOldMaxCameras * user_camera::kOldSize + 68;

// Encodes the whole list even when one camera changed, because the section digest covers all of
// them.
std::vector<uint8_t> encode_cameras(const TmqUserCameraState* s) {
  std::vector<uint8_t> out(static_cast<size_t>(s->count) * user_camera::kSize);
  for (int i = 0; i < s->count; ++i) tmq_ud_cam_EncodeRecord(s->cameras[i], out.data() + i * user_camera::kSize);
  return out;
}

// A section of `unit`-byte records, its count read as signed: a count above
// the capacity is taken when the digest covers all of them, and then only
// the first capacity are kept.
std::vector<uint8_t> read_section(TmqUdFile* f, const TmqUdSection& d, size_t unit, int capacity, int* taken,
                                  bool* failed) {
  return tmq_ud_ReadCheckedRecords(f, d, static_cast<int16_t>(d.count), unit, capacity, taken, failed);
}

enum class Sections { kCurrent, kWidened, kFailed };

// Fills the deletions and cameras straight from the file. Both sections are read before a failure
// is reported, so a damaged one does not cost the other.
Sections read_sections(TmqUdFile* f, const uint8_t* header, uint32_t versionB, TmqUserCameraState* s) {
  const size_t unit = versionB == 0 ? user_camera::kSizeV0 : user_camera::kSize;
  bool failed = false;
  int taken = 0;
  const TmqUdSection ids = tmq_ud_ReadSection(header, kUserCameraHeaderLength, kUserCameraIdSection);
  const std::vector<uint8_t> idBytes = read_section(f, ids, 4, s->capacity, &taken, &failed);
  for (int i = 0; i < taken; ++i) s->deletions.ids[i] = rd_u32(idBytes.data() + 4 * i);
  s->deletions.count = taken;
  if (taken > 0) s->idsDirty = false;

  const TmqUdSection cams = tmq_ud_ReadSection(header, kUserCameraHeaderLength, kUserCameraCameraSection);
  const std::vector<uint8_t> camBytes = read_section(f, cams, unit, s->capacity, &taken, &failed);
  for (int i = 0; i < taken; ++i) tmq_ud_cam_DecodeRecord(camBytes.data() + i * unit, unit, &s->cameras[i]);
  s->count = static_cast<int16_t>(taken);
  if (failed) return Sections::kFailed;
  if (versionB == 0) {
    TmqUdSyncWords w{};
    // Decoding gave each version 1/0 camera the change number 1, so the counter starts at 1 as
    // well, or at 0 for an empty list.
    w.word[kUdWordNextChange] = s->count > 0 ? 1 : 0;
    tmq_ud_SetSyncWords(&s->sync.job, w);
    // The records grow from 116 to 120 bytes and no longer lie where the file has them, so a
    // partial write is impossible.
    tmq_ud_cam_MarkChanged(-3, 0);
    return Sections::kWidened;
  }
  // Sections placed for another capacity are not where a partial write would
  // put them: the next write puts in everything.
  const bool sameLayout = ids.offset == kUserCameraIdOffset && cams.offset == tmq_ud_cam_CameraOffset(s->capacity) &&
                          static_cast<int16_t>(ids.count) <= s->capacity &&
                          static_cast<int16_t>(cams.count) <= s->capacity;
  // The identifier room depends on the capacity: with 100 the cameras start at 156 + 400 = 556,
  // with 50 at 356. A file laid out for 50 is therefore marked for a full write in a store of 100.
  tmq_ud_cam_MarkChanged(sameLayout ? -1 : -3, 0);
  // Marking clean does not reach idsDirty, which Load set through -3, so it is cleared by hand;
  // otherwise every load would rewrite the file.
  if (sameLayout) s->idsDirty = false;
  return Sections::kCurrent;
}

// Widens cameras of the older forms: the first 92 bytes and the alert
// distance from the low 13 bits of their word at 96.
int take_old_cameras(TmqUserCameraState* s, ByteSpan cameras, uint32_t number, bool defaultDistanceTwo) {
  // A store smaller than the file keeps the first cameras and leaves out the rest.
  const int taken = static_cast<int>(std::min<uint32_t>(number, static_cast<uint32_t>(s->capacity)));
  for (int i = 0; i < taken; ++i) {
    const ByteSpan old = cameras.sub(static_cast<int64_t>(i) * user_camera::kOldSize, user_camera::kOldSize);
    // Starts zeroed, so the identifier and modification time, which the older forms do not supply,
    // come out as 0.
    uint8_t record[user_camera::kSize] = {};
    // The offset of the flags doubles as the length of the part both layouts share.
    std::memcpy(record, old.data, user_camera::kFlags);
    uint32_t distance = old.u32(user_camera::kOldDistance);
    if (defaultDistanceTwo && distance == 0) distance = 2;
    TmqUserCamera& c = s->cameras[i];
    tmq_ud_cam_DecodeRecord(record, user_camera::kSize, &c);
    // Only the low 13 bits survive: a word of 0x21F4 gives 0x1F4, or 500 metres. The changed flag
    // is then set on purpose, so the camera counts as not yet exported.
    c.flags = (distance & kUserCameraDistanceMask) | kUserCameraChanged;
    c.changeStamp = 1;
  }
  s->count = static_cast<int16_t>(taken);
  return taken;
}

// Forgets the camera array without freeing it, since it lies in the block handed to SetupList. The
// sync part is not touched; Release deals with it separately.
void clear_fields(TmqUserCameraState* s) {
  s->count = s->capacity = 0;
  s->dirty = TmqUdDirtyRange{};
  s->headerPending = s->idsDirty = false;
  s->lastChosen = -1;
  s->deletions = TmqUdDeletedIds{};
  s->cameras = nullptr;
}

}  // namespace

// Reads the fields in sequence, so the order of these calls is the file layout and must follow the
// user_camera offsets.
void tmq_ud_cam_DecodeRecord(const uint8_t* bytes, size_t size, TmqUserCamera* out) {
  ByteReader r(bytes, size);
  *out = TmqUserCamera{};
  out->kind = r.i32();
  out->x = r.i32();
  out->y = r.i32();
  r.bytes(out->reserved, sizeof out->reserved);
  out->speedLimit = r.i32();
  out->alertState = r.u32();
  for (char16_t& u : out->name) u = static_cast<char16_t>(r.u16());
  // A name filling all 32 units loses its last one, so later readers find a terminator inside the
  // field.
  out->name[kUserCameraNameUnits - 1] = 0;
  out->flags = r.u32();
  out->recordId = r.u32();
  r.bytes(out->modified, kUdTimeTextSize);
  out->changeStamp = size >= user_camera::kSize ? r.u32() : 1;
}

// The fields cover all 120 bytes without a gap, so the output buffer need not be cleared
// beforehand.
void tmq_ud_cam_EncodeRecord(const TmqUserCamera& c, uint8_t* out) {
  wr_i32(out + user_camera::kKind, c.kind);
  wr_i32(out + user_camera::kX, c.x);
  wr_i32(out + user_camera::kY, c.y);
  std::memcpy(out + user_camera::kReserved, c.reserved, sizeof c.reserved);
  wr_i32(out + user_camera::kSpeedLimit, c.speedLimit);
  wr_u32(out + user_camera::kAlertState, c.alertState);
  for (int i = 0; i < kUserCameraNameUnits; ++i) wr_u16(out + user_camera::kName + 2 * i, c.name[i]);
  wr_u32(out + user_camera::kFlags, c.flags);
  wr_u32(out + user_camera::kRecordId, c.recordId);
  std::memcpy(out + user_camera::kModified, c.modified, kUdTimeTextSize);
  wr_u32(out + user_camera::kChangeStamp, c.changeStamp);
}

TmqUserCameraState* tmq_ud_cam_GetState() { return &g_state; }

// Missing creation parameters count as capacity 0. With a capacity of 100 the block is 100 x 124 =
// 12400 bytes, a record and a deleted identifier for each camera.
uint32_t tmq_ud_cam_SetupList(TmqUserCameraState* s, void* block, const TmqCreateParams* params) {
  return tmq_ud_SetupListStore(s, block, params != nullptr ? params->userCameraCapacity : 0, 0,
                               &TmqUserCameraState::cameras, clear_fields, tmq_ud_cam_SyncOps(), kUdSyncUserCamera,
                               [](TmqUserCameraState*) {});
}

void tmq_ud_cam_Release(TmqUserCameraState* s) {
  if (s == nullptr) return;
  tmq_ud_ReleaseStoreSync(&s->sync);
  clear_fields(s);
}

void tmq_ud_cam_MarkChanged(int first, int count) {
  TmqUserCameraState* s = &g_state;
  // Handled here because the shared marking function is not given idsDirty. A first dirty index
  // equal to the capacity, which no camera can have, stands for all of them.
  if (first == -3) {
    s->dirty = TmqUdDirtyRange{s->capacity, 0};
    s->idsDirty = true;
    return;
  }
  tmq_ud_MarkStoreChange(&s->dirty, &s->headerPending, first, count, s->capacity);
}

// Writes the identifiers and cameras that changed, then the header with digests over the full
// sections. A failure leaves the marks set, so the next call tries the same changes again.
int tmq_ud_cam_WriteFile() {
  TmqUserCameraState* s = &g_state;
  if (s->cameras == nullptr) return kUdNotReady;
  if (s->dirty.first == kUdDirtyNone && !s->headerPending && !s->idsDirty) return kUdOk;
  uint8_t header[kUserCameraHeaderLength] = {};
  TmqUdFile* f = tmq_ud_OpenOrCreate(kUserCameraFileName, header);
  if (f == nullptr) return kUdOpenFailed;
  // A newly created file holds nothing yet, so the dirty range is not enough and both sections go
  // out in full.
  const bool whole = tmq_ud_WasCreated(f);
  const int cap = s->capacity;
  const std::vector<uint8_t> ids = tmq_ud_EncodeIds(s->deletions.ids, s->deletions.count);
  const std::vector<uint8_t> cams = encode_cameras(s);
  const uint32_t camOffset = tmq_ud_cam_CameraOffset(cap);
  // Each section reserves room for the full capacity, not the present count, so adding a deleted
  // identifier does not move the cameras behind it.
  tmq_ud_WriteSection(header, kUserCameraIdSection, static_cast<uint16_t>(s->deletions.count),
                      static_cast<uint16_t>(cap), kUserCameraIdOffset, 4u * cap, ids.data(), ids.size());
  tmq_ud_WriteSection(header, kUserCameraCameraSection, static_cast<uint16_t>(s->count), static_cast<uint16_t>(cap),
                      camOffset, static_cast<uint32_t>(cap * user_camera::kSize), cams.data(), cams.size());
  int status = kUdOk;
  bool ok = true;
  if (whole || s->idsDirty) ok = tmq_ud_WriteAt(f, kUserCameraIdOffset, ids.data(), ids.size(), &status);
  if (ok)
    ok = tmq_ud_WriteDirtyRecords(f, camOffset, cams, user_camera::kSize, s->count, cap, s->dirty, whole, &status);
  if (!ok) {
    tmq_ud_Abandon(f);  // the old file stays; the changes stay recorded
    return status;
  }
  // The header goes last, once the sections it describes are written. From here on f is not used
  // again, on success or failure.
  status = tmq_ud_WriteStoreHeader(f, header, kUdKindUserCamera, &s->sync.job);
  if (status != kUdOk) return status;
  s->idsDirty = false;
  tmq_ud_cam_MarkChanged(-1, 0);
  return kUdOk;
}

// Tells the two older forms apart by their magic. Cameras are taken only after the checks of that
// form have passed, so a return of 0 leaves the list unchanged.
int tmq_ud_cam_ImportOldFile(TmqUdFile* file, int* taken) {
  TmqUserCameraState* s = &g_state;
  if (file == nullptr || s->cameras == nullptr) return 0;
  const int32_t length = tmq_ud_Length(file);
  if (length < static_cast<int32_t>(kParamsSize) || tmq_ud_Seek(file, 0, SEEK_SET) != 0) return 0;
  std::vector<uint8_t> bytes(std::min<uint32_t>(static_cast<uint32_t>(length), kOldFormMaxRead));
  if (tmq_ud_Read(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 0;
  const ByteSpan f(bytes.data(), bytes.size());

  if (f.u32(kUdOldHeaderMagic) == kUdOldMagic) {
    const TmqUdOldExpected expected{kOldHeaderVersion, kOldHeaderName};
    if (bytes.size() < kOldHeaderSize || !tmq_ud_CheckOldHeader(bytes.data(), bytes.size(), &expected)) return 0;
    // The stored count is kept beside the limited one, because the digest check below depends on
    // whether the file claimed more than 1000.
    const uint32_t stored = f.u32(kOldHeaderCount);
    const uint32_t number = std::min(stored, kOldMaxCameras);
    const ByteSpan cameras = f.sub(f.u32(kOldHeaderOffset), int64_t{number} * user_camera::kOldSize);
    if (number > 0 && cameras.size == 0) return 0;
    // More than the form holds: the first ones, without their digest.
    if (stored <= kOldMaxCameras && number > 0 &&
        !tmq_util_Md5Check(cameras.data, static_cast<int32_t>(cameras.size), bytes.data() + kOldHeaderDigest))
      return 0;
    *taken = take_old_cameras(s, cameras, number, false);
    return 1;
  }
  const uint32_t magic = f.u32(kParamsMagic);
  // This form is recognised by its magic and size word alone; no digest is checked for it.
  if ((magic != kParamsMagicA && magic != kParamsMagicB) || f.u32(kParamsSizeWord) != kParamsSizeValue) return 0;
  const uint32_t number = std::min(f.u32(kParamsCount), kOldMaxCameras);
  const ByteSpan cameras = f.sub(f.u32(kParamsOffset), int64_t{number} * user_camera::kOldSize);
  if (number > 0 && cameras.size == 0) return 0;
  *taken = take_old_cameras(s, cameras, number, magic == kParamsMagicA);
  return 1;
}

// The result tells how the file was found, not whether the write that may follow succeeded; after
// a failed write the marks stay set for a later one.
TmqUserCameraLoad tmq_ud_cam_Load() {
  TmqUserCameraState* s = &g_state;
  s->count = 0;
  // Assumes everything is out of step until the file proves otherwise, so a path that ends in
  // WriteFile writes the full store.
  tmq_ud_cam_MarkChanged(-3, 0);
  if (s->cameras == nullptr) return kUserCameraNoStore;
  uint8_t header[kUserCameraHeaderLength];
  uint32_t versionB = 0;
  TmqUdFile* f = nullptr;
  const TmqUdHeaderState h =
      tmq_ud_OpenStoreFile(kUserCameraFileName, kUdKindUserCamera, header, &versionB, &f, /*keepAside=*/false);
  if (h == kUdHeaderMissing) {
    tmq_ud_cam_WriteFile();
    return kUserCameraCreated;
  }
  if (h == kUdHeaderInvalid) {
    // Not a current header: an older form (another magic) is taken over; the
    // file as found is kept aside either way.
    const TmqUserCameraLoad result =
        tmq_ud_TakeOverOlderForm(kUserCameraFileName, &s->sync.job, tmq_ud_cam_ImportOldFile) ? kUserCameraConverted
                                                                                              : kUserCameraRefused;
    // The import fills the camera array directly and marks nothing itself.
    tmq_ud_cam_MarkChanged(-3, 0);
    tmq_ud_cam_WriteFile();
    return result;
  }
  const Sections read = read_sections(f, header, versionB, s);
  // Closed before the write or the setting aside below, both of which replace or move the file of
  // this name.
  tmq_ud_Close(f);
  if (read == Sections::kCurrent) {
    uint32_t words[4] = {};
    tmq_ud_HeaderSyncWords(header, words);
    // Set before the write below, whose header is made with the sync job.
    tmq_ud_SetSyncWords(&s->sync.job, TmqUdSyncWords{{words[0], words[1], words[2], words[3]}});
    if (s->dirty.first == kUdDirtyNone && !s->idsDirty) return kUserCameraLoaded;
    tmq_ud_cam_WriteFile();
    return kUserCameraRewritten;
  }
  if (read == Sections::kWidened) {
    tmq_ud_cam_WriteFile();
    return kUserCameraRewritten;
  }
  // With the damaged file out of the way, WriteFile creates a new one instead of updating the
  // damaged content.
  tmq_ud_SetAsideInUserFolder(kUserCameraFileName);
  tmq_ud_cam_MarkChanged(-3, 0);
  tmq_ud_cam_WriteFile();
  return kUserCameraDamaged;
}

// Empties the store in memory only: the file keeps its cameras until a WriteFile, and a Load
// before that brings them back.
void tmq_ud_cam_Empty() {
  TmqUserCameraState* s = &g_state;
  tmq_ud_ResetStoreSync(&s->sync);
  tmq_ud_cam_MarkChanged(-3, 0);
  s->lastChosen = -1;
  s->count = 0;
  s->deletions.count = 0;
  s->idsDirty = true;
  tmq_ud_SetSyncWords(&s->sync.job, TmqUdSyncWords{});
  s->sync.job.jobState = s->sync.job.resultState = -1;
}

int tmq_ud_cam_Reset() {
  if (g_state.cameras == nullptr) return kUdNotReady;
  tmq_ud_cam_Empty();
  return tmq_ud_cam_WriteFile();
}

// Unlike Reset, this writes no empty store: it drops what is in memory and reads the file again,
// so unsaved changes are lost. The outcome of the load is not passed on.
int tmq_ud_cam_Clear() {
  if (g_state.cameras != nullptr) tmq_ud_cam_Empty();
  tmq_ud_cam_Load();
  return kUdOk;
}
