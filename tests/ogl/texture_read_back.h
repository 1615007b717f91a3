// Textures defined through the GL context's table (so that the wrapper knows
// them) and read back through a framebuffer object (OpenGL ES 2.0).
#pragma once

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdint>
#include <vector>

#include "platform/gl/gl_context.h"
#include "tile/ogl/core/gl_calls.h"

namespace texture_read_back {

// A texture of w x h in the layout (format, type), nearest filters, its level
// 0 from pixels (null: undefined contents); it stays bound.
inline uint32_t Define(TmqGlContext* c, int32_t w, int32_t h, uint32_t format, uint32_t type, const void* pixels) {
  uint32_t texture = 0;
  gl::GenTextures(c, 1, &texture);
  gl::BindTexture(c, GL_TEXTURE_2D, texture);
  gl::TexImage2D(c, GL_TEXTURE_2D, 0, static_cast<int32_t>(format), w, h, 0, format, type, pixels);
  gl::TexParameteri(c, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(c, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

// Level 0 of the texture as RGBA bytes, top row of the texture (row 0) first;
// empty when the framebuffer cannot take it. The framebuffer binding is left 0.
inline std::vector<uint8_t> Read(uint32_t texture, int32_t w, int32_t h) {
  static void* const library = dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return {};
  auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(dlsym(library, "glGenFramebuffers"));
  auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(dlsym(library, "glBindFramebuffer"));
  auto attach =
      reinterpret_cast<void (*)(GLenum, GLenum, GLenum, GLuint, GLint)>(dlsym(library, "glFramebufferTexture2D"));
  auto status = reinterpret_cast<GLenum (*)(GLenum)>(dlsym(library, "glCheckFramebufferStatus"));
  auto read =
      reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(dlsym(library, "glReadPixels"));
  auto drop = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(dlsym(library, "glDeleteFramebuffers"));
  if (gen == nullptr || bind == nullptr || attach == nullptr || status == nullptr || read == nullptr || drop == nullptr)
    return {};
  GLuint framebuffer = 0;
  gen(1, &framebuffer);
  bind(GL_FRAMEBUFFER, framebuffer);
  attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  std::vector<uint8_t> pixels;
  if (status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    pixels.resize(static_cast<size_t>(w) * h * 4);
    read(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  bind(GL_FRAMEBUFFER, 0);
  drop(1, &framebuffer);
  return pixels;
}

// RGBA bytes of a 5-6-5 pixel, each channel widened as GL widens it.
inline std::vector<int> Rgb565(uint16_t p) {
  const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

}  // namespace texture_read_back
