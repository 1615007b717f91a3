// The OpenGL ES wrapper library (libqgl.so): fills the engine's GL context
// record with the entry points of one OpenGL ES flavour over EGL. It draws into
// an off-screen EGL surface (a pbuffer of the context's surface size) on a
// display without a window system (Mesa's surfaceless platform, else the
// default display), so it runs headless with Mesa's software driver.
//
// The configuration value of the context chooses the flavour: 1 gives OpenGL
// ES 1.x (GL kind 5: fixed function with buffer objects), anything else OpenGL
// ES 2.0 (GL kind 6: shaders). When EGL offers no display, configuration or
// context, `qgl_enable` leaves the mode 0 and the table empty, and the engine
// refuses to start GL.
//
// The wrapper keeps the level-0 size and layout of every texture the engine
// defines through the table, so that it can lock a texture: OpenGL ES cannot
// be asked a texture's size.
//
// Host images are EGL images of the engine's GL textures
// (EGL_KHR_gl_texture_2D_image over EGL_KHR_image_base). The context's option
// bit 0 is set only when the display offers both extensions and one such
// image could be made and destroyed at start.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/egl_extensions.h"
#include "platform/gl/gl_context.h"
#include "platform/platform/export.h"

namespace {

constexpr int32_t kKindEs1 = kGlKindBufferObjects;
constexpr int32_t kKindEs2 = kGlKindShaders;

// A texture the engine defined: its level 0 and, while locked, the buffer
// that the unlock uploads.
struct QglTexture {
  int32_t width = 0, height = 0;
  uint32_t format = 0, type = 0;
  int32_t bitsPerPixel = 0;  // 0: a layout the wrapper does not lock
  bool locked = false;
  std::vector<uint8_t> pixels;
};

constexpr uint32_t kTextureUnits = 32;

// The wrapper's record of one context.
struct QglSurface {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  int api = kGlApiEs2;
  // The textures of the GL context by name, and the 2-D texture bound on
  // each unit.
  std::unordered_map<uint32_t, QglTexture> textures;
  uint32_t activeUnit = 0;
  uint32_t bound[kTextureUnits] = {};
  // The host-image calls of the display (null without the extensions) and
  // the host images made, by the name of their texture.
  PFNEGLCREATEIMAGEKHRPROC createImage = nullptr;
  PFNEGLDESTROYIMAGEKHRPROC destroyImage = nullptr;
  std::unordered_map<uint32_t, EGLImageKHR> images;
};

int g_liveDisplays = 0;  // contexts holding the EGL display
int g_offSurfaceOn = 0;  // the last off-surface request

// Entry points of the chosen flavour, looked up once a context is current.
#define QGL_DECLARE_RAW(number, apis, name, result, params, args) result(*g_##name) params = nullptr;
TMQ_GL_ENTRY_POINTS(QGL_DECLARE_RAW)
#undef QGL_DECLARE_RAW
void (*g_GenerateMipmap)(uint32_t) = nullptr;

// The framebuffer entry points the texture lock reads a texture back with:
// OpenGL ES 2.0's own, or those of the OES extension on OpenGL ES 1.x.
struct QglFramebuffers {
  void (*gen)(GLsizei, GLuint*) = nullptr;
  void (*bind)(GLenum, GLuint) = nullptr;
  void (*attach)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
  GLenum (*status)(GLenum) = nullptr;
  void (*drop)(GLsizei, const GLuint*) = nullptr;
};
QglFramebuffers g_framebuffers;

// Thunks: the engine passes the context first; the GL functions do not take it.
#define QGL_DEFINE_THUNK(number, apis, name, result, params, args) \
  result Thunk##name TMQ_GL_WITH_CONTEXT params {                  \
    (void)context;                                                 \
    return g_##name args;                                          \
  }
TMQ_GL_ENTRY_POINTS(QGL_DEFINE_THUNK)
#undef QGL_DEFINE_THUNK

void* LookUp(void* library, const char* name) {
  void* p = library != nullptr ? dlsym(library, name) : nullptr;
  if (p == nullptr) p = reinterpret_cast<void*>(eglGetProcAddress(name));
  return p;
}

