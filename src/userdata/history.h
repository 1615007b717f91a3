// The history positions store.
#pragma once

// The history positions store.
#include "userdata/history/his_position_store.h"
