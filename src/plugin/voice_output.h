// The voice module's host callbacks: the plug-in plays every prompt the
// engine builds (a WAV image in memory) on the head unit's audio path, with
// its own volume model and a start notice to the head unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"
#include "voice/voice_types.h"

// Reads the engine's host callback record, puts the plug-in's callbacks into
// it and writes it back.
void tmq_plugin_RegisterVoiceCallbacks();

int tmq_plugin_OnVoiceVolume(uint16_t volume);
uint32_t tmq_plugin_GetVoiceVolume();
// (WAV image, its buffer's capacity, kind 0 prompt or 1 sound).
int tmq_plugin_OnVoiceData(uint8_t* image, int32_t capacity, int32_t kind);
int tmq_plugin_IsPromptPlaying();
int tmq_plugin_RewritePromptText(int32_t prompt, const char16_t* text, char16_t* out, int32_t* lengthInOut);
// The voice module's take-prompt callback: after a manual zoom (the plug-in's
// zoom flag) a prompt whose first item is phrase 1 is skipped (1, the prompt
// counts as played); the flag is cleared in every case. 0 plays the prompt.
int tmq_plugin_SuppressPromptAfterZoom(TmqPhraseItem* items, int32_t count, int32_t zero, uint8_t** lastUsed,
                                       uint8_t* bufferA, uint8_t* bufferB, int32_t capacity);
// Every 16-bit sample times gain, truncated and clamped (format 2 only).
void tmq_plugin_ScalePcmVolume(uint8_t* samples, size_t length, int format, double gain);
// The first pair of the prompt-text patches ("patches.ver") whose name occurs
// in text: out gets the text with that name replaced by its value and
// lengthInOut (the room of out in characters) its length; 1 when replaced.
int tmq_plugin_ApplyTextPatch(const char16_t* text, char16_t* out, int32_t* lengthInOut);
// The patch table from "<data root>\patches.ver": the lines after the one that
// is "######" exactly, name and value split at a TAB, at most 50 pairs.
// Answers the number of pairs (0 without a file).
int tmq_plugin_LoadPatches();
void tmq_plugin_FreePatches();
// Resets and closes the plug-in's wave-out devices.
void tmq_plugin_VoiceReset();
// The end of a prompt, found by a watcher thread (end detection 1, or a notice
// window named) that looks every 100 ms, or by the main window's timer 3013
// (end detection 2): the end notice is posted, the devices closed when asked.
void tmq_plugin_StartVoiceWatcher();
void tmq_plugin_StopVoiceWatcher();
// The engine's start and end of speech (its speech thread, or the end timer
// of a prompt it renders): the head unit is told, so that it mutes its own
// audio while the prompt sounds. A start already told for the prompt is not
// told again; an end waits for the plug-in's own end detection when the
// plug-in plays the prompt itself.
void tmq_plugin_OnVoiceStart();
void tmq_plugin_OnVoiceEnd();
// The end notice of a prompt whose start was the last notice sent.
void tmq_plugin_PostPendingVoiceEnd();
void tmq_plugin_OnPromptEndTimer(plat::HWND window, plat::UINT message, uintptr_t id, uint32_t time);
