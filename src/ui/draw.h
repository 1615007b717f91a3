// The widget toolkit's 2-D drawing facade and its text drawing.
#pragma once

// The 2-D drawing facade of the widget toolkit.
#include "ui/draw/gfx.h"

// Text measuring, fitting and drawing of the drawing facade (table slots 10-14 and 58-62).
#include "ui/draw/text_draw.h"

// The controls' pictures from the picture service.
#include "ui/draw/service_pictures.h"
