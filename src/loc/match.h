// The map matcher's link reader as route following uses it.
#pragma once

// One link as positioning sees it, with its shape decoded into a caller's buffer.
#include "loc/match/link_reader.h"
