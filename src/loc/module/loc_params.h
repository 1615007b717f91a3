// "LocParams.qvd": the last matched position and the positioning core's location
// record, kept across runs. The file carries the common user-data header (MD5 of the
// header, magic, kind tag "ZCloud Loc", creation and last-write time texts) and one
// data digest over both blocks.
//
// Saving writes a temporary file, syncs it and renames it over the old one, so a
// crash never leaves a half-written file; the creation time of an existing valid
// file is kept. A file that fails its checks is never used: loading moves it aside
// as "<name>.bad" and leaves the caller's defaults in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/byte_io.h"

inline constexpr char kLocParamsFileName[] = "LocParams.qvd";
inline constexpr size_t kLocParamsHeaderSize = 128;
inline constexpr size_t kLocParamsOutputSize = 84;     // block 1: the matched output copy
inline constexpr size_t kLocParamsLocateSize = 248;    // block 2: the location record
inline constexpr size_t kLocParamsFileSize = kLocParamsHeaderSize + kLocParamsOutputSize + kLocParamsLocateSize;
inline constexpr size_t kLocParamsTimeTextSize = 16;

// Results.
inline constexpr int kLocParamsOk = 0;
inline constexpr int kLocParamsNoFile = 1;
inline constexpr int kLocParamsBadHeader = 2;
inline constexpr int kLocParamsBadData = 3;
inline constexpr int kLocParamsOpenFailed = 201;
inline constexpr int kLocParamsWriteFailed = 34;

struct TmqLocParams {
  uint8_t output[kLocParamsOutputSize];
  uint8_t locate[kLocParamsLocateSize];
};

// The file's bytes; the time texts (at most 16 bytes each, NUL-padded) as given.
std::vector<uint8_t> tmq_hc_loc_EncodeParams(const TmqLocParams& params, const char* created, const char* written);
// Checks and reads a file's bytes: kLocParamsOk, kLocParamsBadHeader or
// kLocParamsBadData. created (16 bytes, may be null) receives the creation text.
int tmq_hc_loc_DecodeParams(ByteSpan file, TmqLocParams* params, char* created);

// Writes the file at a host path: kLocParamsOk, 201 or 34.
int tmq_hc_loc_SaveParamsFile(const std::string& path, const TmqLocParams& params);
// Reads the file at a host path: kLocParamsOk (params filled), kLocParamsNoFile, or
// kLocParamsBadHeader / kLocParamsBadData (params untouched, file moved aside).
int tmq_hc_loc_LoadParamsFile(const std::string& path, TmqLocParams* params);
