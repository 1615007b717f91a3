// Boot-logo files ".KVL": the maker tag "DRAVOUNE", the region tag "LOGOKVX",
// a pixel-format tag and the image header whose length word L says how much of
// the file is the logo; the file ends with the maker tag again.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t LOGO_MAKER_TAG_OFFSET = 0;
inline constexpr size_t LOGO_TAG_SIZE = 8;
inline constexpr size_t LOGO_REGION_TAG_OFFSET = 8;
inline constexpr size_t LOGO_REGION_TAG_SIZE = 7;
inline constexpr size_t LOGO_FORMAT_TAG_OFFSET = 16;
inline constexpr size_t LOGO_FORMAT_TAG_SIZE = 4;
inline constexpr size_t LOGO_RGB565_HEADER_OFFSET = 16;
inline constexpr size_t LOGO_RGB565_HEADER_SIZE = 20;
inline constexpr size_t LOGO_RGB565_LENGTH_WORD = 3;  // 32-bit word of the header holding L
inline constexpr size_t LOGO_RGB888_HEADER_OFFSET = 20;
inline constexpr size_t LOGO_RGB888_HEADER_SIZE = 24;
inline constexpr size_t LOGO_RGB888_LENGTH_WORD = 4;
inline constexpr char LOGO_MAKER_TAG[] = "DRAVOUNE";
inline constexpr char LOGO_REGION_TAG[] = "LOGOKVX";

enum TmqLogoFormat : uint8_t { TMQ_LOGO_RGB565 = 1, TMQ_LOGO_RGB888 = 2 };

struct TmqLogoFileHeader {
  TmqLogoFormat format;
  uint8_t imageHeader[LOGO_RGB888_HEADER_SIZE];  // 20 or 24 bytes, as in the file
  uint32_t dataLength;                           // L
  uint64_t writeLength;                          // L + 16 (RGB565) or L + 20 (RGB888)
};

// 1 when the tags hold and the image header lies in the file; the header is
// filled then. 0 otherwise, after the log line of the failed tag.
int NDF_CheckLogoHeader(const uint8_t* data, size_t size, TmqLogoFileHeader* out);
