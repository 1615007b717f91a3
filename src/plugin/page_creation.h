// The plug-in's step at page creation, built with its dead-reckoning pages:
// the page the page manager has just put on top gets the head unit's wrappers
// of its handlers (start page, map page, menu pages).
#pragma once

void tmq_plugin_HookNewPage();
// 1 when the page on top of the page manager is named name.
int tmq_plugin_TopPageIs(const char* name);
