// The guidance and voice side of the HMI's service records: what the map
// toolbar, the position event, the guidance panels, the route and settings
// pages and the key handlers ask of route following, the simulated drive and
// the voice module.
#pragma once

#include <cstdint>

// Fills the guidance and voice words of the HMI's records that are still empty.
void tmq_hmi_JoinGuidanceServices();

// Start-up: gives the map module the size of the junction pictures, which
// switches the junction pictures on when the data set holds pictures of it.
void tmq_hmi_SetJunctionPictureSize();

// The voice queue's request form of the page services: kind 0 a phrase by
// number, kind 1 a GBK text; the voice module's answer (0 queued).
int tmq_hmi_QueueVoicePrompt(int kind, int phrase, const char* text, int priority);
