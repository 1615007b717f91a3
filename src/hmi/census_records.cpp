// The HMI's part of the wiring census: the service records of the HMI and the
// shared widgets, the renderer's host hooks and host services, the map
// module's neighbour record, the layers the map drawing takes from its host
// (the traffic context and the others), and the neighbour and host-hook
// records of the voice, user-data, positioning and route modules. Each is
// described once; the core's census walks them after its own tables.
#include "core/census_records.h"

#include <cstddef>
#include <vector>

#include "core/core_block.h"
#include "core/engine_creation.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/commands/page_access.h"
#include "hmi/commands/place_actions.h"
#include "hmi/commands/replies.h"
#include "hmi/debug/debug_tools.h"
#include "hmi/debug/lane_test.h"
#include "hmi/debug/screenshot_cases.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_services.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/demo_routes.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/category_pages/category_pages.h"
#include "hmi/pages/map_pages/map_markers.h"
#include "hmi/pages/map_pages/map_page_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/nearby_pages/nearby_pages.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/pages/thematic_pages/thematic_pages.h"
#include "hmi/params/travel_counter.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "hmi/reminders/plugin_list.h"
#include "hmi/routes/route_services.h"
#include "hmi/services/one_key.h"
#include "hmi/settings/settings_menu.h"
#include "hmi/settings/settings_record.h"
#include "hmi/status/status_export.h"
#include "hmi/texts/regional_texts.h"
#include "hmi/thematic/thematic_data.h"
#include "loc/module.h"
#include "rp/follow.h"
#include "tile/tile.h"
#include "tile/module.h"
#include "tile/renderer.h"
#include "ui/model.h"
#include "ui/shared.h"
#include "userdata/camera.h"
#include "userdata/restriction.h"
#include "userdata/track.h"
#include "voice/voice.h"
#include "voice/voice_types.h"

