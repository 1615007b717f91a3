// The import of the older route-parameter file "RPParams.qvd" into route
// schemes: its headed forms (1244- or 620-byte records) and its oldest,
// headerless form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "userdata/route/scheme_records.h"

// Converts the first `capacity` records of the older file's bytes whose start
// and destination are set (capacity -1: all). False when the bytes are not
// an older file this store reads (nothing converted).
bool tmq_ud_rs_ConvertOldFile(const uint8_t* bytes, size_t size, int32_t capacity, std::vector<TmqSchemeEntry>* out);