EGLDisplay OpenDisplay() {
  using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLint*);
  auto platformDisplay = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay d = EGL_NO_DISPLAY;
  if (platformDisplay != nullptr) d = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d == EGL_NO_DISPLAY) return d;
  if (!eglInitialize(d, nullptr, nullptr)) return EGL_NO_DISPLAY;
  ++g_liveDisplays;
  return d;
}

// The display stays initialised for the life of the process once opened: the
// driver it loaded then stays loaded, and the next context opens it at once.
void CloseDisplay(EGLDisplay d) {
  if (d == EGL_NO_DISPLAY) return;
  if (--g_liveDisplays == 0) eglReleaseThread();
}

// A pbuffer of at least 1 x 1 pixels, made current with the context.
bool MakeSurface(QglSurface* s, int32_t width, int32_t height) {
  if (s->surface != EGL_NO_SURFACE) {
    eglMakeCurrent(s->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(s->display, s->surface);
    s->surface = EGL_NO_SURFACE;
  }
  const EGLint attributes[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1, EGL_NONE};
  s->surface = eglCreatePbufferSurface(s->display, s->config, attributes);
  if (s->surface == EGL_NO_SURFACE) return false;
  return eglMakeCurrent(s->display, s->surface, s->surface, s->context) == EGL_TRUE;
}

void DestroyImages(QglSurface* s) {
  for (const auto& [texture, image] : s->images) s->destroyImage(s->display, image);
  s->images.clear();
}

void Destroy(QglSurface* s) {
  if (s->display != EGL_NO_DISPLAY) {
    DestroyImages(s);
    eglMakeCurrent(s->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s->surface != EGL_NO_SURFACE) eglDestroySurface(s->display, s->surface);
    if (s->context != EGL_NO_CONTEXT) eglDestroyContext(s->display, s->context);
    CloseDisplay(s->display);
  }
  delete s;
}

// An RGB565 surface like the unit's screen (the engine reads its picture back
// in RGB565 by default), with depth and stencil; else the first that draws.
bool ChooseConfig(QglSurface* s, EGLint renderable) {
  // clang-format off
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                               EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5,
                               EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8, EGL_NONE};
  // clang-format on
  constexpr EGLint kMost = 64;
  EGLConfig configs[kMost];
  EGLint found = 0;
  if (!eglChooseConfig(s->display, attributes, configs, kMost, &found) || found < 1) return false;
  s->config = configs[0];
  for (EGLint i = 0; i < found; ++i) {
    EGLint r = 0, g = 0, b = 0;
    eglGetConfigAttrib(s->display, configs[i], EGL_RED_SIZE, &r);
    eglGetConfigAttrib(s->display, configs[i], EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(s->display, configs[i], EGL_BLUE_SIZE, &b);
    if (r == 5 && g == 6 && b == 5) {
      s->config = configs[i];
      break;
    }
  }
  return true;
}

QglSurface* Create(int api, int32_t width, int32_t height) {
  auto* s = new (std::nothrow) QglSurface;
  if (s == nullptr) return nullptr;
  s->api = api;
  s->display = OpenDisplay();
  if (s->display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API)) {
    Destroy(s);
    return nullptr;
  }
  const EGLint renderable = api == kGlApiEs1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
  if (!ChooseConfig(s, renderable)) {
    Destroy(s);
    return nullptr;
  }
  if (tmq_EglOffersHostImages(eglQueryString(s->display, EGL_EXTENSIONS))) {
    s->createImage = reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(eglGetProcAddress("eglCreateImageKHR"));
    s->destroyImage = reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(eglGetProcAddress("eglDestroyImageKHR"));
    if (s->createImage == nullptr || s->destroyImage == nullptr) s->createImage = nullptr, s->destroyImage = nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, api == kGlApiEs1 ? 1 : 2, EGL_NONE};
  s->context = eglCreateContext(s->display, s->config, EGL_NO_CONTEXT, contextAttributes);
  if (s->context == EGL_NO_CONTEXT || !MakeSurface(s, width, height)) {
    Destroy(s);
    return nullptr;
  }
  return s;
}

QglSurface* Of(TmqGlContext* context) { return static_cast<QglSurface*>(context->wrapperData); }

