// The avoided-roads store joined to route following: the route detail list's
// "avoid this road" adds the maneuver's link to the store as an avoided road
// of its own, and takes it out again when the re-plan around it fails.
#pragma once

void tmq_ud_JoinAvoidedRoads();
void tmq_ud_PartAvoidedRoads();
