// The drawing members of the HMI's service records, served by the widget
// toolkit's 2-D drawing facade. Members already filled are kept.
#pragma once

void tmq_hmi_InstallPageDrawServices();
