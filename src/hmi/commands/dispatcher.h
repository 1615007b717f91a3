// The dispatcher of the external commands: the refusal gates, the return to
// the map page most commands take first, the pages opened by numeric id and
// the map from each of the 126 command types to its action.
//
// The dispatcher reaches the page manager, the run state and the engine
// modules through TmqHmiCommandServices. The page words default to the page
// manager of the widget toolkit; a module word left null is skipped and its
// action reports that it found nothing to do.
#pragma once

#include <cstdint>

#include "hmi/commands/ext_command.h"

struct TmqPageDescriptor;

struct TmqHmiCommandServices {
  // Run state and modules.
  int (*startupComplete)();  // the first page is shown (default: the page manager has a page)
  int (*locationHold)();     // the location module's hold flag
  int (*routeStatus)();      // above 0 while a route exists
  // Page manager.
  int (*currentPageName)(char* buffer, int size);
  int (*openPage)(const TmqPageDescriptor* descriptor);
  int (*home)();
  int (*redraw)();
  int (*pressWidget)(const char* name);  // the click handler of a widget of the top page; 1 pressed
  int (*killTimer)(int id);
  int (*setHomePageName)(const char* name);
  // Actions of the engine modules and other HMI parts.
  int (*stopSimulation)();
  int (*leaveTrackView)();
  int (*goOftenUsed)(int item);                // 1, 0 empty, -1 planning failed
  int (*goAddressBook)(int group, int entry);  // likewise
  int (*goOftenUsedN)(int n);                  // 1, 0
  int (*goHistoryPoint)(int n);                // 1, 0
  int (*planReturnTrip)();
  int (*repeatGuidance)();
  int (*cancelNavigation)();
  int (*avoidAhead)();  // 1 found, 0 none
  int (*getViewKind)();
  int (*setViewKind)(int kind);
  int (*addCamera)();
  int (*zoom)(int in);
  int (*volume)(int type);
  int (*setMapDayNight)(int mode);  // 1 day, 2 night
  int (*replan)(int preference);    // 0 or 126 planned
  int (*commitRouteChoice)(int page);  // 1 on B04, 2 on B03, 0 elsewhere; closes the main window
  int (*openNearby)(int32_t code, const char* text, int range);
  int (*setDialect)(int dialect);
  int (*resetAll)();
  int (*minimise)();
  int (*zcode)(const char* code, int kind);  // 0 navigate, 1 via point, 2 avoid point; 1, 0
  int (*showZcode)(const char* code);
  int (*postReady)(int startupComplete);
  int (*replyOftenUsed)(int n);
  int (*replyHistoryPoint)(int n);
  int (*publishOftenUsed)();
  int (*publishHistory)();
  int (*replyPosition)();
  int (*replyDestination)();
  int (*replyDistance)();
  int (*replySpeed)();
  int (*replyNotice)();
  int (*replyNextManeuver)();
  int (*setHomeOffice)(int selector);
  int (*showWindow)();
  int (*setTimeFromGps)();  // 1 set, 0 not
  int (*refreshSettingsPage)(const char* name);
  int (*applyRouteOptionSet)(int set);
};

// The process's services; the page words start as the page manager's.
TmqHmiCommandServices& tmq_hmi_CommandServices();
void tmq_hmi_ResetCommandServices();

// WM_COPYDATA: wParam, the sender's bytes and their count. The gates, then
// the command, then a redraw; the command's result (0 for a refusal).
int tmq_hmi_OnCopyData(uintptr_t wParam, const void* data, uint32_t length);
// Runs one command (null: 0).
int tmq_hmi_DispatchCommand(const TmqExtCommand* command);

int tmq_hmi_GetCurrentPageName(char* buffer, int size);
// 1 when the current page's name is one of the names.
int tmq_hmi_IsCurrentPageOneOf(int count, const char* const* names);
void tmq_hmi_ReturnToMapPage();
void tmq_hmi_OpenPageById(int id);
void tmq_hmi_KillPageTimers();
// The descriptor of a page opened by the commands (layout name only until the
// page's own code supplies its handlers); null for an unknown page.
const TmqPageDescriptor* tmq_hmi_PageDescriptor(const char* name);
// The POI category of a nearby command type, 0 for another type.
int32_t tmq_hmi_NearbyCategory(uint32_t type);
// The search range of a command's second argument.
int tmq_hmi_NearbyRange(int32_t value);
