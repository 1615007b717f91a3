// The hidden settings page M4 (being built).
#include "hmi/pages/mydata_pages/mydata_kit.h"
void tmq_hmi_JoinHiddenSettingsPage() {}
