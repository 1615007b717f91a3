// Positioning: the input records of GPS fixes and sensor samples and their queues,
// NMEA 0183 field and sentence parsing, the geometry helpers (headings, line fits,
// projection on a segment, shape and turn tests, cells covering a rectangle), the
// fusion filter's matrix routines, track rings with their line fits, the step
// history and reference fix, the dead-reckoning pose advance, the track-point rings
// of the track upload and the location parameter file; the positioning state with
// its engine-side interface, the per-fix step (sensor step, run modes and GPS
// acceptance, dead-reckoning start, the GPS fusion filter) and the per-fix output
// record.
// The dead-reckoning steps of the sensor run modes, the odometer and gyro calibration,
// the match commit with its position history, the step-history analysis, and the
// seam through which map matching answers the questions of dead reckoning; map
// matching itself (match/).
#pragma once

#include "loc/dr/calibration.h"
#include "loc/dr/calibration_types.h"
#include "loc/dr/dr_pose.h"
#include "loc/dr/dr_steps.h"
#include "loc/engine/fuse_step.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_output.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_seam.h"
#include "loc/engine/run_mode.h"
#include "loc/filter/fusion.h"
#include "loc/filter/matrix.h"
#include "loc/geometry/branch_turns.h"
#include "loc/geometry/cell_cover.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/geometry/shape_tests.h"
#include "loc/geometry/turn_geometry.h"
#include "loc/gps_records.h"
#include "loc/match/match.h"
#include "loc/module/gps_reader.h"
#include "loc/module/loc_fifo.h"
#include "loc/module/loc_input.h"
#include "loc/module/loc_module.h"
#include "loc/module/loc_params.h"
#include "loc/module/sensor_replay.h"
#include "loc/module/track_points.h"
#include "loc/nmea/nmea_fields.h"
#include "loc/nmea/nmea_sentences.h"
#include "loc/track/step_analysis.h"
#include "loc/track/step_history.h"
#include "loc/track/track_ring.h"
