// The shared widgets of the HMI pages (message boxes, keyboard and selectors,
// map-screen overlays) and how they reach the page on top.
#pragma once

// How the shared widgets reach the page on top.
#include "ui/shared/page_access.h"

// The shared widgets of the HMI pages.
#include "ui/shared/shared_widgets.h"
