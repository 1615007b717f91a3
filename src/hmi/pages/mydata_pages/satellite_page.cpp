// The satellite information page M3 (being built).
#include "hmi/pages/mydata_pages/mydata_kit.h"
void tmq_hmi_JoinSatellitePage() {}
