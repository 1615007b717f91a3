// The HMI commands: the settings record that all pages share, the parameter
// files that keep it across runs, the external command record and its
// dispatcher, the replies and shared-memory lists, the hardware keys, the FM
// transmitter, the regional text services, the update and backup reminders
// and the extra point list, the debug tools.
#pragma once

#include "hmi/commands/dispatcher.h"
#include "hmi/commands/ext_command.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/commands/module_actions.h"
#include "hmi/commands/place_actions.h"
#include "hmi/commands/replies.h"
#include "hmi/debug/debug_tools.h"
#include "hmi/debug/lane_test.h"
#include "hmi/debug/screenshot_cases.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/fm/fm_stations.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/params/param_files.h"
#include "hmi/qr/qr_bitmap.h"
#include "hmi/reminders/old_record.h"
#include "hmi/reminders/plugin_list.h"
#include "hmi/reminders/reminder_dates.h"
#include "hmi/reminders/update_reminder.h"
#include "hmi/routes/home_office.h"
#include "hmi/routes/replan.h"
#include "hmi/routes/route_actions.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/services/one_key.h"
#include "hmi/settings/settings_record.h"
#include "hmi/status/image_share.h"
#include "hmi/status/status_export.h"
#include "hmi/texts/regional_texts.h"