// Bits a pixel of the texture layouts that the lock serves: the packed 16-bit
// ones and RGBA of bytes; 0 for any other.
int32_t LockableBits(uint32_t format, uint32_t type) {
  if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1)
    return 16;
  if (type == GL_UNSIGNED_BYTE && format == GL_RGBA) return 32;
  return 0;
}

// The engine's texture calls pass through to GL and keep the wrapper's record
// of the textures.
void TrackActiveTexture(TmqGlContext* context, uint32_t unit) {
  g_ActiveTexture(unit);
  if (QglSurface* s = Of(context); s != nullptr && unit >= GL_TEXTURE0 && unit - GL_TEXTURE0 < kTextureUnits)
    s->activeUnit = unit - GL_TEXTURE0;
}

void TrackBindTexture(TmqGlContext* context, uint32_t target, uint32_t texture) {
  g_BindTexture(target, texture);
  if (QglSurface* s = Of(context); s != nullptr && target == GL_TEXTURE_2D) s->bound[s->activeUnit] = texture;
}

void TrackTexImage2D(TmqGlContext* context, uint32_t target, int32_t level, int32_t internalFormat, int32_t width,
                     int32_t height, int32_t border, uint32_t format, uint32_t type, const void* pixels) {
  g_TexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
  QglSurface* s = Of(context);
  if (s == nullptr || target != GL_TEXTURE_2D || level != 0 || s->bound[s->activeUnit] == 0) return;
  QglTexture& t = s->textures[s->bound[s->activeUnit]];
  t = QglTexture{};
  if (width <= 0 || height <= 0) return;
  t.width = width, t.height = height, t.format = format, t.type = type;
  t.bitsPerPixel = LockableBits(format, type);
}

void DestroyImageOf(QglSurface* s, uint32_t texture) {
  const auto found = s->images.find(texture);
  if (found == s->images.end()) return;
  s->destroyImage(s->display, found->second);
  s->images.erase(found);
}

void TrackDeleteTextures(TmqGlContext* context, int32_t n, const uint32_t* textures) {
  g_DeleteTextures(n, textures);
  QglSurface* s = Of(context);
  if (s == nullptr || textures == nullptr) return;
  for (int32_t i = 0; i < n; ++i) {
    DestroyImageOf(s, textures[i]);  // the image would keep the texture's storage alive
    s->textures.erase(textures[i]);
    for (uint32_t& b : s->bound)  // GL unbinds a deleted texture
      if (b == textures[i]) b = 0;
  }
}

// A colour channel of 8 bits narrowed to `most` (31, 63, 15 or 1), rounded:
// the inverse of GL's widening.
uint32_t Narrow(uint8_t value, uint32_t most) { return (value * most + 127u) / 255u; }

// Level 0 of the texture as GL holds it now, in the texture's own layout:
// read through a framebuffer as RGBA bytes and packed. False when GL cannot
// attach the texture to a framebuffer.
bool ReadTexture(uint32_t texture, const QglTexture& t, std::vector<uint8_t>* out) {
  const QglFramebuffers& f = g_framebuffers;
  if (f.gen == nullptr || f.bind == nullptr || f.attach == nullptr || f.status == nullptr || f.drop == nullptr ||
      g_ReadPixels == nullptr || g_GetIntegerv == nullptr)
    return false;
  int32_t previous = 0;
  g_GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  f.gen(1, &framebuffer);
  f.bind(GL_FRAMEBUFFER, framebuffer);
  f.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const size_t count = static_cast<size_t>(t.width) * static_cast<size_t>(t.height);
  std::vector<uint8_t> rgba;
  const bool complete = f.status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    rgba.resize(count * 4);
    g_ReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
  f.bind(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  f.drop(1, &framebuffer);
  if (!complete) return false;
  if (t.bitsPerPixel == 32) {
    out->swap(rgba);
    return true;
  }
  out->resize(count * 2);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = rgba.data() + 4 * i;
    uint32_t packed = 0;
    if (t.type == GL_UNSIGNED_SHORT_5_6_5)
      packed = Narrow(p[0], 31) << 11 | Narrow(p[1], 63) << 5 | Narrow(p[2], 31);
    else if (t.type == GL_UNSIGNED_SHORT_4_4_4_4)
      packed = Narrow(p[0], 15) << 12 | Narrow(p[1], 15) << 8 | Narrow(p[2], 15) << 4 | Narrow(p[3], 15);
    else
      packed = Narrow(p[0], 31) << 11 | Narrow(p[1], 31) << 6 | Narrow(p[2], 31) << 1 | Narrow(p[3], 1);
    const auto value = static_cast<uint16_t>(packed);
    std::memcpy(out->data() + 2 * i, &value, sizeof(value));
  }
  return true;
}

