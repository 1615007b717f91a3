// What engine creation, destruction, the worker and the base table need of the
// other modules. Each module fills its part of the table with its
// tmq_<module>_FillCoreHooks function; the engine data catalogue's filler
// (core/catalogue_hooks.cpp) runs first and gives every word a default answer:
// success for start-up steps, the failure code for queries. The shared
// utilities and the porting layer are wired by the core itself
// (core/shared_services.h).
#pragma once

#include <cstdint>

#include "core/api_tables.h"
#include "core/engine_creation.h"

struct TmqCore;
struct TmqEngine;
struct TmqPortUiOps;

struct TmqModuleHooks {
  // Sizes of the module states placed in the engine instance.
  uint32_t (*rendererRecordSize)();
  uint32_t (*routeStateSize)();
  uint32_t (*positioningStateSize)();
  uint32_t (*guidanceStateSize)();
  uint32_t (*transitContextSize)();

  // Renderer and map view.
  int (*makeGdiSurface)(int window, int width, int height, int depth);  // 1 made, 0 none
  int (*createRenderWindow)(int index, int width, int height, int pixelType, int flags);  // answers index
  void (*setViewSize)(int width, int height, uint32_t viewFlags);
  void (*getViewSize)(int* width, int* height);
  int (*resizeRenderWindow)(int index, int width, int height);  // 0, or 21 when it cannot be described
  void (*notifyLandscape)(int landscape);
  void (*markFullRedraw)();
  void* (*mapState)();       // the map module's state; null when absent
  int (*mapSetup)(TmqContext* context, const TmqCreateParams* params);  // render defaults, sim settings, sentence ids
  int (*rendererDefaults)(TmqContext* context);
  int (*rendererStart)(TmqContext* context, uint32_t cacheSize, int displayMode);
  int (*mapStateStart)(TmqContext* context);
  void (*mapStopTimer)(TmqContext* context);
  void (*rendererShutdown)(TmqContext* context);  // windows, GDI surfaces, GL, renderer
  void (*rendererRelease)(void* record);  // what the renderer record holds, before the record is freed
  int (*mapUpdateTick)();                 // task 1
  // The held route changed (a new route, or none): the renderer takes the
  // current route from the shape buffer again and asks for a whole frame.
  // Null while no renderer is linked.
  void (*rendererRouteChanged)();
  int (*mapScreenSize)(int width, int height);  // task 14
  // The pixels of the main map window; 0 when there are some.
  int (*mapPaintSource)(const uint8_t** pixels, int* width, int* height, int* stride, int* bytesPerPixel);

  // Data engine.
  int (*dalInit)(TmqContext* context, const char* root);
  void* (*dalAlloc)(uint32_t size);
  void (*dalFree)(void* block);
  void (*dalSetLockCallbacks)(TmqLock lock, int (*enter)(TmqLock), int (*leave)(TmqLock));
  int (*dalFileTest)(const char* name, int mode);
  int (*dalReadMapParts)(int32_t* count, int32_t index, int32_t* id, int32_t* itemCount,
                         uint8_t* items);  // index -1 asks the count
  void* (*dalActiveMapHeader)();
  const char* (*dalMapVersionText)();
  void (*dalClose)(TmqContext* context);

  // Route planning.
  int (*routeStart)(TmqContext* context, const TmqCreateParams* params);
  void (*routeRequestCancel)();
  int (*routeRequest)(uint32_t word1, uint32_t word2);  // task 3
  int (*routeOperation)(uint32_t word1);                // task 6
  // Task 9: route following avoids the road of maneuver word1 and plans
  // again; null while route following is absent (the task then answers -1).
  int32_t (*routeAvoidManeuver)(uint32_t word1);
  int32_t (*routeFollowUp)(uint32_t word1, uint32_t word2);  // task 8: the next request type
  void (*routeRelease)(TmqContext* context);

  // Positioning, guidance, simulated drive, events module.
  int (*locStart)(TmqContext* context, const TmqCreateParams* params);
  int (*locUpdate)();  // task 13
  void (*locRelease)(TmqContext* context);
  int (*simStep)(uint32_t word1, int* driveState);  // task 12
  int (*simRunning)();
  void (*simStop)(TmqContext* context);
  int (*eventsStart)(TmqContext* context);
  void (*eventsStop)(TmqContext* context);
  void (*guidanceRelease)(TmqContext* context);
  // Guidance start-up, run right before route planning's.
  int (*guidanceStart)(TmqContext* context, const TmqCreateParams* params);

