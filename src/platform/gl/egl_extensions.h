// The EGL extensions the GL wrapper needs for host images, read from a
// display's extension list.
#pragma once

#include <cstring>

// Whether the space-separated list names the extension exactly.
inline bool tmq_EglListsExtension(const char* list, const char* name) {
  if (list == nullptr || name == nullptr || *name == 0) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == 0 || p[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// Host images of GL textures: EGL images (EGL_KHR_image_base) made from 2-D
// textures (EGL_KHR_gl_texture_2D_image).
inline bool tmq_EglOffersHostImages(const char* list) {
  return tmq_EglListsExtension(list, "EGL_KHR_image_base") && tmq_EglListsExtension(list, "EGL_KHR_gl_texture_2D_image");
}
