// The UI object model: handles and their operation tables, the records every
// object is built from, and what the model asks of the page manager.
#pragma once

// The UI object model.
#include "ui/model/ui_model.h"

// What the object model asks of the page manager and the platform.
#include "ui/model/ui_services.h"

// The records every object of the widget toolkit is built from.
#include "ui/model/ui_types.h"
