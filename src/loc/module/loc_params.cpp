// The location parameter file.
#include "loc/module/loc_params.h"

#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "util/md5.h"
#include "util/strings.h"

namespace {

// Header fields.
constexpr size_t kHeaderDigest = 0;
// The length field counts the header without its leading digest: 128 - 16 = 112. Hashing of the
// header starts at that same byte 16 in both the encoder and the decoder.
constexpr size_t kHeaderLength = 16;
constexpr size_t kHeaderMagic = 20;
constexpr size_t kHeaderTag = 24;
constexpr size_t kHeaderTagSize = 28;
constexpr size_t kHeaderKind = 56;
constexpr size_t kHeaderVersion = 60;
constexpr size_t kHeaderCreated = 64;
constexpr size_t kHeaderWritten = 80;
constexpr size_t kHeaderFormat = 100;
constexpr size_t kHeaderDataOffset = 104;
constexpr size_t kHeaderDataSize = 108;
// This digest fills bytes 112 to 127, the end of the 128-byte header. The header digest therefore
// covers it and, through it, both data blocks.
constexpr size_t kHeaderDataDigest = 112;

constexpr uint32_t kMagic = 0xBFADC9F1u;
constexpr char kTag[] = "ZCloud Loc";
constexpr uint32_t kKind = 1;
constexpr uint32_t kVersion = 0;
constexpr uint32_t kFormat = 0x00010001u;

// The encoder and the decoder both hash through here, which keeps the block order, output then
// locate, the same on both sides.
void data_digest(const uint8_t* output, const uint8_t* locate, uint8_t* out) {
  const void* parts[2] = {output, locate};
  const int32_t lengths[2] = {static_cast<int32_t>(kLocParamsOutputSize), static_cast<int32_t>(kLocParamsLocateSize)};
  tmq_util_Md5Parts(parts, lengths, 2, out);
}

// A file far beyond any valid one is cut at 1 MiB.
bool read_file(const std::string& path, std::vector<uint8_t>* out, bool* missing) {
  return plat::read_whole_host_file(path, out, missing, 1 << 20);
}

}  // namespace

// Fills a zeroed buffer of 128 + 84 + 248 = 460 bytes. Bytes that no field sets stay 0, and the
// decoder relies on this for the rest of the tag field.
std::vector<uint8_t> tmq_hc_loc_EncodeParams(const TmqLocParams& p, const char* created, const char* written) {
  std::vector<uint8_t> file(kLocParamsFileSize, 0);
  uint8_t* h = file.data();
  wr_u32(h + kHeaderLength, static_cast<uint32_t>(kLocParamsHeaderSize - 16));
  wr_u32(h + kHeaderMagic, kMagic);
  std::memcpy(h + kHeaderTag, kTag, sizeof kTag - 1);
  wr_u32(h + kHeaderKind, kKind);
  wr_u32(h + kHeaderVersion, kVersion);
  // A text of the full 16 characters is stored without a terminating NUL.
  if (created != nullptr) std::memcpy(h + kHeaderCreated, created, strnlen(created, kLocParamsTimeTextSize));
  if (written != nullptr) std::memcpy(h + kHeaderWritten, written, strnlen(written, kLocParamsTimeTextSize));
  wr_u32(h + kHeaderFormat, kFormat);
  wr_u32(h + kHeaderDataOffset, static_cast<uint32_t>(kLocParamsHeaderSize));
  wr_u32(h + kHeaderDataSize, static_cast<uint32_t>(kLocParamsOutputSize + kLocParamsLocateSize));
  data_digest(p.output, p.locate, h + kHeaderDataDigest);
  // Comes after the header fields are set, the data digest included. A header byte past the digest
  // that changed after this call would make the file fail its own check.
  tmq_util_Md5(h + 16, static_cast<int32_t>(kLocParamsHeaderSize - 16), h + kHeaderDigest);
  std::memcpy(h + kLocParamsHeaderSize, p.output, kLocParamsOutputSize);
  std::memcpy(h + kLocParamsHeaderSize + kLocParamsOutputSize, p.locate, kLocParamsLocateSize);
  return file;
}

