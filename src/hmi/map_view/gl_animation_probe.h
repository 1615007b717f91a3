// A scripted run's 3-D UI animation through the GL facade (the probe
// gl_animation of a scripted run).
#pragma once

void tmq_hmi_InstallGlAnimationProbe();
