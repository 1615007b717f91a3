// What the shared utilities offer: include this header, or a topic header
// for a single area.
#pragma once

#include "util/clip.h"
#include "util/coordcode.h"
#include "util/corridor.h"
#include "util/des.h"
#include "util/dtmf.h"
#include "util/geo_types.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/maptext.h"
#include "util/md5.h"
#include "util/pinyin.h"
#include "util/polyline.h"
#include "util/sort.h"
#include "util/strings.h"
#include "util/stroke.h"
#include "util/text_fold.h"
#include "util/textconv.h"
#include "util/util_api.h"
#include "util/zcode.h"
