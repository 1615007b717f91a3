// The multi-route backup "BKMultiRoutes.qvd": a backup over a file found on
// the card keeps the entries of the other slots from a header that checks
// (the header's digest is set by the target so that the fuzzer reaches the
// entries), and must leave a file whose header checks and whose new slot
// holds the route with its digest, whatever the old file held. Only the
// header of the old file is read; the rest is copied as it stands, so inputs
// stop at 64 KB.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "rp/record/route_record.h"
#include "ud_fuzz.h"
#include "userdata/route/multi_routes.h"

namespace {

// Reads n bytes at offset from path; false when the file holds fewer.
bool ReadAt(const std::string& path, long offset, uint8_t* out, size_t n) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool ok = std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
  std::fclose(f);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace b = multi_route_backup;
  if (size > (64u << 10)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  if (size >= kMultiRouteBackupHeaderLength)
    tmq_ud_BuildHeader(bytes.data(), "Quelvard@Rp BKMR", kMultiRouteBackupHeaderLength, 1, 0);
  const std::string dir = udfuzz::KeptUserFolder("multiroutebackup", {kMultiRouteBackupFileName});
  const std::string path = dir + "/" + kMultiRouteBackupFileName;
  if (!fuzz::WriteFile(path, bytes.data(), bytes.size())) return 0;
  static TmqHcRpState* state = [] {
    auto* s = new TmqHcRpState;
    TmqCreateParams params;
    tmq_hc_InitCreateParams(&params);
    tmq_hc_rp_InitState(s, &params);
    s->schemes.assign(kSchemeCount, TmqMultiRouteItem{});
    TmqMultiRouteItem& r = s->schemes[0];
    r.buffer.assign(kMultiRouteArea, 7);
    r.attributes = kSchemeValid | 1u;
    return s;
  }();
  // The route's digest, the same for every input.
  static const std::vector<uint8_t> digest = [] {
    std::vector<uint8_t> d(16);
    tmq_util_Md5(state->schemes[0].buffer.data(), static_cast<int32_t>(kMultiRouteArea), d.data());
    return d;
  }();
  // Slot 1 under the cursor, free; the request new.
  std::fill(std::begin(state->backupIds), std::end(state->backupIds), 0);
  state->backupCursor = 1;
  state->setDigest[0] = static_cast<uint8_t>(size);
  if (tmq_ud_mr_SaveBackup(state) != 0) std::abort();
  // The header checks, slot 1's entry holds the route's digest and the slot the route.
  static std::vector<uint8_t> header(kMultiRouteBackupHeaderLength), slot(kMultiRouteArea);
  if (!ReadAt(path, 0, header.data(), header.size()) ||
      !ReadAt(path, kMultiRouteBackupHeaderLength + kMultiRouteArea, slot.data(), slot.size()) ||
      tmq_ud_CheckHeader(header.data(), "Quelvard@Rp BKMR", kMultiRouteBackupHeaderLength, 1, 0) != 1 ||
      std::memcmp(header.data() + b::kEntries + b::kEntrySize + b::kEntryDigest, digest.data(), 16) != 0 ||
      slot != state->schemes[0].buffer)
    std::abort();
  return 0;
}