int LockTexture(TmqGlContext* context, uint32_t texture, int32_t* width, int32_t* height, int32_t* bitsPerPixel,
                int32_t* rowBytes, void** pixels) {
  QglSurface* s = context != nullptr ? Of(context) : nullptr;
  if (s == nullptr || texture == 0 || g_BindTexture == nullptr || g_TexSubImage2D == nullptr) return -1;
  const auto found = s->textures.find(texture);
  if (found == s->textures.end() || found->second.bitsPerPixel == 0 || found->second.locked) return -1;
  QglTexture& t = found->second;
  const size_t row = static_cast<size_t>(t.width) * static_cast<size_t>(t.bitsPerPixel / 8);
  // The buffer starts as the texture's pixels, so that what the caller does
  // not write stays as it was.
  try {
    if (!ReadTexture(texture, t, &t.pixels)) return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  t.locked = true;
  if (width != nullptr) *width = t.width;
  if (height != nullptr) *height = t.height;
  if (bitsPerPixel != nullptr) *bitsPerPixel = t.bitsPerPixel;
  if (rowBytes != nullptr) *rowBytes = static_cast<int32_t>(row);
  if (pixels != nullptr) *pixels = t.pixels.data();
  return 0;
}

// Uploads the buffer into the texture, rows padded to the 4-byte unpack
// alignment GL keeps by default, and leaves the unit's binding as it was.
int UnlockTexture(TmqGlContext* context, uint32_t texture) {
  QglSurface* s = context != nullptr ? Of(context) : nullptr;
  if (s == nullptr) return -1;
  const auto found = s->textures.find(texture);
  if (found == s->textures.end() || !found->second.locked) return -1;
  QglTexture& t = found->second;
  const size_t row = static_cast<size_t>(t.width) * static_cast<size_t>(t.bitsPerPixel / 8);
  const size_t padded = (row + 3) & ~size_t{3};
  std::vector<uint8_t> aligned;
  const uint8_t* upload = t.pixels.data();
  if (padded != row) {
    aligned.assign(padded * static_cast<size_t>(t.height), 0);
    for (int32_t y = 0; y < t.height; ++y)
      std::memcpy(aligned.data() + padded * static_cast<size_t>(y), t.pixels.data() + row * static_cast<size_t>(y),
                  row);
    upload = aligned.data();
  }
  g_BindTexture(GL_TEXTURE_2D, texture);
  g_TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, t.format, t.type, upload);
  g_BindTexture(GL_TEXTURE_2D, s->bound[s->activeUnit]);
  std::vector<uint8_t>().swap(t.pixels);
  t.locked = false;
  return 0;
}

// A host image of a texture the engine defined (target EGL_GL_TEXTURE_2D_KHR,
// level 0, from the current context): its handle is the texture's name, so
// that the texture lock serves the image. 0 without the extensions, for
// another target, a texture the engine did not define, one that has an image
// already, or when EGL refuses.
intptr_t CreateSharedImage(TmqGlContext* context, int32_t, int32_t, uint32_t target, uint32_t texture, int32_t) {
  QglSurface* s = context != nullptr ? Of(context) : nullptr;
  if (s == nullptr || s->createImage == nullptr || target != EGL_GL_TEXTURE_2D_KHR || texture == 0) return 0;
  if (s->textures.count(texture) == 0 || s->images.count(texture) != 0) return 0;
  const EGLContext current = eglGetCurrentContext();
  if (current != s->context) return 0;
  const EGLint attributes[] = {EGL_GL_TEXTURE_LEVEL_KHR, 0, EGL_IMAGE_PRESERVED_KHR, EGL_TRUE, EGL_NONE};
  const EGLImageKHR image = s->createImage(s->display, current, EGL_GL_TEXTURE_2D_KHR,
                                           reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(texture)),
                                           attributes);
  if (image == EGL_NO_IMAGE_KHR) return 0;
  try {
    s->images.emplace(texture, image);
  } catch (const std::bad_alloc&) {
    s->destroyImage(s->display, image);
    return 0;
  }
  return static_cast<intptr_t>(texture);
}

