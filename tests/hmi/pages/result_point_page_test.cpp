#include <gtest/gtest.h>

#include "browse_pages_fixture.h"
