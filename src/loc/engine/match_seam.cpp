// Questions to map matching through its seam; "no road" while it is not installed.
#include "loc/engine/match_seam.h"

#include "loc/engine/loc_state.h"

int tmq_loc_SeamRoadQualifies(const TmqLocState* s) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->road_qualifies) ? m->road_qualifies(m->ctx, s) : 0;
}

int tmq_loc_SeamRoadLocalDirection(const TmqLocState* s, double* bearing, double* direction) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->road_local_direction) ? m->road_local_direction(m->ctx, s, bearing, direction) : -1;
}

int tmq_loc_SeamReadLinkShape(const TmqLocState* s, int32_t cell, int16_t link, TmqMapPoint* points, int max) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->read_link_shape) ? m->read_link_shape(m->ctx, cell, link, points, max) : -1;
}

int tmq_loc_SeamLinksConnected(const TmqLocState* s, int16_t link_a, int32_t cell_a, int16_t link_b, int32_t cell_b) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->links_connected) ? m->links_connected(m->ctx, link_a, cell_a, link_b, cell_b) : 0;
}

int tmq_loc_SeamRouteAreaOrder(const TmqLocState* s, int16_t link, int32_t cell) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->route_area_order) ? m->route_area_order(m->ctx, link, cell) : 0;
}

void tmq_loc_SeamMarkRoutePassed(const TmqLocState* s, int32_t cell, int16_t link, int16_t direction) {
  const TmqLocMatchSeam* m = s->seam;
  if (m && m->mark_route_passed) m->mark_route_passed(m->ctx, cell, link, direction);
}

int tmq_loc_SeamLinkSide(const TmqLocState* s, int32_t cell, int16_t link, int16_t direction) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->link_side) ? m->link_side(m->ctx, cell, link, direction) : 0;
}

int tmq_loc_SeamCandidateLinks(const TmqLocState* s, int32_t* cells, int16_t* links, int max) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->candidate_links) ? m->candidate_links(m->ctx, cells, links, max) : 0;
}

int tmq_loc_SeamMatch(TmqLocState* s, const TmqGpsFix* fix) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->match) ? m->match(m->ctx, s, fix) : 0;
}

void tmq_loc_SeamRoadFollowCheck(TmqLocState* s, const TmqGpsFix* fix) {
  const TmqLocMatchSeam* m = s->seam;
  if (m && m->road_follow_check) m->road_follow_check(m->ctx, s, fix);
}

int tmq_loc_SeamRoadFollowAdvance(TmqLocState* s) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->road_follow_advance) ? m->road_follow_advance(m->ctx, s) : -1;
}

int tmq_loc_SeamQuickRelock(TmqLocState* s) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->quick_relock) ? m->quick_relock(m->ctx, s) : -1;
}

int tmq_loc_SeamCandidateChosen(const TmqLocState* s) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->candidate_chosen) ? m->candidate_chosen(m->ctx, s) : 0;
}

int tmq_loc_SeamScoreRoads(TmqLocState* s, const TmqLocRefFix* ref, TmqLocRoadScore* out) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->score_roads) ? m->score_roads(m->ctx, s, ref, out) : -1;
}

void tmq_loc_SeamSetLockedRoad(TmqLocState* s, int32_t cell, int16_t link) {
  const TmqLocMatchSeam* m = s->seam;
  if (m && m->set_locked_road) m->set_locked_road(m->ctx, s, cell, link);
}

int tmq_loc_SeamRoadFollowed(const TmqLocState* s, int32_t cell, int16_t link) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->road_followed) ? m->road_followed(m->ctx, s, cell, link) : 0;
}

int tmq_loc_SeamNearRoadEnd(const TmqLocState* s) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->near_road_end) ? m->near_road_end(m->ctx, s) : 0;
}

int tmq_loc_SeamLastLockRecord(const TmqLocState* s, int16_t* heading_diff, double* distance) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->last_lock_record) ? m->last_lock_record(m->ctx, s, heading_diff, distance) : -1;
}

int tmq_loc_SeamScoreFollowed(TmqLocState* s, TmqMapPoint at, int32_t heading, int32_t* count, TmqLocRoadScore* out) {
  const TmqLocMatchSeam* m = s->seam;
  *count = 0;
  return (m && m->score_followed) ? m->score_followed(m->ctx, s, at, heading, count, out) : -1;
}

int tmq_loc_SeamFollowedCount(const TmqLocState* s) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->followed_count) ? m->followed_count(m->ctx) : 0;
}

void tmq_loc_SeamSaveLockedPos(const TmqLocState* s, const TmqLocRoadScore* road, int32_t heading) {
  const TmqLocMatchSeam* m = s->seam;
  if (m && m->save_locked_pos) m->save_locked_pos(m->ctx, road, heading);
}

void tmq_loc_SeamFollowOnly(const TmqLocState* s, int32_t cell, int16_t link) {
  const TmqLocMatchSeam* m = s->seam;
  if (m && m->follow_only) m->follow_only(m->ctx, cell, link);
}

int tmq_loc_SeamSideRoads(const TmqLocState* s, TmqLocSideRoad* out, int max) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->side_roads) ? m->side_roads(m->ctx, s, out, max) : 0;
}

int tmq_loc_SeamMainRoadCrossed(const TmqLocState* s, TmqMapPoint a, TmqMapPoint b, int32_t half) {
  const TmqLocMatchSeam* m = s->seam;
  return (m && m->main_road_crossed) ? m->main_road_crossed(m->ctx, s, a, b, half) : 0;
}

int tmq_loc_SeamTurnShapeMatch(TmqLocState* s, int32_t first, int* shift_again) {
  const TmqLocMatchSeam* m = s->seam;
  return m && m->turn_shape_match ? m->turn_shape_match(m->ctx, s, first, shift_again) : -1;
}

int tmq_loc_SeamPushRoadHistory(TmqLocState* s) {
  const TmqLocMatchSeam* m = s->seam;
  return m && m->push_road_history ? m->push_road_history(m->ctx, s) : 0;
}

int tmq_loc_SeamCarryAlong(TmqLocState* s, double metres, double heading, double turn) {
  const TmqLocMatchSeam* m = s->seam;
  return m && m->carry_along ? m->carry_along(m->ctx, s, metres, heading, turn) : -1;
}
