// The page manager and the page services: pages, the all-pages table, the page
// support layer and the widget and layer caches.
#pragma once

// The all-pages table (HMI data block 11).
#include "ui/pages/all_pages.h"

// A page.
#include "ui/pages/page.h"

// The page manager.
#include "ui/pages/page_manager.h"

// The page support layer.
#include "ui/pages/page_support.h"

// The page services behind the HMI's resource ids.
#include "ui/pages/widget_cache.h"
