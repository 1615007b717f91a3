// The machine-scheme record.
#include "scheme/sysinfo_record.h"

#include <cstring>

#include "util/byte_io.h"

namespace {

const char* const kSchemeNames[TMQ_SCHEME_COUNT] = {"D001G002", "D002G003", "D003G004", "D004G005"};

}  // namespace

const char* tmq_scheme_NameForChoice(int choice) {
  return choice >= 1 && choice < TMQ_SCHEME_COUNT ? kSchemeNames[choice] : kSchemeNames[0];
}

int tmq_scheme_ParseSysInfo(const uint8_t* data, size_t size, TmqSysInfoRecord* out) {
  if (size != TMQ_SYSINFO_RECORD_SIZE) return 0;
  ByteReader r(data, size);
  r.seek(TMQ_SYSINFO_KIND_OFFSET);
  const uint16_t kind = r.u16();
  char name[TMQ_SYSINFO_SCHEME_SIZE];
  r.seek(TMQ_SYSINFO_SCHEME_OFFSET);
  if (!r.bytes(name, sizeof name) || kind > TMQ_SYSINFO_KIND_MAX) return 0;
  // A name that fills its field without a terminating zero is refused: its end
  // is unknown.
  if (std::memchr(name, 0, sizeof name) == nullptr) return 0;
  if (std::strstr(name, "D00") == nullptr || std::strstr(name, "G00") == nullptr) return 0;
  if (out != nullptr) {
    out->kind = kind;
    std::memcpy(out->scheme, name, sizeof name);
  }
  return 1;
}

std::array<uint8_t, TMQ_SYSINFO_RECORD_SIZE> tmq_scheme_EncodeSysInfo(uint16_t kind, const char* scheme) {
  std::array<uint8_t, TMQ_SYSINFO_RECORD_SIZE> bytes{};
  ByteWriter w(bytes.data(), bytes.size());
  w.u16(kind);
  const size_t n = scheme != nullptr ? strnlen(scheme, TMQ_SYSINFO_SCHEME_SIZE - 1) : 0;
  w.bytes(scheme, n);
  w.zeros(TMQ_SYSINFO_SCHEME_SIZE - n);
  return bytes;
}
