// The user-data stores: the common file format and file layer (file/), the
// store framework shared by every store (store/).
#pragma once

#include "userdata/file/ud_file.h"
#include "userdata/file/ud_file_api.h"
#include "userdata/file/ud_header.h"
#include "userdata/store/store_framework.h"
#include "userdata/ud_status.h"
