// Puts the page manager into the start-up's table of modules, in place of the
// start-up's own stand-in. The start-up then allocates, constructs and sets it
// up through its table's slots.
#pragma once

void tmq_ui_InstallPageManager();
