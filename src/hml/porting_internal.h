// Private helpers of the porting layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hml/porting.h"

const TmqPortUiOps& port_ui();
void port_free_text_fonts();
void port_free_symbol_font();
// GBK bytes to UTF-16, terminated; returns the units written.
size_t port_gbk_to_utf16(const char* gbk, size_t len, char16_t* out, size_t capacity);
