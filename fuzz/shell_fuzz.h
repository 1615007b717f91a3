// Set-up shared by the start-up shell's targets: a core over the C heap, a
// configuration record whose folders point at the scratch folder, and the HMI
// data blocks, made once per process.
#pragma once

#include <cstring>
#include <string>

#include "core/engine_creation.h"
#include "core/shell/shell.h"
#include "fuzz_util.h"
#include "shelldata.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace fuzz {

inline void* ShellAlloc(size_t n) { return std::malloc(n ? n : 1); }
inline void ShellFree(void* p) { std::free(p); }

// The program folder of the shell targets (with "NaviResFile" below it).
inline const std::string& ShellDir() {
  static const std::string dir = [] {
    std::string d = FreshDir("shell");
    std::filesystem::create_directories(d + "/NaviResFile");
    TmqHostServices hs{};
    hs.alloc = ShellAlloc;
    hs.free = ShellFree;
    tmq_hc_InitCore(tmq_hc_GetContext(), 0, &hs);
    std::vector<uint8_t> record;
    std::string error;
    shelldata::parse_config("screen_width 800\nscreen_height 480\npicture_extra_kb 64\nprogress_x 10\n"
                            "progress_y 400\ndata_root \"" + d + "\"\n",
                            &record, &error);
    WriteFile(d + "/NaviResFile/NaviConfig.dll", shelldata::write_config_container(record));
    tmq_hmi_LoadConfig(d.c_str(), "", 0);
    TmqCreateParams params{};
    tmq_hc_InitCreateParams(&params);
    tmq_hmi_CreateDataBlocks(tmq_hc_GetContext(), &params);
    return d;
  }();
  return dir;
}

// Sets the MD5 digest at `digest` over [start, start + length) when both lie
// inside the input.
inline void SetDigest(std::vector<uint8_t>& f, int64_t digest, int64_t start, int64_t length) {
  const int64_t n = static_cast<int64_t>(f.size());
  if (digest < 0 || start < 0 || length < 0 || digest + 16 > n || start + length > n) return;
  tmq_util_Md5(f.data() + start, static_cast<int32_t>(length), f.data() + digest);
}

}  // namespace fuzz
