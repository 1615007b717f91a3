// Serialisers of the route-scheme records.
#include "userdata/route/scheme_records.h"

#include <zlib.h>

#include <cstring>

#include "util/byte_io.h"

using namespace scheme_field;

namespace {

void put_text(uint8_t* out, const char16_t* text, int chars) {
  for (int i = 0; i < chars; ++i) wr_u16(out + 2 * i, static_cast<uint16_t>(text[i]));
}
void get_text(const uint8_t* in, char16_t* text, int chars) {
  for (int i = 0; i < chars; ++i) text[i] = static_cast<char16_t>(rd_u16(in + 2 * i));
  text[chars - 1] = 0;  // names end inside their fields
}
uint32_t crc_of(const uint8_t* data, size_t n) { return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(n))); }

void put_point_fields(const TmqSchemePoint& p, uint8_t* out) {
  wr_i32(out + kPointX, p.x);
  wr_i32(out + kPointY, p.y);
  put_text(out + kPointName, p.name, kSchemePointNameChars);
  wr_i32(out + kPointDistrict, p.district);
}

}  // namespace

void tmq_ud_rs_EncodePoint(TmqSchemePoint* p, uint8_t out[kSchemePointSize]) {
  put_point_fields(*p, out);
  p->crc = crc_of(out, kPointCrcCovered);
  wr_u32(out + kPointCrc, p->crc);
}

bool tmq_ud_rs_DecodePoint(const uint8_t in[kSchemePointSize], TmqSchemePoint* p) {
  p->x = rd_i32(in + kPointX);
  p->y = rd_i32(in + kPointY);
  get_text(in + kPointName, p->name, kSchemePointNameChars);
  p->district = rd_i32(in + kPointDistrict);
  p->crc = rd_u32(in + kPointCrc);
  return crc_of(in, kPointCrcCovered) == p->crc;
}

void tmq_ud_rs_EncodeRecord(TmqSchemeRecord* r, uint8_t out[kSchemeRecordSize]) {
  std::memset(out, 0, kSchemeRecordSize);
  wr_u32(out + kFlags, r->flags);
  put_text(out + kName, r->name, kSchemeNameChars);
  // The embedded points carry their own CRCs, as in the file.
  tmq_ud_rs_EncodePoint(&r->start, out + kStart);
  tmq_ud_rs_EncodePoint(&r->destination, out + kDestination);
  wr_u32(out + kValue1, r->value1);
  wr_u32(out + kValue2, r->value2);
  wr_u16(out + kCount1, r->count1);
  wr_u16(out + kCount2, r->count2);
  wr_i32(out + kFirstPoint, r->firstPoint);
  r->crc = crc_of(out, kCrcCovered);
  wr_u32(out + kCrc, r->crc);
  wr_u32(out + kCloudId, r->cloudId);
  std::memcpy(out + kStamp, r->stamp, sizeof r->stamp);
}

bool tmq_ud_rs_DecodeRecord(const uint8_t in[kSchemeRecordSize], TmqSchemeRecord* r) {
  r->flags = rd_u32(in + kFlags);
  get_text(in + kName, r->name, kSchemeNameChars);
  tmq_ud_rs_DecodePoint(in + kStart, &r->start);
  tmq_ud_rs_DecodePoint(in + kDestination, &r->destination);
  r->value1 = rd_u32(in + kValue1);
  r->value2 = rd_u32(in + kValue2);
  r->count1 = rd_u16(in + kCount1);
  r->count2 = rd_u16(in + kCount2);
  r->firstPoint = rd_i32(in + kFirstPoint);
  r->crc = rd_u32(in + kCrc);
  r->cloudId = rd_u32(in + kCloudId);
  std::memcpy(r->stamp, in + kStamp, sizeof r->stamp);
  r->stamp[sizeof r->stamp - 1] = 0;
  return crc_of(in, kCrcCovered) == r->crc;
}

uint32_t tmq_ud_rs_ConvertOldKind(uint32_t kind) {
  switch (kind) {
    case 2:
      return 8;
    case 4:
      return 16;
    case 8:
      return 2;
    case 16:
      return 32;
    default:
      return kind;
  }
}
