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
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/gl/gl_context.h"
#include "platform/platform/export.h"

namespace {

constexpr int32_t kKindEs1 = kGlKindBufferObjects;
constexpr int32_t kKindEs2 = kGlKindShaders;

// The wrapper's record of one context.
struct QglSurface {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  int api = kGlApiEs2;
};

int g_liveDisplays = 0;  // contexts holding the EGL display
int g_offSurfaceOn = 0;  // the last off-surface request

// Entry points of the chosen flavour, looked up once a context is current.
#define QGL_DECLARE_RAW(number, apis, name, result, params, args) result(*g_##name) params = nullptr;
TMQ_GL_ENTRY_POINTS(QGL_DECLARE_RAW)
#undef QGL_DECLARE_RAW
void (*g_GenerateMipmap)(uint32_t) = nullptr;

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

void Destroy(QglSurface* s) {
  if (s->display != EGL_NO_DISPLAY) {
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
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, api == kGlApiEs1 ? 1 : 2, EGL_NONE};
  s->context = eglCreateContext(s->display, s->config, EGL_NO_CONTEXT, contextAttributes);
  if (s->context == EGL_NO_CONTEXT || !MakeSurface(s, width, height)) {
    Destroy(s);
    return nullptr;
  }
  return s;
}

QglSurface* Of(TmqGlContext* context) { return static_cast<QglSurface*>(context->wrapperData); }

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
  if (api == kGlApiEs2) {
    g_GenerateMipmap = reinterpret_cast<void (*)(uint32_t)>(LookUp(library, "glGenerateMipmap"));
    if (g_GenerateMipmap != nullptr)
      context->funcs.slot[kGlSlotGenerateMipmap] = reinterpret_cast<TmqGlProc>(g_GenerateMipmap);
  }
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
  FillTable(context, api);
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
