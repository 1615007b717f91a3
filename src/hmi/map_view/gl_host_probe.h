// A scripted run's calls of the GL facade's operations as a host makes them
// (the probe gl_host of a scripted run).
#pragma once

void tmq_hmi_InstallGlHostProbe();