int tmq_hc_loc_DecodeParams(ByteSpan file, TmqLocParams* params, char* created) {
  ByteSpan h = file.sub(0, kLocParamsHeaderSize);
  // The size is tested first so that no field is read from an empty span. Comparing sizeof kTag
  // bytes takes in the terminating NUL: 11 bytes for the 10-character tag.
  if (h.size == 0 || h.u32(kHeaderMagic) != kMagic || h.u32(kHeaderKind) != kKind ||
      h.u32(kHeaderVersion) != kVersion || h.u32(kHeaderLength) != kLocParamsHeaderSize - 16 ||
      std::memcmp(h.data + kHeaderTag, kTag, sizeof kTag) != 0 ||
      tmq_util_Md5Check(h.data + 16, static_cast<int32_t>(kLocParamsHeaderSize - 16), h.data + kHeaderDigest) == 0) {
    return kLocParamsBadHeader;
  }
  // The rest of the 28-byte tag field, its bytes 11 to 27, must be zero as the encoder leaves it.
  for (size_t i = sizeof kTag; i < kHeaderTagSize; ++i) {
    if (h.data[kHeaderTag + i] != 0) return kLocParamsBadHeader;
  }
  ByteReader in(file);
  in.seek(h.u32(kHeaderDataOffset));
  ByteSpan output = in.span(kLocParamsOutputSize);
  ByteSpan locate = in.span(kLocParamsLocateSize);
  // One test after both reads covers the seek and the two spans. It must stand before the digest,
  // which reads through their pointers.
  if (!in.ok()) return kLocParamsBadData;
  uint8_t digest[16];
  data_digest(output.data, locate.data, digest);
  if (std::memcmp(digest, h.data + kHeaderDataDigest, sizeof digest) != 0) return kLocParamsBadData;
  // Both digests have matched by now, so on failure the caller's buffers are untouched. Either
  // pointer may be null; saving passes no params because it wants just the creation text.
  if (params != nullptr) {
    std::memcpy(params->output, output.data, kLocParamsOutputSize);
    std::memcpy(params->locate, locate.data, kLocParamsLocateSize);
  }
  if (created != nullptr) std::memcpy(created, h.data + kHeaderCreated, kLocParamsTimeTextSize);
  return kLocParamsOk;
}

int tmq_hc_loc_SaveParamsFile(const std::string& path, const TmqLocParams& params) {
  char now[kLocParamsTimeTextSize] = {};
  tmq_util_GetTimeStamp(now);
  // The creation time of a valid file stays; a new or damaged file starts now.
  char created[kLocParamsTimeTextSize];
  std::memcpy(created, now, sizeof created);
  std::vector<uint8_t> old;
  bool missing = false;
  if (read_file(path, &old, &missing)) {
    char kept[kLocParamsTimeTextSize];
    // kept is filled only when decoding succeeds, so the result has to be tested before its first
    // character.
    if (tmq_hc_loc_DecodeParams(ByteSpan(old.data(), old.size()), nullptr, kept) == kLocParamsOk && kept[0] != 0) {
      std::memcpy(created, kept, sizeof created);
    }
  }
  const std::vector<uint8_t> bytes = tmq_hc_loc_EncodeParams(params, created, now);
  // A synced temporary file renamed over the old one (the platform's safe replacement).
  const plat::SafeWrite w = plat::replace_file_safely(path.c_str(), bytes.data(), bytes.size());
  return w == plat::SafeWrite::kDone        ? kLocParamsOk
         : w == plat::SafeWrite::kNotOpened ? kLocParamsOpenFailed
                                            : kLocParamsWriteFailed;
}

int tmq_hc_loc_LoadParamsFile(const std::string& path, TmqLocParams* params) {
  plat::remove_stale_temporaries_of(path.c_str());  // a save killed before its commit
  std::vector<uint8_t> bytes;
  bool missing = false;
  // A file that exists but can't be read gives kLocParamsOpenFailed and stays in place; only one
  // that was read and failed its checks is set aside below.
  if (!read_file(path, &bytes, &missing)) return missing ? kLocParamsNoFile : kLocParamsOpenFailed;
  TmqLocParams read;
  const int r = tmq_hc_loc_DecodeParams(ByteSpan(bytes.data(), bytes.size()), &read, nullptr);
  if (r != kLocParamsOk) {
    // Kept aside for inspection; the next save starts a fresh file.
    plat::set_aside_corrupt_file(path.c_str());
    return r;
  }
  if (params != nullptr) *params = read;
  return kLocParamsOk;
}