namespace {

using tmq_census::Named;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TMQ_CENSUS_SOME(TmqSharedServices, settings, config, mainWindow, pluginHook, markSettings, routeOverviewPage,
                dialogRefresh, loadString, playPromptText, finishTrackAndShowMap, clearRecalcFlag, planRoute,
                onClosureBoxOk, tellClosureNotAvoidable, clearRoutePlanInputs, prepareAvoidRoads, dropRoute,
                saveRouteParams, input, setInputText, deleteStroke, clearPendingHandwriting, updateAssociations,
                onStrokeKey, onCandidateKey, addKeywordHistory, startKeywordSearch, startKeywordSearchKind3,
                startKeywordSearchKind4, switchInputMethod, clearCandidates, refreshCandidates, poiResort,
                updateShiftKeyIcon, setSortIcons, showKeyboardForMode, inputModeIcon, closePadPopups,
                showKeywordHistory, resetHandwritingPad, showHandwritingKeyboard, refreshResultList, editSearchHandler,
                mapBrowseMode, mapSetViewKind, mapViewKind, mapDriveMode, mapSetFollow, mapFollow, mapScaleLevel,
                mapMaxScaleLevel, mapScaleDown, mapScaleUp, mapFullRedraw, playClickPrompt, voiceSetMute,
                voiceMuteState, voiceSetVolume, voiceFacilityPrompt, applyRouteOptionString, openPage,
                setPageTransition, toolbarGoHome, toolbarGoOffice, broadcastState, planReturnTrip, oftenUsedPlaceSet,
                headingDegrees, facilityCount, facilityKind, facilityFlags, timedDayNightMode, speakHmiText,
                flushInputMessages, minimisePermitted, fmStationCount, fmRememberStation, fmResetTuning, fmTuneStation,
                fmMakeStationCurrent, fmStartRadio, showFmAutoListen, updateRadioPanel, fmPanelShown, mapCentre,
                mapSetBrowseCentre, pagePoint, clearTipWord, poiNameAt, cameraFindNear, cameraAdd, cameraWrite,
                systemTimeHidden, satelliteInUse, gpsFix, rotationStep, pictureWidth, markChangedGuidanceWidgets,
                updateReturnPoiButton, hideMapTips, selectMapTips)
TMQ_CENSUS_SOME(TmqUiServices, readInput, beginModalInput, endModalInput, tickCount, afterClick, unscalePoint,
                mapThemedId, charSpacing, focusHighlight, checkedHighlight, keyFocusMode, fullLastPage, drawPicture,
                pictureHit, view, blankAreaDrawHook, setTimer, killTimer, hostWindow, screenArea, calloutStyle,
                topPageOnAlternate, mainWindowId, mapToScreen, mapCentre, mapReferencePoint)
TMQ_CENSUS_ALL(TmqHmiClosureServices, listRouteItems, routeExists, topPageName, redraw, question, speak, notice,
               clearRouteText, showPlannedRoute)
TMQ_CENSUS_ALL(TmqHmiCommandServices, startupComplete, locationHold, routeStatus, currentPageName, openPage, home,
               redraw, pressWidget, killTimer, setHomePageName, stopSimulation, leaveTrackView, goOftenUsed,
               goAddressBook, goOftenUsedN, goHistoryPoint, planReturnTrip, repeatGuidance, cancelNavigation,
               avoidAhead, getViewKind, setViewKind, addCamera, zoom, volume, setMapDayNight, replan, commitRouteChoice,
               openNearby, setDialect, resetAll, minimise, zcode, showZcode, postReady, replyOftenUsed,
               replyHistoryPoint, publishOftenUsed, publishHistory, replyPosition, replyDestination, replyDistance,
               replySpeed, replyNotice, replyNextManeuver, setHomeOffice, showWindow, setTimeFromGps,
               refreshSettingsPage, applyRouteOptionSet)
TMQ_CENSUS_ALL(TmqHmiKeyServices, tickCount, flushInput, restartUiTimer, startRepostTimer, killRepostTimer, postKeyDown,
               playClick, closeMainWindow, windowActive, sendUdpNotice, askQuit, setKeyCode, topPage, back, redraw)
TMQ_CENSUS_ALL(TmqHmiPlaceServices, vehiclePosition, describePlace, routeDestination, eventHook)
TMQ_CENSUS_ALL(TmqHmiReplyServices, oftenUsedCount, oftenUsedName, historyCount, historyName, sendReply, postReady)
TMQ_CENSUS_ALL(TmqDebugToolServices, copyWindowPixels, refreshPage, drawText, setClip, releaseClip, drawOutline,
               copyToScreen, memoryStatus, unitLoad, mapHeapBytes, mapDragging)
TMQ_CENSUS_ALL(TmqLaneTestServices, phraseText, installPromptCollector, closePages, resetForTest, clearSimulationBit,
               routeCount, planTestRoute, openSimulatedDrive, drawPrompt, junctionViewShown, pressStop)
TMQ_CENSUS_ALL(TmqScreenshotCaseServices, resetForTest, centreOn, setViewKind, setScaleLevel, setDayNight, setHeading,
               redraw)
TMQ_CENSUS_ALL(TmqHmiRefreshServices, queuePrompt, pluginShowBusy, pluginHideBusy, waitCursor, picture, drawPicture,
               screenSize, fullRedraw, gpsValid, gpsClock, localTime, dialogShown, satellitePageFlag, config)
TMQ_CENSUS_ALL(TmqHmiEventServices, topPageName, redraw, positionPaused, dayNightSelector, startDayNightTimer,
               copyPluginState, commandBusy, fix, clockFromFix, clockRepeated, dateReminders, setSystemTime,
               closureRecheck, locationUpdate, guideRefreshAllowed, fmFeature, refreshGuide, playVoice,
               resumePromptDone, refreshReturnPoint, thematicStartup, keywordStartup, nearestRoadClass, vehicle,
               stopPoint, setStopPoint, distance, tripDate, pluginReplanHook, askQuestion, replanStep, fmFollowsVehicle,
               setFmDistrict, goBack, pageB1Tick, satelliteClockOn, accumulateTravel, statusExportMode, tickWeight)
TMQ_CENSUS_ALL(TmqFmLibraryApi, load, resolve, release)
TMQ_CENSUS_ALL(TmqFmServices, districtRecord, vehicleDistrict, routeViewActive, pluginAllowsStatus, pluginTune,
               pageName, startTimer, stopTimer, refreshPanel, setAutoListenSwitch, widgetVisible, widgetContains,
               oftenUsedShown, hideOftenUsed, restartUiTimer)
TMQ_CENSUS_SOME(TmqPadServices, startTimer, killTimer, scalePoint, pluginPoint, pluginDraw, beginDraw, drawLine,
                drawDot, endDraw, recognize, dropDownOpen, padLayerShown)
TMQ_CENSUS_SOME(TmqInputServices, boxExists, boxClear, boxAppend, boxSetText, boxCallHook, boxRead, boxRedraw,
                topPageName, pageBelowLayout, nameInputButtonShown, handwritingKeyboardShown, showKeyboardOfMethod,
                setOkEnabled, showNoResults, noResultsShown, setHideKeyboardEnabled, keyboardHidden, refreshResultList,
                requestRedraw, refreshHistoryArrows, closeHistoryPopups, playClickPrompt, loadString, inputMethod,
                sortOrder, typingFlag, saveHistory, startSearchTimer, killSearchTimer, pluginSearchHook, openPage,
                showBusy, flushTouches, startCursorTimer, killCursorTimer, vehiclePosition, searchDistrict,
                keywordSearch, plainSearch, resultCount, clearResults, setOrdering, districtSearch, areaSearch,
                thematicDistrictSearch, hasWholeEntry)
TMQ_CENSUS_SOME(TmqMapPanelServices, guide, config, routeStatus, highwayFlag, inertialFlag, routeViewFlag, routeMode,
                naviState, simulationShown, hideMapTips, loadString, roadSignWidth, drawRoadSign, fetchExits,
                pictureSize, overlaySurface, sendNotice, popupShown, gpsValid, gpsTime, gpsSpeedField, satelliteCount,
                localTime, formatPlaceName, regionMissing, fmHasStations, toolbarsHidden, barVariant, radioFeature,
                searchKind, avoidedRoadName, clockHook, satelliteHook)
TMQ_CENSUS_ALL(TmqDemoServices, openPage, buildingAngle, buildingHook)
TMQ_CENSUS_ALL(TmqMapViewServices, viewKind, scaleLevel, browseMode, isDay, modeWord1, routeViewFlag, vehicle,
               placeScreenPos, mapToScreen, centreDistance, viewRect, centre, setDayNightMode, redrawMapAll, setViewKind,
               setScaleLevel, setBrowseMode, setCentre, routeStatus, routeStart, routeDestination, viaCount, viaPoint,
               avoidCount, routeEndRoad, mapDistance, rawInput, pictureSize, drawPicture, drawLine, drawText,
               topPageName, pageHasWidget, widgetBounds, layerBounds, pageOverlays, drawClock, shareFrame,
               pluginAfterFrame, pluginViewLayout, pluginMapEvent, pluginDefaultValue, announceDistrict, drawClosures,
               showPointDetails, selectedEntry, splitSuppressed, guideJunctionBits, guideObjectsAhead, saveSettings,
               guideViewKind, setTimer, killTimer, setWidgetVisible, focusWidget, speakText, redraw, setClip)
TMQ_CENSUS_ALL(TmqTransitionServices, screen, show, resetClip, sleepMs)
TMQ_CENSUS_SOME(TmqBrowseServices, getCentre, setCentre, browseMode, setBrowseMode, viewKind, setViewKind, scaleLevel,
                setScaleLevel, fitScaleLevel, redrawAll, pointInfo, mapToScreen, mapArea, topMargin3d, drawMarker,
                locationCode, browsePlaceName, describePosition, rawFix, auxFlag, tickPeriod, vehicleRoadClass,
                segmentCount, routeStart, routeDestination, viaCount, via, planPointCount, firstPlanPoint, planRoute,
                backupRoute, restoreRoute, applyRoutePlan, setTargetPoint, clearRecalcFlag, tellClosureNotAvoidable,
                finishTrackAndShowMap, showMessage, showMessageBox, askClosure, planToPoint, planFromPoint,
                addViaAndPlan, addToAddressBook, commitAddressEntry, refreshAddressView, hitAddressIcon,
                showPointDetails, showResultTip, itemCount, item, addressEntry, addressEntryWord, clearAlertViewRestore,
                readTrack, clearTrackMark, thematicPoint, searchParking, parkingCount, parkingResult,
                selectCategoryTable, nearbyRange, categoryByCode, categoryByIndex, categoryListHook,
                setCategoryListHook, beginCategorySearch, endCategorySearch, searchNearPoint, searchAlongRoute,
                extraSearchNearPoint, extraSearchAlongRoute, closeExtraIndex, searchCategoryNearPoint, nearbyCount,
                nearbyResult, addonClassCodes, readAvoidCandidate, writeAvoidCandidate, avoidedCount, mapRotation,
                setRouteOption, routeItemCount, routeItem, inSimulation, stopSimulation, openPage, goHome, goBack,
                flushMouse, noteUpdateReminder, researchDistricts, refreshClock, loadString, backToPage,
                replaceAddressEntry, saveAddressBook, replaceCamera, saveCameras)
TMQ_CENSUS_ALL(TmqCategoryServices, classLevel, classEntry, classChildren, classSearch, setOrdering, classPicture,
               drawClassPicture, searchRoads, leaveCrossings, searchCrossings, listDistricts, parentDistrict,
               bookSearch, bookCount, bookOrder, bookEntry, groupCount, groupFilter, groupName, groupOfFiltered,
               vehicle, describe, distance, direction, openDescriptor)
TMQ_CENSUS_ALL(TmqMarkerHooks, overlay, marker, loadDistrict)
TMQ_CENSUS_ALL(TmqMapPagesServices, viewKind, setViewKind, scaleLevel, lastScaleLevel, setScaleLevel, zoomIn, zoomOut,
               isDay, setBrowseMode, rotation, setRotation, modeBits, setModeBits, setMapStateFlag, inSimulation,
               junctionViewOn, setJunctionView, pointInfo, refreshGuideCopy, viewRect, mapToScreen, nearWindow,
               simStart, simStop, simPause, simPaused, simFaster, simSlower, simSpeedIndex, volume, setVolume, unmute,
               speak, click, repeatPrompt, placeSet, routeKind, routeEnds, goHome, goOffice, planReturnTrip,
               showBusyText, endTrackDisplay, setRouteMode, routeMode, selectResourceSet, openNearby, openRouteDetail,
               gestureHook, gesturePictureHook, pictureSize, drawPicture, textWidth, drawText, sleepMs, flushMouse)
TMQ_CENSUS_ALL(TmqMapScreenNoticeServices, closureHook, showMessage, startBackgroundTask, waitBackgroundTask,
               saveSettings, playQueuedPrompts, playTransition, updateCode, updateNotice, updateWord, saveUpdateTip,
               resumePromptByte, positionHoldByte, resumeMarker, pluginMode, routeKind, handBackRouteKind,
               clearPlanning, vehicleStart, copyStart, setStart, storedStart, dropStoredStart, routePreference,
               markResumed, promptDestination, broadcast, closeBox)
TMQ_CENSUS_ALL(TmqMapScreenServices, segmentCount, junctionViewOn, setJunctionView, vehicleSpeed, vehicleRoadClass,
               auxFlag, pointInfo, refreshGuideCopy, repeatPrompt, openPage, planRoute, pluginGesture, pollInput,
               tickCount, showBrowseTips, settings, setTransition, storedRouteKind, applyRouteKind, hideMapTips,
               selectMapTips, redrawMap, scaleLevel, viewKind, statusBarTouch, setFmDistrict, roadNameHintByte)
TMQ_CENSUS_ALL(TmqMyDataServices, settings, config, eventHook, planTo, vehicle, distance, direction, zcode, playPrompt,
               speak, routeOptions, setRouteOptions, saveParams, addPending, districtName, nearestPoiName, browseMode,
               setBrowseMode, viewKind, setViewKind, scaleLevel, setScaleLevel, centre, setCentre, fitScale,
               setViewMode, runState, setHomePage, gps, routePoints, routeBackup, restoreRoute, applyRoutePlan,
               debugOptions, fileInDataRoot, exportClosures, setOption2, pluginNotify, drawImage, fillRect, drawNumber,
               savedColour, imageSize, textWidth)
TMQ_CENSUS_ALL(TmqNearbyPagesServices, openPage, setTransition, playTransition, goBack, goHome, pollInput, saveSettings,
               saveListParams, markSettingsDirty, segmentCount, destination, browseMode, mapCentre, selectCategoryTable,
               categoryCount, categoryEntry, searchTypesNear, searchTypesAlongRoute, classIcon, startupComplete)
TMQ_CENSUS_ALL(TmqResultBrowseServices, result, subPoint, detail, searchAgain, planToPoint, planFromPoint, addViaPoint,
               addToAddressBook, viewRect, toScreen, toMap, drawPolygon, drawPicture, pictureSize, drawingArea, skyBand,
               placeText, locationCode)
TMQ_CENSUS_ALL(TmqRoutePageServices, routeFigures, routeFlagged, selectRoute, showRouteKind, planKind, shownKind,
               segmentCount, copyStart, copyDestination, copyVia, planRoute, checkRouteFollowUp, clearRecalcFlag,
               tellClosureNotAvoidable, rebuildRouteText, finishTrackAndShowMap, restoreRoute, detourFigures,
               detourShown, showDetour, showAvoidedRoad, commitAvoidedRoad, discardAvoidedRoads, applyAvoidedRoads,
               avoidedRoadCount, deleteAvoidedRoad, favouriteCount, readFavourite, addFavourite, deleteFavourite,
               setBrowseMode, getBrowseMode, setViewKind, getViewKind, setScaleLevel, getScaleLevel, getCenter,
               setCenter, fitScaleLevel, setMapArea, redrawMap, openPage, back, home, pageBelow, speak, showTip, text,
               saveSettings, refreshClock, closureQuestion, messageBox)
TMQ_CENSUS_SOME(TmqRoutePlanPageServices, fixValid, distance, eventHook, prepareAvoidRoads, clearPlanState,
                clearRouteText, saveSettings, planTo, addToAddressBook, showTip, broadcast, speak, maneuverCount,
                maneuver, remaining, avoidManeuver, avoidedRoadCount, simulating, stopSimulation, trafficFeature,
                mapTips, returnTrip)
TMQ_CENSUS_ALL(TmqSearchServices, searchDistrict, setSearchDistrict, resultCount, clearResults, freeResults, result,
               resultAddress, districtInfo, districtResult, listSubDistricts, districtAt, containingDistrict,
               searchOptions, setSearchOptions, categorySearch, thematicDistricts, thematicPoint, detailAt, centre,
               setCentre, browseMode, setBrowseMode, fixValid, describe, placePath, districtText, pagePoint,
               encodeZcode, decodeZcode, prepareAddressEntry, addAddressEntry, findAddressEntry, deleteAddressEntry,
               historyCount, historyPoint, openPage, back, home, setTransition, saveParams, loadString, showTip,
               eventHook, messageBox, refusalPrompt, drawBitmap, setPredictCity, showBusy, redraw, categoryClickHook,
               setCodeSource)
TMQ_CENSUS_ALL(TmqSettingsPagesServices, loadString, saveParams, clearOftenUsed, clearTrackTable, clearHistoryPositions,
               clearAddressBook, clearHistoryTracks, clearUserCameras, clearRouteFiles, eventHook, clearRoutePoints,
               prepareAvoidRoads, routePointCount, cancelRoute, broadcastState, saveRouteParams, closeRecordingTrack,
               refreshDayNight, resetSettings, installedStyles, redrawMapAll, rebuildPoiCategories, poiCategory,
               setPoiCategoryState, listShownPoiClasses, poiClassLevel, poiSubClasses, setShownPoiClasses,
               drawPoiPicture, setMute, setVolume, playClick, planRoute, avoidCount, avoidEntry, avoidDelete, avoidSave,
               clearRecalcFlag, rebuildRoutePrompt, tellClosureNotAvoidable, routeExit, setRouteExit, rebuildExits,
               pendRouteExits, discardPendingRoads, fitChars, drawRoadSign, killUiTimer, camCount, camGet, camUpdate,
               camAdd, camDelete, camSave, camFindByName, camFindByPosition, describePosition, openPage, browseMode,
               setBrowseMode, centre, setCentre, scaleLevel, setScaleLevel, viewKind, setViewKind, backToPage,
               handleKeyboardKey)
TMQ_CENSUS_ALL(TmqSysPagesServices, pullRecords, openPage, closeProgram, saveSettings, saveUpdateTip, saveUpdateInfo,
               setTransition, playTransition, loadString, drawWarningPicture, routeHeld, routeOption, suspendRoute, enterMap,
               runDebugBatches, mapCentre, pagePoint, describePosition, zcodeOf, districtOf, placePath, scaleLevel,
               routeShare, drawBitmap, linkHost, readDescription, pluginVersion, engineVersion, safetyCode, requestKind,
               progressValue, clearProgress, upgradeChannel, startGps, stopGps, taskFinished, joinTask,
               reopenClosureIndex, redrawTop, startTimer, killTimer, has3d, keepRoute, restoreRoute, vehicleCentre,
               setVehicleCentre, planBetween, regionMissing, provinceName, showBuilding, switchResourceSet,
               fillVersionLabel, startDemoRoute, selectMapTips, hideMapTips, stopMapTipTimers, drawBubble)
TMQ_CENSUS_ALL(TmqThematicPagesServices, openPage, setTransition, playTransition, saveSettings, districtInfo,
               vehiclePoint, districtAtPoint, districtAtLevel, searchDistrict, mirrorButtonImages, distanceTo,
               directionTo, zcodeToPlace, setBrowseMode, setCentre, planRoute, drawText, blitPicture, screenWidth,
               screenHeight)
TMQ_CENSUS_ALL(TmqHmiTravelServices, fixValid, vehicle, distance, storeLocParams)
TMQ_CENSUS_ALL(TmqPoiCategoryServices, dataRoot, resourceRoot, timedDayNight, addTable, selectTable)
TMQ_CENSUS_ALL(TmqPoiHookServices, topPage, pluginNameHook, fullName, supplement, marked, extSearchByName,
               extSearchNear, extSearchInArea, countNear, countInArea)
TMQ_CENSUS_ALL(TmqPluginListServices, fileName, mapCenter, districtAt, levelOne, locationToPoint)
TMQ_CENSUS_ALL(TmqHmiRouteServices, setStart, setDestination, appendVia, addAvoidPoint, clearPlanParts, resetRoute,
               copyStart, copyDestination, viaCount, copyVia, routeStatus, planMode, selectedMode, selectRouteByMode,
               plan, checkPlanPoints, reroute, planReverse, saveRoute, restoreRoute, saveParams, setClosureAvoid,
               getCenter, setCenter, hasRegionTable, describe, fixValid, matchClass, nearestRoadPoint, avoidedRoadCount,
               deleteAvoidedRoads, broadcast, busyPicture, busyText, checkRouteFollowUp, question, messageBox, home,
               back, redraw, openPage, planAndShow, setDestinationAndPlan, pluginReplanHook, playPrompt, speak,
               voicePlay, accumulateTravel, engineScheme, currentPageName, pagePoint, hasPageBelow, typedCodePoint,
               setLabelText, setWidgetVisible, startTimer, killTimer)
TMQ_CENSUS_ALL(TmqHmiOneKeyServices, enabled, speakFirst, request, currentPageName, closePopups, leaveHelp,
               restoreRoute, clearPlanParts, clearAvoidedRoads, resetRoute, backgroundPlanning, joinBackground,
               clearBackgroundPlanning, setHomePageName, home, redraw, raiseWindow, speak, wait, openPage,
               startFromVehicle, setDestination, addAvoidPoint, appendViaPoint, planRoute, setRoutePreference,
               messageBox, voicePlaying, recordCallingLayout, openBrowse)
TMQ_CENSUS_ALL(TmqSettingsMenuServices, describePage, poiCategoryCount, poiCategoryShown, poiAccessMode,
               getRouteOptions, setRouteOptions, lightState, setLightState, stopDayNightTimer, switchResourceSet,
               setStyleChanged, setInputParameter, markPending, hook, hmiState, config, settings, mode, setModeWords)
TMQ_CENSUS_ALL(TmqHmiSettingsServices, getModeWords, setModeWords, usesDataSetPosition, dataSetPosition, setPosition,
               getPosition, setStartName, setMapPoiClasses, setDayNight, setViewKind, setScaleLevel, setRouteOptions,
               applyRouteOptionSet, setPoiDisplayMode, setPoiDistrict, resetPoiClassOrder, regionMissing, districtAt,
               setDialect, setSpeechParameter, setMute, getVolume, setVolume, clearQueryHistory, raiseResourceReload,
               limitHostOptions)
TMQ_CENSUS_ALL(TmqHmiStatusServices, startupComplete, currentPageName, collect, send, statusHook, noticeHook,
               screenSize, surfacePixels)
TMQ_CENSUS_ALL(TmqRegionalTextServices, selectPredictRegion, predictNextChars, topPageId)
TMQ_CENSUS_ALL(TmqThematicServices, districtAtLevel, districtInfo, zcodeToPlace, regionMissing)
TMQ_CENSUS_ALL(TmqVoiceNeighbours, routePresent, routeOptionWord, lockRoute, unlockRoute, buildObjectPrompt,
               remainingDistance, aheadNamesPhrase, cancelRoutePrompts, rearmRoutePrompt, repeatTrafficPrompt)
TMQ_CENSUS_SOME(TmqVoiceHostCallbacks, voiceStart, voiceEnd, setVolume, getVolume, playWave, isBusy, rewriteText,
                takePrompt, rewritePhrases)
TMQ_CENSUS_ALL(TmqHisTrackNeighbours, requestRedraw, resetFollowing, setNoticeOptions, planStart, gpsTime, tickCount,
               voiceCanPlay, voiceEnqueue)
TMQ_CENSUS_ALL(TmqUserCameraNeighbours, vehiclePosition, placeName, noticeAllowed, canPlay, buildNotice)
TMQ_CENSUS_ALL(TmqRestrictNoticeServices, roadClass, now, canPlay, enqueueText, phraseText, routeDistance, promptField,
               linkRecords, linkName, linkText, extract, vehicle, onlineMode, readOnlineBlock)
TMQ_CENSUS_ALL(TmqLocUpdateHooks, ctx, lock_route, unlock_route, route_valid, set_route_valid, lock_guidance,
               unlock_guidance, traffic_update, follow_route, replan_due, hold_voice, release_voice, voice_can_play,
               voice_enqueue, current_track, record_track, check_off_track, check_reminders, online_switch_road)
TMQ_CENSUS_ALL(TmqChargeServices, summaryOn, resetCharges, setSummaryPoint, elementCount, chargeTotal, chargeCount,
               element, roadName, roadNumber, linkLevel, catalogMode, linkListCount, entryRoad, truckParams,
               schemeCount, schemeCharges)
TMQ_CENSUS_ALL(TmqHcMapNeighbours, routeFollow, routeMode, junctionDistance, historyTrackCurrent, routeBounds,
               planDestination, holdVoice, roadAheadView, lockRoute, nextObjectDirection, junctionPicture,
               junctionPictureFailed, junctionPictureSize, drawRouteInWindow, planStart, planWaypoint, planRoutePoint, routeMarkers,
               hasPlannedRoute, routeHoldsRoad, speed, matchedRoadTexts, nearestPoiName, resolvePhrase, canPlay,
               enqueueOwned, hasFollowOverlays, drawFollowOverlays, matchedLink, drawPlannedRoute, drawHeldRoutes,
               layerCallback, drawRoadNotices, drawClosures)
TMQ_CENSUS_ALL(TmqTileHostHooks, host, drawMapSymbol, fillPolygon, allocate, release, lockHandle, lock, unlock,
               drawText)
TMQ_CENSUS_ALL(TmqTileHostServices, createThread, closeThread, createLock, deleteLock, enterLock, leaveLock,
               createEvent, resetEvent, setEvent, deleteEvent, wait, spare11, spare12, readTime)
// The map drawing's layers over the map of a frame, which the host hands in.
TMQ_CENSUS_SOME(TmqMapDrawSettings, traffic, overlay, onlineTiles)
#pragma GCC diagnostic pop

// ---- where the records live ----
TmqTileRenderer* Renderer() {
  TmqEngine* e = tmq_hc_GetEngine();
  return e != nullptr ? static_cast<TmqTileRenderer*>(e->rendererRecord) : nullptr;
}
const void* MapNeighbours() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s != nullptr ? &s->neighbours : nullptr;
}
const void* RendererHooks() {
  TmqTileRenderer* r = Renderer();
  return r != nullptr ? &r->hooks : nullptr;
}
const void* RendererServices() {
  TmqTileRenderer* r = Renderer();
  return r != nullptr ? &r->services : nullptr;
}
const void* MapDrawSettings() {
  TmqTileRenderer* r = Renderer();
  return r != nullptr ? r->mapDraw : nullptr;
}

