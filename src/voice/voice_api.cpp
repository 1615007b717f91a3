// The voice-prompt module's interface table (registry id 14) and what engine
// creation and destruction call of it.
#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "guide/guide_module.h"
#include "loc/module.h"
#include "voice/camera/camera_notices.h"
#include "voice/camera/zone_notices.h"
#include "voice/guide_prompts.h"
#include "voice/objects_ahead.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

// The direct forms of the speaking slots take the route-record lock and answer
// 31 while the queue is held.
template <auto Fn>
struct Gated;
template <typename R, typename... A, R (*Fn)(A...)>
struct Gated<Fn> {
  static R call(A... args) {
    const TmqVoiceNeighbours* n = tmq_voice_Neighbours();
    if (n->lockRoute != nullptr) n->lockRoute();
    const TmqVoiceQueue* q = tmq_hc_voice_GetState();
    if (q != nullptr && q->hold != 0) {
      if (n->unlockRoute != nullptr) n->unlockRoute();
      if constexpr (std::is_void_v<R>)
        return;
      else
        return static_cast<R>(TMQ_VOICE_HELD);
    }
    if constexpr (std::is_void_v<R>) {
      Fn(args...);
      if (n->unlockRoute != nullptr) n->unlockRoute();
    } else {
      R r = Fn(args...);
      if (n->unlockRoute != nullptr) n->unlockRoute();
      return r;
    }
  }
};

// Slot 36: only the repeat list (type 2) is gated.
int speak_by_type(TmqPhraseItem* items, int16_t* count, int type) {
  if (type == 2) return Gated<tmq_hc_voice_SpeakByType>::call(items, count, type);
  return tmq_hc_voice_SpeakByType(items, count, type);
}

using tmq_api::put;

template <auto Fn>
void locked(TmqHcVoiceApi* t, int slot) {
  t->slot[slot] = tmq_AsProc(&TmqLocked<Fn>::call);
}

// The per-fix location update holds the queue around its step and queues its
// prompts as single phrases. Only the voice entries of its hook table are
// written: whatever else is installed there stays.
void update_hold(void*) { tmq_hc_voice_Hold(); }
void update_release(void*) { tmq_hc_voice_Release(); }
int update_can_play(void*, int32_t kind, int32_t sameKind) { return tmq_hc_voice_CanPlay(kind, sameKind); }
void update_enqueue(void*, int32_t kind, int32_t phrase) {
  const TmqPhraseCode code{TMQ_PHRASE_ANY, TMQ_ITEM_PHRASE_ID, 0, phrase};
  tmq_hc_voice_Enqueue(&code, 1, kind);
}

void install_update_hooks(bool on) {
  TmqLocUpdateHooks h = tmq_hc_loc_GetUpdateHooks();
  h.hold_voice = on ? update_hold : nullptr;
  h.release_voice = on ? update_release : nullptr;
  h.voice_can_play = on ? update_can_play : nullptr;
  h.voice_enqueue = on ? update_enqueue : nullptr;
  tmq_hc_loc_SetUpdateHooks(&h);
}

int set_params(TmqContext*, const TmqCreateParams* params) {
  // The camera table under the data root; without one there are no camera notices.
  const TmqEngine* engine = tmq_hc_GetEngine();
  tmq_voice_InitCameraNotices(engine != nullptr ? engine->dataRoot : nullptr, tmq_hc_Alloc, tmq_hc_Free,
                              params != nullptr ? params->createFlags : 0);
  // A missing voice package leaves the built-in texts: creation goes on.
  tmq_hc_voice_Init(tmq_hc_voice_GetState(), params);
  install_update_hooks(true);
  // Guidance started before voice: its objects' prompts are scheduled here
  // from now on. Without guidance there is nothing to join.
  tmq_voice_AttachGuide(tmq_gd_ModuleEngine());
  return 0;
}
void release(TmqContext*) {
  tmq_voice_DetachGuide();
  install_update_hooks(false);
  tmq_hc_voice_Shutdown(tmq_hc_voice_GetState());
  tmq_voice_ShutdownCameraNotices(tmq_hc_Free);
}
// System information record 2: the camera data's version word.
int camera_info(void* output) { return tmq_voice_GetCameraDataVersion(static_cast<uint32_t*>(output)); }

// Route planning queues one phrase or one text of its own as a prompt.
int enqueue_one(uint16_t mode, uint8_t itemKind, intptr_t value, int kind) {
  const TmqPhraseCode code{mode, itemKind, 0, value};
  return tmq_hc_voice_Enqueue(&code, 1, kind);
}

