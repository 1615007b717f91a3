// The storage card that holds the map data and the program's resources: the
// digits of the setting word that choose how its loss is watched, and the
// check that it is there.
#pragma once

#include <string>

// Thousands digit of the setting word: how the card is watched.
int tmq_plugin_GetCardWatchMode();
// Ten-thousands and hundred-thousands digits: the head unit's shell.
int tmq_plugin_GetShellCode();
// 1 when a non-empty pattern finds a file, else 0.
int tmq_plugin_FileExists(const std::string& pattern);
// 1 when the card is there: the shell's card volume where it has one, and a
// file in the data root.
int tmq_plugin_CheckCard(int shellCode);
// Slot 6 of the operation table: (0, table) -> 1 present, 0 missing.
int tmq_plugin_CheckCardOperation(int, void*);
