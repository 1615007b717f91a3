// Joins the FM transmitter to the running program: fills the feature's
// services and those the map toolbar, the position event and the bottom bar
// ask of it. Words already filled (by tests) are kept.
#pragma once

void tmq_hmi_JoinFm();