  // Search.
  int (*poiStart)(TmqContext* context);
  int (*poiResultBuffers)(TmqContext* context);
  int (*poiSearch)(uint32_t record);  // task 7
  int (*poiIsCurrentSearch)(uint32_t record);
  void (*poiResetResults)();
  void (*poiRelease)(TmqContext* context);
  int (*poiOpenExtraSet)(int form);  // 1 when the extra POI set opened
  void (*poiCloseExtraSet)();

  // Voice.
  int (*voiceSetParams)(TmqContext* context, const TmqCreateParams* params);
  void (*voiceRelease)(TmqContext* context);

  // User data stores.
  int (*storesSetup)(TmqContext* context, const TmqCreateParams* params);
  void (*storesLoad)(TmqContext* context);
  void (*storesRelease)(TmqContext* context);
  // Writes what the stores keep unwritten (the process is about to end at once).
  void (*storesFlush)();
  // What the map view draws of the stores; null while no stores are linked.
  // The address book's points on the map: the item list prepared on every map
  // update and restarted before the places are drawn, entry n's map point (0;
  // 37 past the end) and a drawn entry's screen rectangle kept for touch tests
  // (0; 22 bad index; 3 no list).
  void (*storesPrepareMapItems)();
  void (*storesBeginMapItems)();
  int (*storesMapPoint)(int32_t index, int32_t point[2]);
  int (*storesAddMapItem)(int32_t index, const int32_t rect[4]);
  // The history tracks: the current track's index (-1 none), the number stored,
  // and track n (-1 the one being recorded): its flag word with the point count
  // in the high half and its points (x, y pairs inside the store); 0, or 22.
  int32_t (*storesTrackCurrent)();
  int32_t (*storesTrackCount)();
  int (*storesTrackInfo)(int32_t index, uint32_t* flagsAndCount, const int32_t** points);
  // The frequently used places: the store hands each set place inside the map
  // rectangle to `place`, which draws its icon and answers 1 with the icon's
  // screen rectangle; the store keeps the drawn ones for touch tests.
  int32_t (*storesDrawOftenUsed)(const int32_t mapRect[4],
                                 int (*place)(void* context, int32_t x, int32_t y, int32_t rect[4]), void* context);
  // The avoided roads the map shows: the store hands each drawn link's shape
  // (x, y pairs) to `line`; a null `line` only asks whether there is any (1).
  int32_t (*storesDrawAvoidedRoads)(int (*line)(void* context, const int32_t* xy, int32_t count), void* context);

