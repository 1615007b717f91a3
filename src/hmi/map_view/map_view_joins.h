// Joins the map-page services to the map-view module and the route commands'
// services.
#pragma once

void tmq_hmi_JoinMapView();
