// The location module's interface table (registry id 3). Flag 1 installs the
// direct operations, the serialised ones inside the location lock; flag 0 (engines
// with a core worker) puts the core lock in place of the location lock on the chosen
// slots and empties the per-fix update, which then runs as the worker's task.
#include <type_traits>

#include "core/api_tables.h"
#include "core/core_block.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_module.h"
#include "loc/nmea/nmea_sentences.h"

namespace {

// The positioning work area of the module, or null.
TmqLocState* pos() {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr ? L->positioning : nullptr;
}

// An operation inside the location lock.
template <auto Fn>
struct InLocLock;
template <typename R, typename... A, R (*Fn)(A...)>
struct InLocLock<Fn> {
  static R call(A... args) {
    TmqHcLocState* L = tmq_hc_loc_GetState();
    tmq_hc_loc_Lock(L);
    if constexpr (std::is_void_v<R>) {
      Fn(args...);
      tmq_hc_loc_Unlock(L);
    } else {
      R r = Fn(args...);
      tmq_hc_loc_Unlock(L);
      return r;
    }
  }
};

// Direct operations of the slots that reach the module state or the positioning core.
int get_raw_input(int16_t* sats, int16_t* valid, plat::SystemTime* time, TmqSatBlock* block, TmqGpsFix* fix,
                  TmqSensorSample* sensor) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr ? tmq_hc_loc_GetRawInput(&L->input, sats, valid, time, block, fix, sensor) : kLocResultNoState;
}
int push_input(const TmqLocInput* input, const TmqSatBlock* block) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr ? tmq_hc_loc_PushInput(&L->input, input, block) : kLocErrNoInput;
}
int set_input_mode(int32_t mode) { return tmq_hc_loc_SetInputMode(tmq_hc_loc_GetState(), mode); }
int set_match_mode(int32_t c, int32_t g) { return tmq_hc_loc_SetMatchMode(tmq_hc_loc_GetState(), c, g); }
int set_band_base(int16_t a) { return pos() ? (tmq_loc_SetBandBase(pos(), a), 0) : kLocResultNoState; }
int reset_sensors(int a, int b) { return pos() ? (tmq_loc_ResetSensors(pos(), a, b), 0) : kLocResultNoState; }
// The positioning core keeps no separate parameter block to copy yet.
int copy_params(const void*) { return -1; }
int is_gps_dr_mode() { return pos() ? (pos()->pos_mode == 1 ? 1 : 0) : 0; }
int set_counter_limit(int16_t v) { return pos() ? (tmq_loc_SetCounterLimit(pos(), v), 0) : kLocResultNoState; }
int set_offset_pair(int16_t a, int16_t b) {
  return pos() ? (tmq_loc_SetOffsetPair(pos(), a, b), 0) : kLocResultNoState;
}
int get_fix_status(TmqLocFixStatus* out) {
  if (pos() == nullptr || out == nullptr) return kLocResultNoState;
  tmq_loc_GetFixStatus(pos(), out);
  return 0;
}
int set_start_position(const TmqLocInfo* info) {
  if (pos() == nullptr || info == nullptr) return kLocResultNoState;
  return tmq_loc_SetStartPosition(pos(), info);
}
int get_locate_info(TmqLocInfo* info) {
  if (pos() == nullptr || info == nullptr) return kLocResultNoState;
  tmq_loc_GetLocateInfo(pos(), info);
  return 0;
}
int has_pending() { return pos() ? tmq_loc_HasPending(pos()) : 0; }
int set_gps_only_mode(int16_t v) { return pos() ? (tmq_loc_SetGpsOnlyMode(pos(), v), 0) : kLocResultNoState; }
int set_check_limit(int32_t v) { return pos() ? tmq_loc_SetCheckLimit(pos(), v) : kLocResultNoState; }
// Nearby roads need the road network of map matching; none are found yet.
int get_nearby_roads(void*, int, int, int) { return 0; }
int set_option_flag(int16_t v) { return pos() ? (tmq_loc_SetOptionFlag(pos(), v), 0) : kLocResultNoState; }
int reset_run_state(int, const void*) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || L->positioning == nullptr) return kLocResultNoState;
  tmq_loc_Init(L->positioning);
  tmq_loc_SetQueue(L->positioning, &L->input.gpsQueue, 0);
  if (L->input.flags & kLocFlagSensorQueue) tmq_loc_SetQueue(L->positioning, &L->input.sensorQueue, 1);
  return 0;
}
int set_factor_pair(double a, double b) { return pos() ? (tmq_loc_SetFactorPair(pos(), a, b), 0) : kLocResultNoState; }
int set_limit_pair(int16_t a, int16_t b) { return pos() ? (tmq_loc_SetLimitPair(pos(), a, b), 0) : kLocResultNoState; }
int set_scaled_pair(int16_t a, int16_t b) {
  return pos() ? (tmq_loc_SetScaledPair(pos(), a, b), 0) : kLocResultNoState;
}
int get_position(TmqHcPosition* r, int32_t* attribute) { return tmq_hc_loc_GetPosition(r, attribute); }

