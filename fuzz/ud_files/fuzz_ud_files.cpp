// User-data files: the stores' header, the older header form, the common kind
// fields of store files and export images, and files kept through the file
// table. Input: a selector byte (bits 0-3 the kind), then the file.
//
// In memory: header checks for the kind (every version it reads), the sync
// words, the kind fields, the image check, the old-form check for the older
// kind names. From the user-data folder: the store's header load (a damaged
// file is kept aside), the old header read from the file, the whole-file read,
// the file table's open with validity, checked read, body reads and an update
// whose rebuilt digest must hold on the next open.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "ud_core.h"
#include "userdata/userdata.h"

namespace {

constexpr const char* kOldNames[] = {"Quelvard HisTrackParams", "Quelvard OldDestParams", "Quelvard AddrParams",
                                     "Quelvard RPParams"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  TmqHcState* state = fuzz::UdCore();
  const auto kind = static_cast<TmqUdKind>((data[0] & 0x0F) % kUdKindCount);
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kind);

  // In memory.
  std::vector<uint8_t> header(k.headerLength, 0);
  std::memcpy(header.data(), file, length < header.size() ? length : header.size());
  for (uint32_t b = 0; b < 8; ++b) tmq_ud_CheckHeader(header.data(), k.name, k.headerLength, k.versionA, b);
  uint32_t words[4];
  tmq_ud_HeaderSyncWords(header.data(), words);
  tmq_ud_ReadKindFields(header.data());
  TmqUdKindFields fields{};
  uint32_t versionB = 0;
  tmq_ud_CheckImage(file, length, kind, &fields, &versionB);
  std::vector<uint8_t> exact(file, file + length);  // exactly the bytes there, so reads past them are caught
  for (const char* name : kOldNames)
    for (uint32_t v = 0; v < 4; ++v) {
      const TmqUdOldExpected expected{v, name};
      tmq_ud_CheckOldHeader(exact.data(), exact.size(), &expected);
    }

  // From the user-data folder.
  const std::string dir = fuzz::FreshDir("udfiles");
  std::strncpy(state->userDataFolder, dir.c_str(), TMQ_PATH_FIELD - 1);
  const std::string path = dir + "/" + k.fileName;
  if (!fuzz::WriteFile(path, file, length)) return 0;
  TmqUdFile* f = nullptr;
  if (tmq_ud_OpenStoreFile(k.fileName, kind, header.data(), &versionB, &f, false) == kUdHeaderValid) {
    const TmqUdKindFields kf = tmq_ud_ReadKindFields(header.data());
    if (kf.size > 0 && kf.size <= (1u << 16) && tmq_ud_Seek(f, static_cast<int32_t>(kf.offset), SEEK_SET) == 0) {
      std::vector<uint8_t> body(kf.size);
      tmq_ud_Read(body.data(), 1, body.size(), f);
    }
    tmq_ud_Close(f);
  }
  if (TmqUdFile* old = tmq_ud_Open(k.fileName, "rb")) {
    uint8_t buffer[256];
    const TmqUdOldExpected expected{1, kOldNames[data[0] >> 6]};
    tmq_ud_ReadOldHeader(old, buffer, (data[0] & 0x10) ? 60 : sizeof buffer, &expected);
    tmq_ud_Close(old);
  }
  uint8_t* whole = nullptr;
  int32_t wholeLength = 0;
  int heap = 0;
  if (tmq_ud_ReadWholeFile(path.c_str(), &whole, &wholeLength, &heap) == 0) tmq_ud_FreeWholeFile(whole, heap);

  int32_t valid = -1;
  TmqUdFileKind seen{};
  if (void* t = tmq_ud_FileOpen(path.c_str(), "rb", &seen, &valid)) {
    const int32_t n = tmq_ud_FileSize(t);
    if (n > 0) {
      std::vector<uint8_t> buffer(static_cast<size_t>(n));
      uint8_t* body = nullptr;
      const int32_t checked = tmq_ud_FileReadChecked(&body, buffer.data(), n, t);
      if (checked != valid) std::abort();  // the two checks must agree
      if (checked && (body != buffer.data() + kUdFileHeaderSize)) std::abort();
    }
    uint8_t chunk[64];
    tmq_ud_FileSeek(t, 0, SEEK_SET);
    tmq_ud_FileRead(chunk, 1, sizeof chunk, t);
    tmq_ud_FileClose(t);
  }
  if (void* t = tmq_ud_FileOpen(path.c_str(), "rb+", &seen, &valid)) {
    const uint8_t byte = 0x5A;
    tmq_ud_FileSeek(t, 0, SEEK_END);
    tmq_ud_FileWrite(&byte, 1, 1, t);
    const bool longEnough = tmq_ud_FileSize(t) >= static_cast<int32_t>(kUdFileHeaderSize);
    if (tmq_ud_FileClose(t) == 0 && longEnough) {
      void* again = tmq_ud_FileOpen(path.c_str(), "rb", nullptr, &valid);
      if (again == nullptr || valid != 1) std::abort();  // the rebuilt digest holds
      tmq_ud_FileClose(again);
    }
  }
  return 0;
}
