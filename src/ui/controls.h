// The widget toolkit's control classes and their shared drawing steps.
#pragma once

// The control classes as far as the factory and the layout application need them.
#include "ui/controls/control_classes.h"

// The drawing steps the control classes share.
#include "ui/controls/draw_helpers.h"

// Shared steps of the control classes' create functions and slots.
#include "ui/controls/class_support.h"

// The toolkit's text layout.
#include "ui/controls/text_layout.h"
