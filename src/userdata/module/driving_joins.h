// The user-data stores on the drive: what the history tracks, the user
// cameras and the address-book reminders use of the map, positioning, route
// planning and voice, and the per-fix steps that run them (the location
// update's track and reminder hooks, route following's camera check and its
// re-arming on a new route). Engine creation joins them after the stores are
// loaded and parts them at shutdown.
#pragma once

#include <cstdint>

#include "voice/camera.h"
#include "voice/voice_types.h"

struct TmqContext;
struct TmqModuleHooks;

// Wraps the stores' load and release hooks so that the joins follow them.
// Called by the core after the user-data module filled its hooks.
void tmq_ud_FillDrivingHooks(TmqModuleHooks* hooks);

void tmq_ud_JoinDriving(TmqContext* context);
void tmq_ud_PartDriving();

// Route following's options as the user-data checks read them: the option
// flag word (bit 7 camera notices, bit 6 every camera kind, bit 21 user
// cameras, bit 22 address-book reminders) and the reminder distance in metres.
struct TmqUdDrivingOptions {
  uint32_t flags;
  uint16_t reminderMetres;
};
TmqUdDrivingOptions tmq_ud_DrivingOptions();

// Route following's user-camera check: 0 with the camera ahead as a camera
// notice and `countInOut` (capacity in) phrase codes to speak, else -1.
int tmq_ud_CheckUserCameras(TmqCameraNotice* notice, TmqPhraseCode* codes, int32_t* countInOut);
