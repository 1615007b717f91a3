// The two older forms of "HisTrackParams.qvd", read once to convert them: the
// old header form and the parameters form, both with 8044-byte tracks.
#include <cstring>
#include <vector>

#include "userdata/track/his_track_store.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// The 8044-byte record of the older forms.
constexpr size_t kOldRecordSize = kHisTrackOldRecordSize;
constexpr size_t kOldCount = 0;    // uint16
constexpr size_t kOldFlag = 2;     // uint16, bit 0: shown
constexpr size_t kOldName = 4;     // 20 UTF-16 units
constexpr size_t kOldPoints = 44;  // 1,000 points of 8 bytes

// The old header form.
constexpr size_t kOldHeaderSize = 96;
constexpr const char* kOldHeaderName = "Quelvard HisTrackParams";
constexpr uint32_t kOldHeaderVersion = 1;
constexpr size_t kOldHeaderTrackCount = 68;  // uint32
constexpr size_t kOldHeaderDigest = 80;      // MD5 of the recording and the tracks
constexpr uint32_t kOldHeaderMaxTracks = 20;

// The parameters form.
constexpr size_t kParamsName = 0;  // 40 bytes, NUL-terminated
constexpr size_t kParamsNameSize = 40;
constexpr const char* kParamsNameText = "Quelvard Parameters HistoryTrack";
constexpr size_t kParamsSizeWord = 40;
constexpr size_t kParamsMagic = 44;
constexpr uint32_t kParamsMagicValue = 0x13241F5u;
constexpr size_t kParamsTrackCount = 56;      // uint32 of the descriptor at 48
constexpr size_t kParamsTrackOffset = 60;     // uint32
constexpr size_t kParamsRecordingBase = 108;  // the recording follows the places
constexpr uint32_t kParamsSize5 = 48352, kParamsSize15 = 128792;

// The largest file either form needs.
constexpr size_t kOldFormMaxRead = 256 * 1024;

struct OldTrack {
  ByteSpan bytes;
  uint16_t count;
  uint16_t flag;
};
OldTrack old_track(ByteSpan bytes) {
  OldTrack t{bytes, bytes.u16(kOldCount), bytes.u16(kOldFlag)};
  if (t.count > kHisTrackMaxPoints) t.count = kHisTrackMaxPoints;
  return t;
}

// Name, count and points of an old record into a zeroed track.
void take(const OldTrack& o, TmqHisTrack* t) {
  *t = TmqHisTrack{};
  ByteReader r(o.bytes);
  r.seek(kOldName);
  for (char16_t& u : t->name) u = static_cast<char16_t>(r.u16());
  t->name[kHisTrackNameUnits - 1] = 0;
  t->count = o.count;
  r.seek(kOldPoints);
  for (int i = 0; i < o.count; ++i) {
    t->points[i].x = r.i32();
    t->points[i].y = r.i32();
  }
}

int convert(TmqHisTrackState* s, ByteSpan tracks, uint32_t number, ByteSpan recording) {
  const int taken = tmq_ud_track_ConvertOldTracks(tracks, number, s->tracks, s->capacity);
  s->count = static_cast<int16_t>(taken);
  const OldTrack r = old_track(recording);
  take(r, s->recording);
  if (r.count > 0)
    s->recording->flags = static_cast<uint16_t>(kHisTrackRecording | ((r.flag & 1) ? kHisTrackShown : 0));
  return taken;
}

}  // namespace

int tmq_ud_track_ConvertOldTracks(ByteSpan tracks, uint32_t number, TmqHisTrack* out, int capacity) {
  const int taken = static_cast<int>(number < static_cast<uint32_t>(capacity) ? number : capacity);
  for (int i = 0; i < taken; ++i) {
    const OldTrack o = old_track(tracks.sub(i * kOldRecordSize, kOldRecordSize));
    TmqHisTrack* t = &out[i];
    take(o, t);
    t->flags = static_cast<uint16_t>(kHisTrackChanged | ((o.flag & 1) ? kHisTrackShown : 0));
    t->changeNumber = 1;
  }
  return taken;
}

int tmq_ud_track_LoadOldForm(TmqUdFile* file, int* taken) {
  TmqHisTrackState* s = tmq_ud_track_GetState();
  if (file == nullptr || s->tracks == nullptr) return 0;
  const int32_t length = tmq_ud_Length(file);
  if (length < static_cast<int32_t>(kOldHeaderSize) || tmq_ud_Seek(file, 0, SEEK_SET) != 0) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(length) < kOldFormMaxRead ? length : kOldFormMaxRead);
  if (tmq_ud_Read(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 0;
  const ByteSpan f(bytes.data(), bytes.size());

  if (f.u32(kUdOldHeaderMagic) == kUdOldMagic) {
    const TmqUdOldExpected expected{kOldHeaderVersion, kOldHeaderName};
    if (!tmq_ud_CheckOldHeader(bytes.data(), bytes.size(), &expected)) return 0;
    const uint32_t number = f.u32(kOldHeaderTrackCount);
    if (number > kOldHeaderMaxTracks) return 0;
    const ByteSpan body = f.sub(kOldHeaderSize, (number + 1) * kOldRecordSize);
    if (body.size == 0 ||
        !tmq_util_Md5Check(body.data, static_cast<int32_t>(body.size), bytes.data() + kOldHeaderDigest))
      return 0;
    *taken = convert(s, body.sub(kOldRecordSize, number * kOldRecordSize), number, body.sub(0, kOldRecordSize));
    return 1;
  }

  if (std::memcmp(bytes.data() + kParamsName, kParamsNameText, std::strlen(kParamsNameText) + 1) != 0 ||
      f.u32(kParamsMagic) != kParamsMagicValue)
    return 0;
  static_assert(kParamsNameSize <= kOldHeaderSize);
  const uint32_t sizeWord = f.u32(kParamsSizeWord);
  const uint32_t places = sizeWord == kParamsSize5 ? 5 : sizeWord == kParamsSize15 ? 15 : 0;
  if (places == 0) return 0;
  uint32_t number = f.u32(kParamsTrackCount);
  if (number > places) number = places;
  const ByteSpan tracks = f.sub(f.u32(kParamsTrackOffset), number * kOldRecordSize);
  if (number > 0 && tracks.size == 0) return 0;
  // A recording that cannot be read counts as empty.
  const ByteSpan recording = f.sub(kParamsRecordingBase + places * kOldRecordSize, kOldRecordSize);
  *taken = convert(s, tracks, number, recording);
  return 1;
}
