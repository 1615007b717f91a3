// Positioning: the input records of GPS fixes and sensor samples, and NMEA 0183
// field and sentence parsing.
#pragma once

#include "loc/gps_records.h"
#include "loc/nmea/nmea_fields.h"
#include "loc/nmea/nmea_sentences.h"