  // Porting layer, pinyin table, engine data catalogue.
  int (*portingStart)(TmqContext* context);
  // The porting layer's polygon fill, wide line and colour-key blit, carried
  // out by the renderer on the map window numbered as the slot; null while the
  // renderer has none (the porting layer then draws nothing). Arguments as the
  // porting layer's drawing operations.
  int32_t (*portFillPolygon)(const int32_t* points, int32_t count, uint32_t fill, uint32_t outline, int32_t width,
                             int32_t slot);
  int32_t (*portThickLine)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour,
                           int32_t ends, int32_t slot);
  int32_t (*portBlitColourKey)(const uint16_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                               uint16_t key, int32_t slot);
  // The UI layer's surface set and bitmap fonts as the porting layer reaches
  // them, and the glyph caches' start-up settings (life-cycle stage 13).
  void (*portUiOps)(TmqPortUiOps* ops);
  void (*glyphCacheSettings)();
  void (*portingRelease)();
  void (*pinyinLoad)(TmqContext* context);
  int (*catalogueStart)(TmqContext* context);

  // The steps of the base table's module reset that the renderer and route
  // planning hooks below do not carry out, in the order the reset runs them.
  void (*storesFreeMapItems)();      // the address book's items shown on the map
  void (*mapResetCaches)();          // the map view's two caches
  void (*rendererResetState)();
  void (*poiReset)(int which);       // 1 the first reset, 2 the second
  void (*locReset)(int value);
  void (*avoidedRoadsReset)(int value);
  // Route planning's request (its request record) takes the user's avoided
  // roads up to an item limit: the index of the first item of a pending
  // entry, or -1. After a plan, the new route (its route store) is applied
  // back to the store with that index. Null while no stores are linked.
  int32_t (*avoidedRoadsFillPlan)(void* request, int32_t maximum);
  void (*avoidedRoadsApplyToPlan)(const void* route, const void* request, int32_t firstPending);
  void (*routeFacadeReset)();        // the route-planning facade's two states

  // Core options and the module reset, carried out by the renderer and route
  // planning. The renderer's answers are its status (0 done).
  int (*rendererMarkDirty)(uint32_t mask);           // mark the map view dirty
  int (*rendererSetParam)(uint32_t selector, intptr_t value);
  // The render mode of the map-state record (0 software, 1 to 3 GL), set by
  // the start-up before the GL start; null while no map module is linked.
  int (*rendererSetMode)(int mode);
  uint32_t* (*displayFlagWord)();            // the display-flag word of option 15; null when absent
  void (*rendererSuspendDraw)();                     // suspend drawing and clear the draw queue
  void (*routeReceivedData)(intptr_t object);        // the current received-data object
  void (*routeReset)(int value);
  // Option 13: the route-planning module's traffic refresh interval in
  // seconds (negative gives 0); its status, 33 without the module's state.
  // Null while no route-planning module is linked.
  int (*routeSetRefreshInterval)(intptr_t seconds);
  // Route following and its prompts, called by route planning when the held
  // route is suspended, resumed or chosen; null while no route-following
  // module is linked: the route prompts cancelled (kind as route planning
  // gives it), route following started again on the resumed route, the
  // route-start prompt restarted at a point.
  void (*routePromptsCancel)(int kind);
  void (*routeFollowingReset)();
  void (*routeStartPromptAt)(int32_t x, int32_t y);
  // The GL facade's message posted after a route change, with the name text
  // route planning supplies; null while the facade is absent.
  int (*glMessageRender)(const char* name);
  // The GL viewport set to (x, y, width, height) after a change of the screen
  // size while GL runs; null while the facade is absent.
  int (*glSetViewport)(int32_t x, int32_t y, int32_t width, int32_t height);
  // Route following's side of a planning run; null while it is absent: its
  // five-word route options record (0 copied), its list flags (the planning
  // switches are bits 21 and 22), and the objects-ahead, zone and camera
  // notices reset after a route change (1: an announcement being spoken stays).
  int (*routeOptionWords)(uint32_t words[5]);
  uint32_t (*routeListFlags)();
  void (*routeNoticesReset)(int keep);
  // Prompts route planning queues itself, carried out by the voice module;
  // null while it is absent: whether a prompt of a kind may start now, one
  // phrase (item kind 0, a phrase id) or text (item kind 1, a UTF-16 text that
  // outlives the prompt) queued as a prompt of a kind, and a phrase's text
  // (null when it has none).
  int (*voiceCanPlay)(int kind, int sameKind);
  int (*voiceEnqueueOne)(uint16_t mode, uint8_t itemKind, intptr_t value, int kind);
  const char16_t* (*voicePhraseText)(int32_t phrase);

  // Route display along the held route, carried out by the renderer; null while
  // the renderer has none. Style records: the count, and record k with its
  // start along the route (0; -2 no records; -7 k out of range). The walk
  // ahead calls `step` with `context` for each step.
  int32_t (*routeStyleCount)();
  int32_t (*routeStyleRecord)(int32_t index, int32_t* start, void* record);
  int32_t (*routeCollectAhead)(int32_t mode, int32_t word2, int32_t word3);
  int32_t (*routeWalkAhead)(int32_t (*step)(void* context, const void* walkStep), void* context, int32_t word1,
                            int32_t word2, int32_t word3);

  // Base-table services of other modules.
  int (*coordConvert)(int32_t record[5], int mode);  // {x, y, height, time, word}
  void (*poiMergeNames)(char16_t* output, int capacity, const char16_t* a, const char16_t* b);
  // Text code conversion; non-zero on success.
  int (*utf16ToGbk)(const char16_t* source, char* destination, int capacity);
  int (*gbkToUtf16)(const char* source, char16_t* destination, int capacity);
  int (*utf16ToUtf8)(const char16_t* source, char* destination, int capacity);
  int (*utf8ToUtf16)(const char* source, char16_t* destination, int capacity);
  int (*eventsPresent)();                      // the route-following events module has its work area
  // The route-following events module: traffic along the route brought up to
  // date; the notice after a new option object (option 8); the area its
  // features are listed for (option 18: {0, 0, -1} for none).
  void (*eventsTrafficUpdate)();
  void (*eventsOptionNotice)(void* object);
  void (*eventsSetArea)(const int32_t words[3]);
  // The map scale for the traffic styles of the map (the map update, each
  // time the view parameters are brought up to date).
  void (*eventsScaleStep)(int32_t scale);
  // The renderer lists the window features of an area (option 18), or of the
  // units it has loaded when the area is null.
  void (*rendererListFeatures)(const int32_t* area);
  int (*moduleOption)(int type, intptr_t value);   // core options the modules carry out
  // Option 9: the location module takes the 8 bytes into its record and
  // applies them. Option2 type 0: the zone notices' speed allowance (the
  // hidden settings page's reduction); types 1 and 2: the objects-ahead
  // settings and the camera options, carried out by the voice module. Each
  // answers the module's status, 33 when it lacks the operation.
  int (*locSetRecord)(const uint8_t bytes[8]);
  int (*mapSetRecordValue)(intptr_t value);
  int (*moduleOption2)(int type, intptr_t value);
  int (*systemInfoCamera)(void* output);       // system information type 2
  int (*dbufLookupText)(void* output);         // system information type 3
  int (*dalFullMapPresent)();
  int (*dalDistrictAt)(const int32_t* position, int32_t* district);  // 1 found
  int (*dalDistrictInstalled)(int32_t district);
  int (*dalOpenNamedTable)(const char* name, int mode);
  void (*drawingRefresh)();
  int (*parseItems)(const void* packed, int count, int* countInOut, void* output);  // items out
  int (*dumpCellPool)(const char* path);
  // Road-event table build steps.
  uint32_t (*trexWorkSize)();
  int (*trexOpen)(void* work, const char* path, int32_t* recordCount);  // 0 opened
  int (*trexCollect)(void* work, int32_t index);
  int32_t (*trexUnitCount)(void* work);
  void (*trexListUnits)(void* work, uint32_t* ids, int32_t count);
  int (*trexTableOpen)();
  int (*trexBuildUnit)(void* work, uint32_t unit);
  void (*trexTableClose)();
  void (*trexClose)(void* work);

  // The head-unit plug-in's state block (HMI data block 12), which the plug-in
  // allocates: an operation of its table (2 progress, 3 start, 4 stop, 6 card
  // test) and its voice record's volume word; null when the block lacks them.
  using PluginOperation = void (*)();
  PluginOperation (*pluginOperation)(const void* state, int slot);
  uint32_t* (*pluginVolume)(void* state);
};