// Installs slot i with the location-lock or core-lock variant of Fn.
template <auto Fn>
void put_locked(TmqHcLocApi* t, int i, int flag) {
  t->slot[i] = flag == 1 ? tmq_AsProc(&InLocLock<Fn>::call) : tmq_AsProc(&TmqLocked<Fn>::call);
}

}  // namespace

void tmq_hc_loc_InstallApi(TmqHcLocApi* t, int flag) {
  if (t == nullptr) return;
  if (flag == 1) {
    t->slot[0] = tmq_AsProc(tmq_hc_loc_SetNmeaIds);
    t->slot[1] = tmq_AsProc(tmq_hc_loc_ResetNmeaState);
    t->slot[2] = tmq_AsProc(tmq_hc_loc_FeedNmea);
    t->slot[3] = tmq_AsProc(tmq_hc_loc_ParseRmc);
    t->slot[4] = tmq_AsProc(tmq_hc_loc_ParseNmeaSentence);
    t->slot[5] = tmq_AsProc(tmq_hc_loc_ParseGga);
    t->slot[6] = tmq_AsProc(tmq_hc_loc_ParseGsa);
    t->slot[7] = tmq_AsProc(tmq_hc_loc_ParseGsv);
    t->slot[8] = tmq_AsProc(push_input);
    t->slot[11] = tmq_AsProc(tmq_hc_loc_UpdateLocked);
    t->slot[30] = tmq_AsProc(&InLocLock<set_option_flag>::call);
    t->slot[32] = tmq_AsProc(tmq_hc_loc_RecordTrackPoint);
  } else {
    t->slot[11] = nullptr;
  }
  put_locked<get_raw_input>(t, 9, flag);
  put_locked<set_input_mode>(t, 10, flag);
  put_locked<get_position>(t, 12, flag);
  put_locked<tmq_hc_loc_SaveParams>(t, 13, flag);
  put_locked<tmq_hc_loc_GetAuxFlag>(t, 14, flag);
  put_locked<tmq_hc_loc_GetMatchFlag>(t, 15, flag);
  put_locked<set_band_base>(t, 16, flag);
  put_locked<reset_sensors>(t, 17, flag);
  put_locked<copy_params>(t, 18, flag);
  put_locked<is_gps_dr_mode>(t, 19, flag);
  put_locked<set_counter_limit>(t, 20, flag);
  put_locked<set_offset_pair>(t, 21, flag);
  put_locked<get_fix_status>(t, 22, flag);
  put_locked<set_start_position>(t, 23, flag);
  put_locked<get_locate_info>(t, 24, flag);
  put_locked<has_pending>(t, 25, flag);
  put_locked<set_match_mode>(t, 26, flag);
  put_locked<set_gps_only_mode>(t, 27, flag);
  put_locked<set_check_limit>(t, 28, flag);
  put_locked<get_nearby_roads>(t, 29, flag);
  put_locked<reset_run_state>(t, 31, flag);
  put_locked<set_factor_pair>(t, 33, flag);
  put_locked<set_limit_pair>(t, 34, flag);
  put_locked<set_scaled_pair>(t, 35, flag);
}
