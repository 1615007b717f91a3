// What the per-fix location update asks of route following, the voice prompts and
// the user-data stores. Those modules install their answers here; a hook left null
// means the module is absent and its step is skipped (no route held, no prompt
// played, no history track current), so the update runs positioning alone.
#pragma once

#include <cstdint>

#include "loc/engine/loc_output.h"

struct TmqLocUpdateHooks {
  void* ctx = nullptr;

  // Route following: the route-record lock around the whole update, the route
  // store's valid flag (hidden from positioning while a history track is current),
  // the guidance lock around that flag, the first traffic update, the per-fix
  // route-following driver and the re-plan test on the matched output.
  void (*lock_route)(void* ctx) = nullptr;
  void (*unlock_route)(void* ctx) = nullptr;
  uint16_t (*route_valid)(void* ctx) = nullptr;
  void (*set_route_valid)(void* ctx, uint16_t valid) = nullptr;
  void (*lock_guidance)(void* ctx) = nullptr;
  void (*unlock_guidance)(void* ctx) = nullptr;
  void (*traffic_update)(void* ctx) = nullptr;
  int (*follow_route)(void* ctx, int32_t arg0, int32_t arg1) = nullptr;
  // 1 when the output asks for a re-route that is due now, else 0.
  int (*replan_due)(void* ctx, const TmqLocOutput* output) = nullptr;

  // Voice prompts: the queue is held while the update may queue prompts.
  void (*hold_voice)(void* ctx) = nullptr;
  void (*release_voice)(void* ctx) = nullptr;
  int (*voice_can_play)(void* ctx, int32_t kind, int32_t arg) = nullptr;
  void (*voice_enqueue)(void* ctx, int32_t kind, int32_t phrase) = nullptr;

  // User-data stores: the current history track (-1 none), its recording and its
  // off-track check (run under the cloud-sync lock), and the address-book reminders.
  int32_t (*current_track)(void* ctx) = nullptr;
  void (*record_track)(void* ctx, const TmqLocOutput* output) = nullptr;
  void (*check_off_track)(void* ctx, const TmqLocOutput* output) = nullptr;
  void (*check_reminders)(void* ctx) = nullptr;

  // The core's online data service (slot 26): moves the online side onto a road of
  // the nearby-road choice.
  void (*online_switch_road)(void* ctx, uint32_t road, uint32_t second) = nullptr;
};

// Installs the hooks the update calls (null: none). The table is copied.
void tmq_hc_loc_SetUpdateHooks(const TmqLocUpdateHooks* hooks);
const TmqLocUpdateHooks& tmq_hc_loc_GetUpdateHooks();