// The table the core calls through (filled once, on first use).
TmqModuleHooks* tmq_hc_Hooks();

// Each module's filler.
void tmq_tile_FillCoreHooks(TmqModuleHooks* hooks);
void tmq_dal_FillCoreHooks(TmqModuleHooks* hooks);
void tmq_rp_FillCoreHooks(TmqModuleHooks* hooks);
// Route following's worker tasks 8 and 9 (after the route-planning module's).
void tmq_hc_rp_FillManeuverHooks(TmqModuleHooks* hooks);
void tmq_loc_FillCoreHooks(TmqModuleHooks* hooks);
void tmq_guide_FillCoreHooks(TmqModuleHooks* hooks);
// Route following wraps guidance's start-up and release.
void tmq_follow_FillCoreHooks(TmqModuleHooks* hooks);
// The simulated-drive module: worker task 12, its running test and its stop.
void tmq_sim_FillCoreHooks(TmqModuleHooks* hooks);
void tmq_poi_FillCoreHooks(TmqModuleHooks* hooks);
void tmq_voice_FillCoreHooks(TmqModuleHooks* hooks);
void tmq_ud_FillCoreHooks(TmqModuleHooks* hooks);
// The stores joined to the drive: wraps the stores' load and release hooks.
void tmq_ud_FillDrivingHooks(TmqModuleHooks* hooks);
// The engine data catalogue's words, and the default answers of every word.
void tmq_cat_FillCoreHooks(TmqModuleHooks* hooks);
// The default answers tmq_cat_FillCoreHooks puts in the table: a word still
// holding one is not joined to a module (the census counts it empty).
const TmqProc* tmq_cat_DefaultAnswers(size_t* count);
void tmq_ui_FillCoreHooks(TmqModuleHooks* hooks);
void tmq_plugin_FillCoreHooks(TmqModuleHooks* hooks);
