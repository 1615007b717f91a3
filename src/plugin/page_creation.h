// The plug-in's step at page creation, built with its dead-reckoning pages:
// the page the page manager has just put on top gets the head unit's wrappers
// of its handlers (start page, map page, menu pages).
#pragma once

void tmq_plugin_HookNewPage();
