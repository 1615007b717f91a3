// The store of frequently used places.
#pragma once

// The store of frequently used places.
#include "userdata/often/often_used.h"
