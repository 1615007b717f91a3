// What the voice module's topic files share among themselves.
#pragma once

#include "voice/voice_types.h"

struct TmqCore;

// The module state whether or not the HMI-core state exists (null without a core).
TmqVoiceQueue* tmq_voice_ModuleState();
// The speech output block (null outside speech-thread mode or before start-up).
TmqSpeechBlock* tmq_voice_SpeechBlock();
void tmq_voice_SetSpeechBlock(TmqSpeechBlock* block);
// The core when it has its HMI-core state, else null.
TmqCore* tmq_voice_ReadyCore();
// The module's voice type (0 to 7).
int tmq_voice_VoiceType();
// Opens folder + "\" + name (at most 128 characters) for reading; null on failure.
void* tmq_voice_OpenInFolder(const char* folder, int32_t folderLength, const char* name);