// Destroys the host image of the handle; the texture stays. An unknown handle
// is ignored.
void ReleaseSharedImage(TmqGlContext* context, int32_t, intptr_t handle) {
  QglSurface* s = context != nullptr ? Of(context) : nullptr;
  if (s == nullptr || handle <= 0 || handle > intptr_t{UINT32_MAX}) return;
  DestroyImageOf(s, static_cast<uint32_t>(handle));
}

// Whether host images work on this context: one made of a 1 x 1 texture and
// destroyed again, GL left as it was.
bool HostImagesWork(TmqGlContext* context) {
  QglSurface* s = Of(context);
  if (s == nullptr || s->createImage == nullptr || g_GenTextures == nullptr || g_TexImage2D == nullptr ||
      g_TexParameteri == nullptr || g_DeleteTextures == nullptr || g_BindTexture == nullptr)
    return false;
  uint32_t texture = 0;
  g_GenTextures(1, &texture);
  TrackBindTexture(context, GL_TEXTURE_2D, texture);
  const uint8_t texel[4] = {};
  TrackTexImage2D(context, GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  g_TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  const intptr_t handle = CreateSharedImage(context, 0, 0, EGL_GL_TEXTURE_2D_KHR, texture, 0);
  ReleaseSharedImage(context, 0, handle);
  TrackBindTexture(context, GL_TEXTURE_2D, 0);
  TrackDeleteTextures(context, 1, &texture);
  if (g_GetError != nullptr)  // GL keeps one error a kind
    for (int i = 0; i < 8 && g_GetError() != GL_NO_ERROR; ++i) {
    }
  return handle != 0;
}

// A new surface of the context's size; after a release, a new GL context too
// (GL objects of the old one are gone).
int ReInit(TmqGlContext* context) {
  QglSurface* s = Of(context);
  if (s == nullptr) {
    s = Create(context->kind >= kKindEs2 ? kGlApiEs2 : kGlApiEs1, context->surfaceWidth, context->surfaceHeight);
    context->wrapperData = s;
    return s != nullptr ? 0 : -1;
  }
  return MakeSurface(s, context->surfaceWidth, context->surfaceHeight) ? 0 : -1;
}

void Release(TmqGlContext* context) {
  if (QglSurface* s = Of(context)) Destroy(s);
  context->wrapperData = nullptr;
}

void SurfaceBegin(TmqGlContext* context) {
  QglSurface* s = Of(context);
  if (s == nullptr) return;
  eglMakeCurrent(s->display, s->surface, s->surface, s->context);
  if (g_Finish != nullptr) g_Finish();
}

void SurfaceEnd(TmqGlContext* context, int32_t, int32_t) {
  if (Of(context) != nullptr && g_Flush != nullptr) g_Flush();
}

// Looks the entry points of the flavour up and fills their slots.
void FillTable(TmqGlContext* context, int api) {
  void* library = dlopen(api == kGlApiEs1 ? "libGLESv1_CM.so.1" : "libGLESv2.so.2", RTLD_LAZY | RTLD_LOCAL);
#define QGL_FILL_SLOT(number, apis, name, result, params, args)                                       \
  if ((apis)&api) {                                                                                   \
    g_##name = reinterpret_cast<decltype(g_##name)>(LookUp(library, "gl" #name));                     \
    if (g_##name != nullptr) context->funcs.slot[number] = reinterpret_cast<TmqGlProc>(&Thunk##name); \
  }
  TMQ_GL_ENTRY_POINTS(QGL_FILL_SLOT)
#undef QGL_FILL_SLOT
  const char* suffix = api == kGlApiEs1 ? "OES" : "";
  const auto framebufferCall = [&](const char* name) { return LookUp(library, (std::string(name) + suffix).c_str()); };
  g_framebuffers.gen = reinterpret_cast<decltype(g_framebuffers.gen)>(framebufferCall("glGenFramebuffers"));
  g_framebuffers.bind = reinterpret_cast<decltype(g_framebuffers.bind)>(framebufferCall("glBindFramebuffer"));
  g_framebuffers.attach = reinterpret_cast<decltype(g_framebuffers.attach)>(framebufferCall("glFramebufferTexture2D"));
  g_framebuffers.status =
      reinterpret_cast<decltype(g_framebuffers.status)>(framebufferCall("glCheckFramebufferStatus"));
  g_framebuffers.drop = reinterpret_cast<decltype(g_framebuffers.drop)>(framebufferCall("glDeleteFramebuffers"));
  if (api == kGlApiEs2) {
    g_GenerateMipmap = reinterpret_cast<void (*)(uint32_t)>(LookUp(library, "glGenerateMipmap"));
    if (g_GenerateMipmap != nullptr)
      context->funcs.slot[kGlSlotGenerateMipmap] = reinterpret_cast<TmqGlProc>(g_GenerateMipmap);
  }
  // The texture calls that the texture lock follows.
  if (g_ActiveTexture != nullptr)
    context->funcs.slot[kGlSlotActiveTexture] = reinterpret_cast<TmqGlProc>(&TrackActiveTexture);
  if (g_BindTexture != nullptr)
    context->funcs.slot[kGlSlotBindTexture] = reinterpret_cast<TmqGlProc>(&TrackBindTexture);
  if (g_TexImage2D != nullptr) context->funcs.slot[kGlSlotTexImage2D] = reinterpret_cast<TmqGlProc>(&TrackTexImage2D);
  if (g_DeleteTextures != nullptr)
    context->funcs.slot[kGlSlotDeleteTextures] = reinterpret_cast<TmqGlProc>(&TrackDeleteTextures);
  context->funcs.slot[kGlSlotReInit] = reinterpret_cast<TmqGlProc>(&ReInit);
  context->funcs.slot[kGlSlotRelease] = reinterpret_cast<TmqGlProc>(&Release);
  // The library stays loaded with the wrapper: the slots point into it.
}

}  // namespace

// Fills the context: mode, GL kind, hooks and the entry-point table. The
// result is not used by the engine; a context that cannot be served keeps
// mode 0 and an empty table.
NAVI_EXPORT int qgl_enable(TmqGlContext* context, void* /*hostRecord*/) {
  if (context == nullptr) return -1;
  if (context->wrapperData != nullptr) Release(context);
  const int api = context->configValue == 1 ? kGlApiEs1 : kGlApiEs2;
  QglSurface* s = Create(api, context->surfaceWidth, context->surfaceHeight);
  if (s == nullptr) {
    std::fprintf(stderr, "qgl: no OpenGL ES %d context from EGL (error 0x%x)\n", api == kGlApiEs1 ? 1 : 2,
                 static_cast<unsigned>(eglGetError()));
    return -1;
  }
  context->wrapperData = s;
  context->mode = kGlModeHooks;
  context->kind = static_cast<int8_t>(api == kGlApiEs1 ? kKindEs1 : kKindEs2);
  context->options = 0;
  context->binaryShaders = 0;  // the engine compiles its built-in sources
  context->surfaceBegin = &SurfaceBegin;
  context->surfaceEnd = &SurfaceEnd;
  context->lockTexture = &LockTexture;
  context->unlockTexture = &UnlockTexture;
  context->createSharedImage = &CreateSharedImage;
  context->releaseSharedImage = &ReleaseSharedImage;
  FillTable(context, api);
  if (HostImagesWork(context)) context->options |= kGlOptionSharedImages;
  return 0;
}

// Off-screen drawing: this wrapper draws only into off-screen surfaces, so the
// request is recorded and always granted.
NAVI_EXPORT int qgl_EnableOffSurface(int on, void* /*glRecord*/) {
  g_offSurfaceOn = on != 0 ? 1 : 0;
  return 0;
}

// Replaces the context's off-screen surface by one of the given size and makes
// it current; the context's surface size follows. 0, or -1 when EGL refuses.
NAVI_EXPORT int qgl_SetSurface(TmqGlContext* context, int32_t width, int32_t height) {
  if (context == nullptr || Of(context) == nullptr || width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF)
    return -1;
  context->surfaceWidth = static_cast<int16_t>(width);
  context->surfaceHeight = static_cast<int16_t>(height);
  return MakeSurface(Of(context), width, height) ? 0 : -1;
}
