// The platform layer's services other than windows and drawing: include this to
// get all of them.
#pragma once

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/device.h"
#include "platform/export.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "platform/instance.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/udp.h"
