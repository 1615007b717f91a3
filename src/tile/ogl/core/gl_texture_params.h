// What the texture owners share: the GL upload format of a pixel layout and
// the setting of a texture parameter through either entry point the table has.
#pragma once

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_enums.h"

enum class TmqGlPixels { kRgb, kRgba, kRgb565 };

// Upload format and type of a layout, each through the translation hook.
inline void tmq_gl_UploadFormat(const TmqGlContext* c, TmqGlPixels p, uint32_t* format, uint32_t* type) {
  *format = gl::Enum(c, p == TmqGlPixels::kRgba ? gl_enum::kRgba : gl_enum::kRgb);
  *type = gl::Enum(c, p == TmqGlPixels::kRgb565 ? gl_enum::kUnsignedShort565 : gl_enum::kUnsignedByte);
}

// A parameter of the bound 2-D texture: through glTexParameterx when `fixedFirst`
// and the table has it, else glTexParameteri when it has that, else glTexParameterx.
inline void tmq_gl_TexParameter(TmqGlContext* c, uint32_t pname, int32_t value, bool fixedFirst) {
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  if ((fixedFirst && gl::HasTexParameterx(c)) || !gl::HasTexParameteri(c))
    gl::TexParameterx(c, target, gl::Enum(c, pname), value);
  else
    gl::TexParameteri(c, target, gl::Enum(c, pname), value);
}
