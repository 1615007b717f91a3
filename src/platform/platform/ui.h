// Windows, messages, display, drawing and message boxes of the platform layer.
#pragma once

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/window.h"