const std::vector<TmqCensusRecord>& Records() {
  static const std::vector<TmqCensusRecord> kRecords = {
      TMQ_CENSUS_RECORD(TmqSharedServices, "hmi", tmq_ui_SharedServices()),
      TMQ_CENSUS_RECORD(TmqUiServices, "ui", tmq_ui_Services()),
      TMQ_CENSUS_RECORD(TmqHmiClosureServices, "hmi", &tmq_hmi_ClosureServices()),
      TMQ_CENSUS_RECORD(TmqHmiCommandServices, "hmi", &tmq_hmi_CommandServices()),
      TMQ_CENSUS_RECORD(TmqHmiKeyServices, "hmi", &tmq_hmi_KeyServices()),
      TMQ_CENSUS_RECORD(TmqHmiPlaceServices, "hmi", &tmq_hmi_PlaceServices()),
      TMQ_CENSUS_RECORD(TmqHmiReplyServices, "hmi", &tmq_hmi_ReplyServices()),
      TMQ_CENSUS_RECORD(TmqDebugToolServices, "hmi", &tmq_hmi_DebugToolServices()),
      TMQ_CENSUS_RECORD(TmqLaneTestServices, "hmi", &tmq_hmi_LaneTestServices()),
      TMQ_CENSUS_RECORD(TmqScreenshotCaseServices, "hmi", &tmq_hmi_ScreenshotCaseServices()),
      TMQ_CENSUS_RECORD(TmqHmiRefreshServices, "hmi", &tmq_hmi_RefreshServices()),
      TMQ_CENSUS_RECORD(TmqHmiEventServices, "hmi", &tmq_hmi_EventServices()),
      TMQ_CENSUS_RECORD(TmqFmLibraryApi, "hmi", &tmq_hmi_FmLibraryApi()),
      TMQ_CENSUS_RECORD(TmqFmServices, "hmi", &tmq_hmi_FmServices()),
      TMQ_CENSUS_RECORD(TmqPadServices, "hmi", &tmq_hmi_PadServices()),
      TMQ_CENSUS_RECORD(TmqInputServices, "hmi", &tmq_hmi_InputServices()),
      TMQ_CENSUS_RECORD(TmqMapPanelServices, "hmi", &tmq_hmi_PanelServices()),
      TMQ_CENSUS_RECORD(TmqDemoServices, "hmi", &tmq_hmi_DemoServices()),
      TMQ_CENSUS_RECORD(TmqMapViewServices, "hmi", &tmq_hmi_MapViewServices()),
      TMQ_CENSUS_RECORD(TmqTransitionServices, "hmi", &tmq_hmi_TransitionServices()),
      TMQ_CENSUS_RECORD(TmqBrowseServices, "hmi", &tmq_hmi_BrowseServices()),
      TMQ_CENSUS_RECORD(TmqCategoryServices, "hmi", &tmq_hmi_CategoryServices()),
      TMQ_CENSUS_RECORD(TmqMarkerHooks, "hmi", &tmq_hmi_MarkerHooks()),
      TMQ_CENSUS_RECORD(TmqMapPagesServices, "hmi", &tmq_hmi_MapPagesServices()),
      TMQ_CENSUS_RECORD(TmqMapScreenNoticeServices, "hmi", &tmq_hmi_MapScreenNoticeServices()),
      TMQ_CENSUS_RECORD(TmqMapScreenServices, "hmi", &tmq_hmi_MapScreenServices()),
      TMQ_CENSUS_RECORD(TmqMyDataServices, "hmi", &tmq_hmi_MyDataServices()),
      TMQ_CENSUS_RECORD(TmqNearbyPagesServices, "hmi", &tmq_hmi_NearbyPagesServices()),
      TMQ_CENSUS_RECORD(TmqResultBrowseServices, "hmi", &tmq_hmi_ResultBrowseServices()),
      TMQ_CENSUS_RECORD(TmqRoutePageServices, "hmi", &tmq_hmi_RoutePageServices()),
      TMQ_CENSUS_RECORD(TmqRoutePlanPageServices, "hmi", &tmq_hmi_RoutePlanPageServices()),
      TMQ_CENSUS_RECORD(TmqSearchServices, "hmi", &tmq_hmi_SearchServices()),
      TMQ_CENSUS_RECORD(TmqSettingsPagesServices, "hmi", &tmq_hmi_SettingsPagesServices()),
      TMQ_CENSUS_RECORD(TmqSysPagesServices, "hmi", &tmq_hmi_SysPagesServices()),
      TMQ_CENSUS_RECORD(TmqThematicPagesServices, "hmi", &tmq_hmi_ThematicPagesServices()),
      TMQ_CENSUS_RECORD(TmqHmiTravelServices, "hmi", &tmq_hmi_TravelServices()),
      TMQ_CENSUS_RECORD(TmqPoiCategoryServices, "hmi", &tmq_hmi_PoiCategoryServices()),
      TMQ_CENSUS_RECORD(TmqPoiHookServices, "hmi", &tmq_hmi_PoiHookServices()),
      TMQ_CENSUS_RECORD(TmqPluginListServices, "hmi", &tmq_hmi_PluginListServices()),
      TMQ_CENSUS_RECORD(TmqHmiRouteServices, "hmi", &tmq_hmi_RouteServices()),
      TMQ_CENSUS_RECORD(TmqHmiOneKeyServices, "hmi", &tmq_hmi_OneKeyServices()),
      TMQ_CENSUS_RECORD(TmqSettingsMenuServices, "hmi", &tmq_hmi_SettingsMenuServices()),
      TMQ_CENSUS_RECORD(TmqHmiSettingsServices, "hmi", &tmq_hmi_SettingsServices()),
      TMQ_CENSUS_RECORD(TmqHmiStatusServices, "hmi", &tmq_hmi_StatusServices()),
      TMQ_CENSUS_RECORD(TmqRegionalTextServices, "hmi", &tmq_hmi_RegionalTextServices()),
      TMQ_CENSUS_RECORD(TmqThematicServices, "hmi", &tmq_hmi_ThematicServices()),
      TMQ_CENSUS_RECORD(TmqVoiceNeighbours, "voice", tmq_voice_Neighbours()),
      TMQ_CENSUS_RECORD(TmqVoiceHostCallbacks, "voice", tmq_hc_voice_HostCallbacks()),
      TMQ_CENSUS_RECORD(TmqHisTrackNeighbours, "userdata", tmq_ud_track_Neighbours()),
      TMQ_CENSUS_RECORD(TmqUserCameraNeighbours, "userdata", tmq_ud_cam_Neighbours()),
      TMQ_CENSUS_RECORD(TmqRestrictNoticeServices, "userdata", tmq_ud_rn_Services()),
      TMQ_CENSUS_RECORD(TmqLocUpdateHooks, "loc", &tmq_hc_loc_GetUpdateHooks()),
      TMQ_CENSUS_RECORD(TmqChargeServices, "rp", &tmq_hc_rp_ChargeServices()),
      TMQ_CENSUS_RECORD(TmqHcMapNeighbours, "tile", MapNeighbours()),
      TMQ_CENSUS_RECORD(TmqTileHostHooks, "tile", RendererHooks()),
      TMQ_CENSUS_RECORD(TmqTileHostServices, "tile", RendererServices()),
      Named("TmqMapDrawSettings", "tile", MapDrawSettings, kMembers_TmqMapDrawSettings),
  };
  return kRecords;
}

}  // namespace

const TmqCensusRecord* tmq_hmi_CensusRecords(size_t* count) {
  const std::vector<TmqCensusRecord>& records = Records();
  if (count != nullptr) *count = records.size();
  return records.data();
}
