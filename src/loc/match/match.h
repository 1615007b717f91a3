// Map matching: the link reader and link fetch over the road network, projection
// onto shapes, link-end tests, chain lookups, the candidate evaluation and choice
// with the route check, carrying the position along the road, the per-fix driver
// with its seam answers, and the nearby-road list.
#pragma once

#include "loc/match/attribute_queries.h"
#include "loc/match/candidate_choice.h"
#include "loc/match/candidate_eval.h"
#include "loc/match/carry_forward.h"
#include "loc/match/chain_lookups.h"
#include "loc/match/chains_ahead.h"
#include "loc/match/crossing_choice.h"
#include "loc/match/link_end_tests.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "loc/match/match_driver.h"
#include "loc/match/nearby_roads.h"
#include "loc/match/path_expansion.h"
#include "loc/match/path_sets.h"
#include "loc/match/road_trails.h"
#include "loc/match/route_check.h"
#include "loc/match/seam_answers.h"
#include "loc/match/shape_projection.h"
