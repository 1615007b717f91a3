// The HMI's own slots of the HMI service table (data block 7). Slots already
// filled are kept; without the data blocks nothing happens.
#pragma once

void tmq_hmi_FillServiceSlots();
