// The user-camera file "CustomCamera.qvd" in any version or older form.
// Input: a selector byte (bits 0-4 the capacity - 1; bit 5 the catalogue
// mode; bit 7 the target sets the section and header digests of a current
// file over what its descriptors name, keeping the stated version), then the
// file.
//
// Loaded into a store of that capacity; every camera read; the same bytes
// merged as an image from the service; a camera added, the oldest deleted,
// the driving check run at the first camera; the file written. Whatever was
// found, the file the store leaves must load back as it stands.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "ud_fuzz.h"
#include "userdata/camera/user_cameras.h"
#include "userdata/userdata.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

void Repair(std::vector<uint8_t>& file) {
  if (file.size() < kUserCameraHeaderLength) return;
  const uint32_t versionB = ByteSpan(file.data(), file.size()).u32(kUdHeaderVersionB);
  const size_t unit = versionB == 0 ? user_camera::kSizeV0 : user_camera::kSize;
  udfuzz::RepairSections(file, kUserCameraHeaderLength, "ZCloud cCamera",
                         {{kUserCameraIdSection, 4}, {kUserCameraCameraSection, unit}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 17)) return 0;
  const std::string dir = udfuzz::UserFolder("camera");  // makes the core on first use
  const int capacity = (data[0] & 0x1F) + 1;
  TmqCore* core = tmq_hc_GetCore();
  if (data[0] & 0x20)
    core->flags |= TMQ_CORE_CATALOG_MODE;
  else
    core->flags &= ~TMQ_CORE_CATALOG_MODE;
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 0x80) Repair(file);
  if (!fuzz::WriteFile(dir + "/" + kUserCameraFileName, file)) return 0;

  TmqCreateParams params{};
  params.userCameraCapacity = static_cast<int16_t>(capacity);
  TmqUserCameraState* s = tmq_ud_cam_GetState();
  const uint32_t need = tmq_ud_cam_SetupList(s, nullptr, &params);
  std::vector<uint64_t> block(need / 8 + 1, 0);
  tmq_ud_cam_SetupList(s, block.data(), &params);
  tmq_ud_cam_Load();
  if (s->count < 0 || s->count > capacity || s->deletions.count > capacity) std::abort();

  uint8_t item[user_camera::kListed];
  for (int i = 0; i < s->count; ++i)
    if (tmq_ud_cam_GetItem(i, item) != 0 || s->cameras[i].name[kUserCameraNameUnits - 1] != 0) std::abort();
  tmq_ud_cam_ImportMerge(file.data(), static_cast<int32_t>(file.size()));
  if (s->count < 0 || s->count > capacity) std::abort();
  TmqUserCamera added{};
  added.x = 411084000;
  added.y = 80568000;
  added.flags = kUserCameraDefaultDistance;
  uint8_t bytes[user_camera::kSize];
  tmq_ud_cam_EncodeRecord(added, bytes);
  tmq_ud_cam_Add(bytes);
  tmq_ud_cam_Delete(0);
  if (s->count > 0) {
    TmqUserCameraFix fix{};
    fix.x = s->cameras[0].x;
    fix.y = s->cameras[0].y + 3000;
    fix.runMode = 2;
    fix.stateWord = 1u << 27;
    TmqUserCamera copy{};
    int32_t count = 0;
    tmq_ud_cam_CheckNearby(fix, kUserCameraOptionA | kUserCameraOptionB, &copy, &count);
  }
  tmq_ud_cam_Save();
  const int16_t kept = s->count;

  tmq_ud_cam_Release(s);
  std::fill(block.begin(), block.end(), 0);
  tmq_ud_cam_SetupList(s, block.data(), &params);
  if (tmq_ud_cam_Load() != kUserCameraLoaded || s->count != kept) std::abort();  // the store left a sound file
  tmq_ud_cam_Release(s);
  return 0;
}
