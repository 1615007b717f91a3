// The pages' small string toolkit.
#pragma once

// The pages' small string toolkit.
#include "ui/text/text_utils.h"
