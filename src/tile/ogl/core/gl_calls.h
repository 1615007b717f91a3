// Calls into the GL context's entry-point table, one inline function per named
// slot (gl::BindTexture(context, target, texture) ...). A slot the wrapper left
// empty does nothing and answers 0: the start-up check refuses tables that lack
// a required entry point, and the optional ones are skipped where absent.
#pragma once

#include "platform/gl.h"

namespace gl {

#define TMQ_GL_DEFINE_CALL(number, apis, name, result, params, args)           \
  inline result name TMQ_GL_WITH_CONTEXT params {                              \
    const TmqGlProc p = context->funcs.slot[number];                           \
    if (p == nullptr) return result();                                         \
    return reinterpret_cast<TmqGl##name##Fn>(p) TMQ_GL_ARGS_WITH_CONTEXT args; \
  }                                                                            \
  inline bool Has##name(const TmqGlContext* context) { return context->funcs.slot[number] != nullptr; }
TMQ_GL_ENTRY_POINTS(TMQ_GL_DEFINE_CALL)
#undef TMQ_GL_DEFINE_CALL

// glGenerateMipmap takes only the target.
inline void GenerateMipmap(TmqGlContext* context, uint32_t target) {
  const TmqGlProc p = context->funcs.slot[kGlSlotGenerateMipmap];
  if (p != nullptr) reinterpret_cast<TmqGlGenerateMipmapFn>(p)(target);
}
inline bool HasGenerateMipmap(const TmqGlContext* context) {
  return context->funcs.slot[kGlSlotGenerateMipmap] != nullptr;
}

// A standard enumerant through the wrapper's translation hook, when it has one.
inline uint32_t Enum(const TmqGlContext* context, uint32_t value) {
  const TmqGlProc p = context->funcs.slot[kGlSlotTranslate];
  return p != nullptr ? reinterpret_cast<TmqGlTranslateFn>(p)(value) : value;
}

}  // namespace gl
