// The start-up driver behind the engine's one export: the staged start-up, the
// message loop and the orderly shutdown.
#pragma once

#include <cstdint>

#include "core/startup/host_app.h"

// What a run ends with; the engine's export hands it to the launcher, whose
// exit status it becomes (1 and 2 are the launcher's own).
enum : int {
  TMQ_RUN_DONE = 0,            // the start-up completed and the message loop ended
  TMQ_RUN_REFUSED = 5,         // the start-up was refused or aborted, or only an exit dialog ran
  TMQ_RUN_OTHER_INSTANCE = 4,  // another instance runs (its window was brought to the front)
};
// Runs start-up, loop and shutdown; answers one of the outcomes above.
int tmq_sys_Run(const TmqLaunchRecord* launch, TmqContext* context, int flags,
                TmqProgressFn progress, TmqLifeCycleFn lifeCycle);
// mode 0 after the loop, -1 after a start-up abort, 1 frees the outside plug-in only.
void tmq_sys_Shutdown(int mode, void* outsidePlugin);
int tmq_sys_ForwardCoreStage(int step, TmqContext* context, void* argument);
void tmq_sys_ForwardProgress(int step, TmqContext* context, void* argument);
int tmq_sys_IncrementInstanceCount();
int tmq_sys_ActivateRunningInstance(TmqWindowInfo* info);
void tmq_sys_GetScreenSize(int16_t* width, int16_t* height);
// The itinerary kinds and the user-data catalogue mode from the setting
// config.itineraries (six capacities), into the creation parameters.
void tmq_sys_ApplyItinerarySetting(TmqCreateParams* params);

// Plug-in stubs: take any arguments and answer 2.
int tmq_sys_PluginStubInit(TmqContext*);
int tmq_sys_PluginStubUninit(TmqContext*);
int tmq_sys_PluginStubCreateMode(int, void*);
int tmq_sys_PluginStubInitTask(int, TmqContext*, void*);

// Plug-in binding.
int tmq_sys_LoadSchemePlugin(const char* programFolder, TmqPluginEntry* entries);
void tmq_sys_UnloadSchemePlugin();
void* tmq_sys_LoadNaviPlugin(TmqPluginEntry* entries);
void tmq_sys_FreeLibrary(void* handle);
int tmq_sys_GetModuleBaseName(char16_t* buffer, int capacity);
// The plug-in file name the engine asks for: the scheme-named
// "V<digit><scheme>SCH.DLL" when a scheme is given, else "<program>SCH.DLL".
// Empty when no name can be built.
const char* tmq_sys_SchemePluginName(const char* scheme, int screenDigit, char* out, int capacity);
int tmq_sys_GetScreenDigit();

// The name under which this engine build keeps its single-instance lock and
// shared section ("V5D003G004" for the default scheme).
const char* tmq_sys_EngineName();
void tmq_sys_SetEngineName(const char* name);
// Releases this process's instance lock and section (tests that run the start-up
// twice in one process).
void tmq_sys_ResetInstanceForTests();

// Host glue.
void* tmq_sys_Alloc(size_t size);
void tmq_sys_Free(void* block);
void tmq_sys_SetMemoryMode(int mode);  // configuration byte 197 (1: C heap)
int tmq_sys_GetMemoryStatus(uint32_t* physicalKb, uint32_t* virtualKb);
void tmq_sys_RegisterBroadcastMessages();
uint32_t tmq_sys_BroadcastMessage(int kind);  // registered number of a kind, 0 when none
int tmq_sys_BroadcastState(int kind);
// Text and caption are converted by the start-up's text converter (UTF-8 until
// the GBK tables are installed).
int tmq_sys_MessageBox(TmqWnd owner, const char* text, const char* caption, uint32_t type);
int tmq_sys_OnCardRemoved();
// Writes what the HMI and the user-data stores hold unwritten (pending
// settings, the track being recorded, the stores' changed records).
void tmq_sys_SaveUserDataNow();
int tmq_sys_PollTouch(TmqUiEvent* event);
int tmq_sys_PollInput(TmqUiEvent* event);
void tmq_sys_FlushMouseMessages();
void tmq_sys_FlushInputMessages();
int tmq_sys_FlushClicks(TmqWnd window);
int tmq_sys_IsInBackground();
int tmq_sys_CheckBackground();
void tmq_sys_ApplyBackground(int flag);
void tmq_sys_OnBackgroundChange(int flag);
int tmq_sys_GetColourDepth();
TmqWnd tmq_sys_GetTargetWindow();
int tmq_sys_GetScreenBitDepth();
int tmq_sys_CreateDirectory(const char* path);
int tmq_sys_DeleteFile(const char* path);

// The start-up log: one line per stage and every failure, to stderr and to the
// log the launcher names.
void tmq_sys_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
