// A GL context without GL: a table whose slots hold a marker (never called)
// for the checks of the table, a state record, and an engine with a renderer.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>

#include "core/core_block.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/renderer.h"

namespace fake_gl {

// Its address serves only as a non-null value for a slot.
inline void Marker() {}

// Slot groups of the table check.
inline const std::initializer_list<int> kCommon = {43, 44, 45, 46, 53, 54, 57, 58, 59, 60, 64, 65, 76, 81, 86, 87};
// The numbers are indices into `funcs.slot`, and their order does not matter to Fill. At namespace
// scope the array behind an initializer_list lives as long as the list itself, so these can be
// read throughout the program.
inline const std::initializer_list<int> kFloatFixed = {90,  93,  94,  108, 113, 114, 122, 123, 124,
                                                       125, 127, 132, 133, 105, 107, 112, 117};
inline const std::initializer_list<int> kFixedPoint = {4, 10, 27, 30, 35, 37, 42, 40};
inline const std::initializer_list<int> kBuffers = {142, 138, 139, 140, 141};
inline const std::initializer_list<int> kShader = {147, 153, 154, 155, 156, 157, 159, 160, 164, 165, 166,
                                                   167, 168, 172, 176, 183, 184, 187, 197, 203, 204, 214};

// The engine holds plain pointers to the context and the renderer, both owned here, so neither it
// nor the state may be used after the FakeGl is gone.
struct FakeGl {
  TmqGlContext* c = nullptr;
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  TmqEngine engine{};

  explicit FakeGl(int kind, int16_t width = 800, int16_t height = 480) {
    // Zeroed memory means that every slot starts null, so a table has only the functions a test
    // puts there.
    c = static_cast<TmqGlContext*>(std::calloc(1, tmq_gl_ContextBytes()));
    c->kind = static_cast<int8_t>(kind);
    c->mode = kGlModePlain;
    c->surfaceWidth = width, c->surfaceHeight = height;
    // The state is built directly behind the context in the same block, so one free in the
    // destructor returns both. The surface size is written to each of them and has to agree.
    c->state = new (c + 1) TmqGlState{};
    c->state->surfaceWidth = width, c->state->surfaceHeight = height;
    engine.glContext = c;
    engine.rendererRecord = renderer.get();
  }
  ~FakeGl() { std::free(c); }
  // A copy would hold the same block and free it a second time.
  FakeGl(const FakeGl&) = delete;
  FakeGl& operator=(const FakeGl&) = delete;

  // Returning the object lets calls be chained, for example
  // Fill(kCommon).Fill(kBuffers).Clear(142) for a table that lacks just one function.
  FakeGl& Fill(std::initializer_list<int> slots) {
    for (int s : slots) c->funcs.slot[s] = &Marker;
    return *this;
  }
  FakeGl& Clear(int slot) {
    c->funcs.slot[slot] = nullptr;
    return *this;
  }
  TmqGlState* S() { return c->state; }
};

}  // namespace fake_gl
