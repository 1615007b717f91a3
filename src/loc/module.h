// The location module as other folders use it, without the rest of positioning
// (loc.h): its table and queries, its input side and the hooks of the per-fix
// update.
#pragma once

// The location module: its state, the per-fix update, the position queries.
#include "loc/module/loc_module.h"

// The location module's input side: the latest host copies and the record queues.
#include "loc/module/loc_input.h"

// The nearby-road choice behind the re-plan test.
#include "loc/module/nearby_choice.h"

// What the per-fix location update asks of route following, voice prompts and user data.
#include "loc/module/update_hooks.h"
