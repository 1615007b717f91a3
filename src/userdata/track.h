// The history track store.
#pragma once

// The history track store.
#include "userdata/track/his_track_store.h"
