// What the start-up takes from modules built elsewhere, as the pages and the
// HMI hooks fill and call it. Apart from core/startup.h because it brings the
// module tables with it.
#pragma once

// What the start-up takes from modules that are built elsewhere.
#include "core/startup/links.h"