// Further core options 0 to 2: the speed allowance of the zone notices (in
// steps of 10 km/h), the settings of the objects ahead and the camera
// options. Option 0 answers "not ready" without the zone notices' source.
int set_zone_allowance(intptr_t value) {
  TmqZoneSourceState* zone = tmq_voice_GetZoneSource();
  if (zone == nullptr) return TMQ_ERR_NOT_READY;
  tmq_voice_SetZoneLimitAllowance(zone, static_cast<int32_t>(value));
  return 0;
}
int set_notice_option(int type, intptr_t value) {
  if (type == 1)
    return tmq_voice_SetAheadSettings(tmq_voice_GetAheadSearchArea(), reinterpret_cast<const TmqAheadSettings*>(value));
  if (type == 2) return tmq_voice_SetCameraOptions(nullptr, reinterpret_cast<const TmqCameraOptions*>(value));
  return -1;
}

}  // namespace

void tmq_voice_FillCoreHooks(TmqModuleHooks* h) {
  h->voiceSetParams = set_params;
  h->voiceRelease = release;
  h->systemInfoCamera = camera_info;
  h->voiceCanPlay = tmq_hc_voice_CanPlay;
  h->voiceEnqueueOne = enqueue_one;
  h->voicePhraseText = tmq_hc_voice_GetPhraseText;
  h->mapSetRecordValue = set_zone_allowance;
  h->moduleOption2 = set_notice_option;
}

void tmq_hc_voice_InstallApi(TmqHcVoiceApi* t, int flag) {
  if (t == nullptr) return;
  if (flag == 1) {
    put(t, 0, tmq_hc_voice_GetSettings);
    put(t, 1, tmq_hc_voice_SetSettings);
    put(t, 2, &Gated<tmq_hc_voice_PlayPhrases>::call);
    put(t, 3, &Gated<tmq_hc_voice_Play>::call);
    put(t, 4, &Gated<tmq_hc_voice_RepeatGuidance>::call);
    put(t, 5, &Gated<tmq_hc_voice_SpeakKind14>::call);
    put(t, 6, tmq_hc_voice_IsPlaying);
    put(t, 7, tmq_hc_voice_GetPhraseText);
    put(t, 8, tmq_hc_voice_GetPhraseData);
    put(t, 9, tmq_voice_SynthToBuffer);
    put(t, 10, tmq_hc_voice_SetVoiceType);
    put(t, 11, tmq_hc_voice_GetVoiceType);
    put(t, 12, tmq_hc_voice_SetVolume);
    put(t, 13, tmq_hc_voice_GetVolume);
    // Slots 14 to 25 are the host's callbacks: the installer leaves them.
    put(t, 26, tmq_hc_voice_SetHostCallbacks);
    put(t, 27, tmq_hc_voice_GetHostCallbacks);
    put(t, 28, tmq_hc_voice_SetMute);
    put(t, 29, tmq_hc_voice_IsMuted);
    put(t, 30, tmq_voice_SetTtsOption);
    put(t, 31, tmq_voice_GetTtsOption);
    put(t, 32, tmq_voice_SetTtsParam);
    put(t, 33, tmq_voice_GetTtsParam);
    put(t, 34, &Gated<tmq_hc_voice_ClearRouteText>::call);
    put(t, 35, &Gated<tmq_hc_voice_SilenceRoutePrompt>::call);
    put(t, 36, speak_by_type);
    return;
  }
  locked<tmq_hc_voice_PlayPhrases>(t, 2);
  locked<tmq_hc_voice_Play>(t, 3);
  locked<tmq_hc_voice_RepeatGuidance>(t, 4);
  locked<tmq_hc_voice_SpeakKind14>(t, 5);
  locked<tmq_hc_voice_IsPlaying>(t, 6);
  locked<tmq_hc_voice_GetPhraseText>(t, 7);
  locked<tmq_hc_voice_GetPhraseData>(t, 8);
  locked<tmq_voice_SynthToBuffer>(t, 9);
  locked<tmq_hc_voice_SetVoiceType>(t, 10);
  locked<tmq_hc_voice_GetVoiceType>(t, 11);
  locked<tmq_hc_voice_SetVolume>(t, 12);
  locked<tmq_hc_voice_GetVolume>(t, 13);
  locked<tmq_hc_voice_SetMute>(t, 28);
  locked<tmq_voice_SetTtsOption>(t, 30);
  locked<tmq_voice_GetTtsOption>(t, 31);
  locked<tmq_voice_SetTtsParam>(t, 32);
  locked<tmq_voice_GetTtsParam>(t, 33);
}
