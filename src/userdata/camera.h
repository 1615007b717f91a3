// The user-camera store.
#pragma once

// The user-camera store.
#include "userdata/camera/user_cameras.h"
