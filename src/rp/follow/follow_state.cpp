// Route following's record, its getters and the notice copies read through
// the interface table.
#include "rp/follow/follow_state.h"

#include <cstring>

#include "core/context.h"
#include "core/port_api.h"

namespace {

TmqHcFollowState* g_follow = nullptr;

bool notice_index_ok(const TmqHcFollowState* s, int32_t i) {
  return s != nullptr && (i == 2 || (i >= 0 && i < tmq_hc_rp_NoticeCountOf(*s)));
}

}  // namespace

void tmq_hc_rp_SetFollowState(TmqHcFollowState* state) {
  if (state != nullptr) {
    const TmqLock lock = state->routeLock;
    std::memset(static_cast<void*>(state), 0, sizeof *state);
    state->routeLock = lock;
  }
  g_follow = state;
}

TmqHcFollowState* tmq_hc_rp_GetRouteState() { return g_follow; }
TmqGuideState* tmq_hc_rp_GetGuideState() { return g_follow != nullptr ? &g_follow->guide : nullptr; }

int32_t tmq_hc_rp_GetRouteMode() {
  return g_follow != nullptr ? static_cast<int32_t>(tmq_hc_rp_ViewMode(g_follow->guide)) : 0;
}

int32_t tmq_hc_rp_IsBasicView() {
  const int32_t m = tmq_hc_rp_GetRouteMode();
  return m == 1 || m == 2 ? 1 : 0;
}

int32_t tmq_hc_rp_GetViewSwitch0() {
  return g_follow != nullptr && (g_follow->moduleFlags & follow_flag::kBasicViews) != 0 ? 1 : 0;
}

TmqFollowPicture* tmq_hc_rp_GetPictureRecord() { return g_follow != nullptr ? &g_follow->picture : nullptr; }
TmqAheadPoints* tmq_hc_rp_GetAheadPoints() { return g_follow != nullptr ? &g_follow->aheadPoints : nullptr; }

void tmq_hc_rp_LockRoute(TmqCore* core) {
  if (core == nullptr || g_follow == nullptr || g_follow->routeLock == nullptr) return;
  if (core->portApi.enterLock != nullptr) core->portApi.enterLock(g_follow->routeLock);
}

void tmq_hc_rp_UnlockRoute(TmqCore* core) {
  if (core == nullptr || g_follow == nullptr || g_follow->routeLock == nullptr) return;
  if (core->portApi.leaveLock != nullptr) core->portApi.leaveLock(g_follow->routeLock);
}

int32_t tmq_hc_rp_GetNoticeCount() { return g_follow != nullptr ? tmq_hc_rp_NoticeCountOf(*g_follow) : 0; }

int32_t tmq_hc_rp_GetNoticeSummary(int32_t i, TmqNoticeSummary* dst) {
  if (!notice_index_ok(g_follow, i)) return -1;
  if (dst != nullptr) *dst = g_follow->noticeSummary[i];
  return 0;
}

int32_t tmq_hc_rp_GetNoticeRecord(int32_t i, uint8_t* dst) {
  if (!notice_index_ok(g_follow, i)) return -1;
  if (dst != nullptr) std::memcpy(dst, g_follow->noticeRecord[i], kNoticeRecordBytes);
  return 0;
}
