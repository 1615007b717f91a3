// A scripted run's hold of the GL map (the probe set_gl_stand_in of a scripted run).
#pragma once

void tmq_hmi_InstallGlStandInProbe();
