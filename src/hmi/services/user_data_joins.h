// The HMI's services that reach the user-data stores and the settings: the
// avoided road shown on the avoid confirmation map, the stores behind the
// browse, my-data, settings and system pages. Joined after the pages' own
// joins, so that these services take the stores' side.
#pragma once

void tmq_hmi_JoinUserDataServices();
