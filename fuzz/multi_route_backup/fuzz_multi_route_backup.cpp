// The multi-route backup "BKMultiRoutes.qvd": a backup over a file found on
// the card keeps the entries of the other slots from a header that checks
// (the header's digest is set by the target so that the fuzzer reaches the
// entries), and must leave a file whose header checks and whose new slot
// holds the route with its digest, whatever the old file held.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "rp/record/route_record.h"
#include "ud_fuzz.h"
#include "userdata/route/multi_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace b = multi_route_backup;
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  if (size >= kMultiRouteBackupHeaderLength)
    tmq_ud_BuildHeader(bytes.data(), "Quelvard@Rp BKMR", kMultiRouteBackupHeaderLength, 1, 0);
  const std::string dir = udfuzz::UserFolder("multiroutebackup");
  if (!fuzz::WriteFile(dir + "/" + kMultiRouteBackupFileName, bytes.data(), bytes.size())) return 0;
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
  // Slot 1 under the cursor, free; the request new.
  std::fill(std::begin(state->backupIds), std::end(state->backupIds), 0);
  state->backupCursor = 1;
  state->setDigest[0] = static_cast<uint8_t>(size);
  if (tmq_ud_mr_SaveBackup(state) != 0) std::abort();
  std::ifstream in(dir + "/" + kMultiRouteBackupFileName, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = kMultiRouteBackupHeaderLength + kMultiRouteArea;
  if (f.size() < at + kMultiRouteArea ||
      tmq_ud_CheckHeader(f.data(), "Quelvard@Rp BKMR", kMultiRouteBackupHeaderLength, 1, 0) != 1 ||
      tmq_util_Md5Check(f.data() + at, static_cast<int32_t>(kMultiRouteArea),
                        f.data() + b::kEntries + b::kEntrySize + b::kEntryDigest) != 1)
    std::abort();
  return 0;
}
