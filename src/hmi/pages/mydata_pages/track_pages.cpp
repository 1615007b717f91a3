// The track record pages M2 and M21 (being built).
#include "hmi/pages/mydata_pages/mydata_kit.h"
void tmq_hmi_JoinTrackPages() {}
