// The resource layer (pools, files, zip archives, images, RGB565 scaling),
// the porting layer and the picture service of the location-code module.
#pragma once

#include "hml/hml_context.h"
#include "hml/hml_file.h"
#include "hml/hml_host.h"
#include "hml/hml_image.h"
#include "hml/hml_scale.h"
#include "hml/hml_zip.h"
#include "hml/picture.h"
#include "hml/porting.h"
