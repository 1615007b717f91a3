// The check of the wrapper's entry-point table and the GL error record.
#include <algorithm>
#include <cstring>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"

namespace {

// Checks that a context's entry-point table holds the functions its kind needs, and keeps the
// error record of the GL core. The check goes through groups of slots chosen by the context kind
// and stops at the first group with a gap, which it records as an error. The record holds one
// error at a time: later ones are dropped until tmq_gl_GetLastError has read and cleared it. The
// two accessors pass null through, so callers can test their result without testing the engine
// first.
constexpr const char* kSource = "tmq_gl_Init";

// Needed by contexts of every kind.
constexpr int kCommon[] = {kGlSlotBindTexture,    kGlSlotBlendFunc,  kGlSlotClear,         kGlSlotClearColor,
                           kGlSlotDeleteTextures, kGlSlotDepthFunc,  kGlSlotDisable,       kGlSlotDrawArrays,
                           kGlSlotDrawElements,   kGlSlotEnable,     kGlSlotGenTextures,   kGlSlotGetError,
                           kGlSlotReadPixels,     kGlSlotTexImage2D, kGlSlotTexSubImage2D, kGlSlotViewport};
// Needed for kinds below 3 only.
constexpr int kFloatFixedFunction[] = {kGlSlotColor4f,           kGlSlotDisableClientState,
                                       kGlSlotEnableClientState, kGlSlotLoadIdentity,
                                       kGlSlotMatrixMode,        kGlSlotMultMatrixf,
                                       kGlSlotPopMatrix,         kGlSlotPushMatrix,
                                       kGlSlotRotatef,           kGlSlotScalef,
                                       kGlSlotTexCoordPointer,   kGlSlotTranslatef,
                                       kGlSlotVertexPointer,     kGlSlotLightfv,
                                       kGlSlotLightModelfv,      kGlSlotMaterialfv,
                                       kGlSlotNormalPointer};
// Needed for every kind below kGlKindShaders, in addition to the float group where that applies.
constexpr int kFixedPoint[] = {kGlSlotClearColorx, kGlSlotColor4x, kGlSlotMultMatrixx, kGlSlotLightModelx,
                               kGlSlotRotatex,     kGlSlotScalex,  kGlSlotTranslatex};
// Slots accepted in place of kGlSlotTexParameterx and kGlSlotTexParameteri: one filled slot of
// each pair is enough.
constexpr int kTexParameterxAlternative = 41;
constexpr int kTexParameterfAlternative = 85;
constexpr int kBufferObjects[] = {kGlSlotGenBuffers, kGlSlotBindBuffer, kGlSlotBufferData, kGlSlotBufferSubData,
                                  kGlSlotDeleteBuffers};
// Needed from kGlKindShaders upwards. A single empty slot fails the whole check, even for a
// function that a given program may never call.
constexpr int kShader[] = {kGlSlotAttachShader,
                           kGlSlotCompileShader,
                           kGlSlotCreateProgram,
                           kGlSlotCreateShader,
                           kGlSlotDeleteShader,
                           kGlSlotDeleteProgram,
                           kGlSlotDisableVertexAttribArray,
                           kGlSlotEnableVertexAttribArray,
                           kGlSlotGetAttribLocation,
                           kGlSlotGetProgramiv,
                           kGlSlotGetProgramInfoLog,
                           kGlSlotGetShaderiv,
                           kGlSlotGetShaderInfoLog,
                           kGlSlotGetUniformLocation,
                           kGlSlotLinkProgram,
                           kGlSlotShaderBinary,
                           kGlSlotShaderSource,
                           kGlSlotUniform1i,
                           kGlSlotUniform4f,
                           kGlSlotUniformMatrix4fv,
                           kGlSlotUseProgram,
                           kGlSlotVertexAttribPointer};

// The array is taken by reference so that its length N is deduced; a group can grow without a
// count to keep in step.
template <size_t N>
bool AllPresent(const TmqGlContext* c, const int (&slots)[N]) {
  for (int s : slots)
    if (c->funcs.slot[s] == nullptr) return false;
  return true;
}

// Function and source name are the same for every failure, so the line passed in is what tells
// which group had the gap.
int Missing(TmqGlContext* c, int line) {
  tmq_gl_SetError(c->state, TMQ_GL_NO_ENTRY, line, "tmq_gl_CheckGlFuncPoints", kSource);
  return TMQ_GL_NO_ENTRY;
}

// Cuts the name to kGlNameChars - 1 characters and always ends it with a zero; a null source gives
// an empty string. The target needs room for kGlNameChars.
void CopyName(char* to, const char* from) {
  const size_t n = from != nullptr ? std::min<size_t>(std::strlen(from), kGlNameChars - 1) : 0;
  if (n > 0) std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

TmqGlContext* tmq_gl_ContextOf(const TmqEngine* engine) { return engine != nullptr ? engine->glContext : nullptr; }

TmqGlState* tmq_gl_StateOf(const TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  return c != nullptr ? c->state : nullptr;
}

int tmq_gl_CheckGlFuncPointsWith(TmqGlContext* c, bool bufferObjects) {
  const int kind = c->kind;
  if (!AllPresent(c, kCommon)) return Missing(c, __LINE__);
  if (kind < 3 && !AllPresent(c, kFloatFixedFunction)) return Missing(c, __LINE__);
  if (kind < kGlKindShaders) {
    // Kinds below the shader kinds set texture parameters through the fixed-point call, the others
    // through the integer call or its alternative.
    if (!AllPresent(c, kFixedPoint) ||
        (c->funcs.slot[kGlSlotTexParameterx] == nullptr && c->funcs.slot[kTexParameterxAlternative] == nullptr))
      return Missing(c, __LINE__);
  } else if (c->funcs.slot[kGlSlotTexParameteri] == nullptr && c->funcs.slot[kTexParameterfAlternative] == nullptr) {
    return Missing(c, __LINE__);
  }
  if (kind >= 3 && c->funcs.slot[kGlSlotActiveTexture] == nullptr) return Missing(c, __LINE__);
  // Buffer functions are required by the kind itself or by the caller's flag, so a lower kind
  // passes without them while buffer objects are off.
  if ((kind >= kGlKindBufferObjects || bufferObjects) && !AllPresent(c, kBufferObjects)) return Missing(c, __LINE__);
  if (kind >= kGlKindShaders && !AllPresent(c, kShader)) return Missing(c, __LINE__);
  return TMQ_GL_OK;
}

int tmq_gl_CheckGlFuncPoints(TmqGlContext* c) {
  if (c == nullptr) return TMQ_GL_MISSING;
  // A context without state counts as having buffer objects off, and so does any control value
  // other than 1.
  return tmq_gl_CheckGlFuncPointsWith(c, c->state != nullptr && c->state->control.bufferObjectsOn == 1);
}

void tmq_gl_SetError(TmqGlState* state, int32_t code, int32_t line, const char* function, const char* source) {
  // The first error wins, because later ones are often only its consequences. Without a state
  // there is nowhere to record it and the call does nothing.
  if (state == nullptr || state->error.set == 1) return;
  state->error.code = code;
  state->error.line = line;
  CopyName(state->error.function, function);
  CopyName(state->error.source, source);
  state->error.set = 1;
}

// Reading clears the record, so the next error can be stored. The result is TMQ_GL_OK with or
// without an error; the caller has to look at the code, which is 0 when nothing was recorded.
int tmq_gl_GetLastError(const TmqEngine* engine, int32_t* code, int32_t* line, char* second, char* name,
                        int32_t length) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return TMQ_GL_MISSING;
  if (s->error.set == 1) {
    if (code != nullptr) *code = s->error.code;
    if (line != nullptr) *line = s->error.line;
    if (name != nullptr && length > 0) {
      // Leaves one byte for the terminating zero: a length of 10 copies at most 9 characters, a
      // length of 1 gives an empty string. The test for length > 0 keeps the subtraction from
      // wrapping.
      const size_t room = static_cast<size_t>(std::min(length, kGlNameChars)) - 1;
      const size_t n = std::min(std::strlen(s->error.source), room);
      std::memcpy(name, s->error.source, n);
      name[n] = 0;
    }
    s->error.set = 0;
    return TMQ_GL_OK;
  }
  if (code != nullptr) *code = 0;
  if (line != nullptr) *line = 0;
  if (second != nullptr) second[0] = 0;
  if (name != nullptr && length > 0) name[0] = 0;
  return TMQ_GL_OK;
}
