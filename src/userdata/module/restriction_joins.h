// The restriction notices joined to the drive: their services filled from
// positioning, route planning, the map data and voice, the list rebuilt for
// a new route and the notice ahead updated on every fix.
#pragma once

// Lays out the notices' memory and fills their services; Part undoes both.
void tmq_ud_rn_JoinDriving();
void tmq_ud_rn_PartDriving();
// A new route: the list is rebuilt.
void tmq_ud_rn_NewRouteStep();
// One fix: the notice ahead for the vehicle's distance along the route.
void tmq_ud_rn_FixStep();
