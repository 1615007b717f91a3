// Marks what a shared library of the system exports. Everything else stays
// hidden (the build's default visibility is hidden).
#pragma once

#define PLAT_API __attribute__((visibility("default")))
#define NAVI_EXPORT extern "C" __attribute__((visibility("default")))
