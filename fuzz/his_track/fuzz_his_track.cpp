// The history track store's file "HisTrackParams.qvd". Input: a selector byte
// (bits 0-4 the capacity - 1; bit 5 the catalogue mode; bit 7: the target sets
// the three block digests and the header digest over what the descriptors
// name, keeping the stated version), then the file.
//
// Loaded into a store of that capacity; every track read, the recording and
// the selected track read, a track added, the last one deleted, the file
// written. Whatever was found, the file the store leaves must load back as it
// stands, with no more tracks than the capacity.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "ud_fuzz.h"
#include "userdata/track/his_track_store.h"
#include "userdata/userdata.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// Sets the digests the file's descriptors name, where their parts lie in the file.
void Repair(std::vector<uint8_t>& file) {
  if (file.size() < kHisTrackHeaderLength) return;
  const uint32_t versionB = ByteSpan(file.data(), file.size()).u32(kUdHeaderVersionB);
  const size_t recordSize = versionB == 0 ? kHisTrackRecordSizeV0 : kHisTrackRecordSize;
  udfuzz::RepairSections(
      file, kHisTrackHeaderLength, "ZCloud HistoryTrack",
      {{kHisTrackRecordingBlock, 0, recordSize}, {kHisTrackDeletionBlock, 4}, {kHisTrackTrackBlock, recordSize}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  // The folder is kept from input to input with only the two files written
  // below in it: three saves an input into a folder made anew each time spent
  // a quarter of the run in system calls.
  const std::string dir = udfuzz::KeptUserFolder("histrack", {kHisTrackFileName, "import.qvd"});
  const int capacity = (data[0] & 0x1F) + 1;
  TmqCore* core = tmq_hc_GetCore();
  if (data[0] & 0x20)
    core->flags |= TMQ_CORE_CATALOG_MODE;
  else
    core->flags &= ~TMQ_CORE_CATALOG_MODE;
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 0x80) Repair(file);

  if (!fuzz::WriteFile(dir + "/" + kHisTrackFileName, file)) return 0;

  TmqCreateParams params{};
  params.hisTrackCapacity = static_cast<int16_t>(capacity);
  TmqHisTrackState* s = tmq_ud_track_GetState();
  const uint32_t need = tmq_ud_track_SetupList(s, nullptr, &params);
  // The store's block is kept between inputs at the size of the largest and
  // cleared as a new one would be (filling a new vector was traced element by
  // element).
  static std::vector<uint64_t> block;
  if (block.size() < need / 8 + 1) block.resize(need / 8 + 1);
  std::memset(block.data(), 0, (need / 8 + 1) * sizeof(uint64_t));
  tmq_ud_track_SetupList(s, block.data(), &params);
  tmq_ud_track_Load();
  if (s->count < 0 || s->count > capacity || s->recording->count > kHisTrackMaxPoints || s->deletions.count > capacity)
    std::abort();

  TmqHisTrackInfo info{};
  for (int16_t i = -2; i < s->count; ++i)
    if (tmq_ud_track_GetInfo(i, &info) == 0 && tmq_ud_track_InfoCount(info) > kHisTrackMaxPoints) std::abort();
  tmq_ud_track_Select(0);
  tmq_ud_track_GetInfo(-2, &info);
  // The same bytes as an import file, a compact image and an image from the service.
  const std::string importPath = dir + "/import.qvd";
  if (fuzz::WriteFile(importPath, file) && tmq_ud_track_CheckFile(importPath.c_str()) == 0) {
    char16_t name[kHisTrackNameUnits];
    for (int16_t i = 0; i < tmq_ud_track_GetImportCount() && i < 4; ++i) {
      tmq_ud_track_ReadImportName(i, name, kHisTrackNameUnits);
      tmq_ud_track_ImportTrack(i);
    }
  }
  tmq_ud_track_CheckFile(nullptr);
  tmq_ud_track_LoadFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
  tmq_ud_track_ImportMerge(file.data(), static_cast<int32_t>(file.size()));
  if (s->count < 0 || s->count > capacity) std::abort();
  const TmqHisTrackPoint points[2] = {{1, 2}, {300000, 4}};
  TmqHisTrackInfo added{};
  added.name[0] = u'F';
  added.points = points;
  added.flagsAndCount = 2u << 16;
  tmq_ud_track_AddTrack(&added);
  tmq_ud_track_Delete(static_cast<int16_t>(s->count - 1));
  tmq_ud_track_Save();
  const int16_t kept = s->count;

  tmq_ud_track_Release(s);
  std::memset(block.data(), 0, (need / 8 + 1) * sizeof(uint64_t));
  tmq_ud_track_SetupList(s, block.data(), &params);
  if (tmq_ud_track_Load() != kHisTrackLoaded || s->count != kept) std::abort();  // the store left a sound file
  tmq_ud_track_Release(s);
  return 0;
}
