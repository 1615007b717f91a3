// The HMI start-up shell as other folders see it: the shell's services, the
// configuration record and its fields, and the HMI data blocks.
#pragma once

// Byte positions of the fields of the configuration record TmqHmiConfig.
#include "core/shell/config_fields.h"

// The HMI data blocks.
#include "core/shell/hmi_blocks.h"

// The configuration record TmqHmiConfig and its enciphered container.
#include "core/shell/hmi_config.h"

// The HMI start-up shell.
#include "core/shell/shell.h"
