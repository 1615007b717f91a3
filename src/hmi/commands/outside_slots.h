// Fills the HMI's words of the outside service table (HMI data block 10);
// words already filled are kept, and nothing happens before the data blocks
// exist.
#pragma once

void tmq_hmi_FillOutsideSlots();
