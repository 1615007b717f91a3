// The machine-scheme record "SYSINFO.qvd": parsed from memory and read from
// its file as the scheme library reads it.
#include <string>

#include "fuzz_util.h"
#include "scheme/scheme_id.h"
#include "scheme/sysinfo_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 12)) return 0;
  TmqSysInfoRecord record;
  tmq_scheme_ParseSysInfo(data, size, &record);
  const std::string dir = fuzz::FreshDir("scheme_record");
  if (!fuzz::WriteFile(dir + "/SYSINFO.qvd", data, size)) return 0;
  char name[TMQ_SYSINFO_SCHEME_SIZE] = {};
  if (Colvex_ReadSysInfo((dir + "/SYSINFO.qvd").c_str(), name) == 1 && name[TMQ_SYSINFO_SCHEME_SIZE - 1] != 0) {
    __builtin_trap();  // an accepted name always ends inside its field
  }
  return 0;
}
