/*
 * Draws packed models and batches through either of two GL paths, fixed-function or shader, chosen
 * in each helper by tmq_gl_IsEs2. For a placed model the transform is set first, since the shader
 * path later reads the matrices it leaves in the state; lighting may then be switched on, and the
 * model is drawn entry by entry. The end functions undo their begin functions and must be paired
 * with them. Array setup decides between client memory and buffer objects and records the choice
 * in modelBuffersBound, which the index pointers and the reset both follow.
 */
#include "tile/ogl/model/model_drawing.h"

#include <cstring>

#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/geometry/vec3.h"
#include "tile/ogl/model/model_buffer.h"
#include "tile/ogl/model/model_format.h"

namespace {

constexpr uint32_t kNormalArray = 0x8075;
constexpr int32_t kLightingOn = 1;
constexpr int32_t kBytesPerTriangle = 6;
constexpr float kLayerGrey = 0.3984375f;
constexpr float kLayerAlpha = 0.5f;

// Converts to 16.16 by truncating toward zero: 0.5 becomes 32768 and 1 becomes 65536.
int32_t ToFixed(float v) { return static_cast<int32_t>(v * 65536.0f); }
// The lighting setting is a field of several bits, and only the value 1 means on.
bool LightingOn(const TmqGlState* s) { return ((s->control.options & kGlOptLightingMask) >> 4) == kLightingOn; }
uint32_t E(TmqGlContext* c, uint32_t value) { return gl::Enum(c, value); }

// Model-view, normal matrix and their product with the projection into the program.
void LoadObjectMatrices(TmqGlContext* c, const float modelView[16]) {
  TmqGlState* s = c->state;
  float mvp[16];
  tmq_gl_MatrixCopy(s->projection, mvp);
  tmq_gl_MatrixMultiply(modelView, mvp);
  gl::UniformMatrix4fv(c, s->shader.mvITMatrix, 1, 0, modelView);
  gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, mvp);
}

// Keeps the queue of unsent triangles bounded. With a threshold of 1,000 and 900 counted, a draw
// of 150 triangles reaches 1,050: GL is flushed, the count returns to 0, and the 150 are then
// added. Where no flush call is available, the slower finish does the same job.
void CountTriangles(TmqGlContext* c, int32_t indexCount) {
  TmqGlState* s = c->state;
  const int32_t triangles = indexCount / 3;
  if (triangles + s->trianglesSinceFlush >= s->control.flushThreshold) {
    if (gl::HasFlush(c))
      gl::Flush(c);
    else
      gl::Finish(c);
    s->trianglesSinceFlush = 0;
  }
  s->trianglesSinceFlush += triangles;
}

// The shader path has no texturing switch in GL itself, so a uniform tells the program whether to
// use the texture.
void Texturing(TmqGlContext* c, bool on) {
  if (tmq_gl_IsEs2(c))
    gl::Uniform1i(c, c->state->shader.useTexture, on ? 1 : 0);
  else if (on)
    gl::Enable(c, E(c, gl_enum::kTexture2D));
  else
    gl::Disable(c, E(c, gl_enum::kTexture2D));
}

void Colour(TmqGlContext* c, float r, float g, float b, float a) {
  if (tmq_gl_IsEs2(c))
    gl::Uniform4f(c, c->state->shader.color, r, g, b, a);
  else
    gl::Color4x(c, ToFixed(r), ToFixed(g), ToFixed(b), ToFixed(a));
}

// Normals of 16.16 vertices, `stride` bytes apart.
void EnableNormals(TmqGlContext* c, int32_t stride, const void* normal) {
  const uint32_t fixed = E(c, gl_enum::kFixed);
  if (tmq_gl_IsEs2(c)) {
    const int32_t attribute = c->state->shader.normal;
    // A negative location means that the linked program has no such attribute; cast to unsigned,
    // it would name an invalid index.
    if (attribute < 0) return;
    gl::EnableVertexAttribArray(c, static_cast<uint32_t>(attribute));
    gl::VertexAttribPointer(c, static_cast<uint32_t>(attribute), 3, fixed, 0, stride, normal);
  } else {
    gl::EnableClientState(c, E(c, kNormalArray));
    gl::NormalPointer(c, fixed, stride, normal);
  }
}

// May be called when no normals were enabled, as disabling an array that is already off changes
// nothing.
void DisableNormals(TmqGlContext* c) {
  if (!tmq_gl_IsEs2(c))
    gl::DisableClientState(c, E(c, kNormalArray));
  else if (c->state->shader.normal >= 0)
    gl::DisableVertexAttribArray(c, static_cast<uint32_t>(c->state->shader.normal));
}

// Positions, normals (when given) and texture coordinates of 16.16 vertices.
void EnableArrays(TmqGlContext* c, int32_t stride, const void* position, const void* normal, const void* texCoord) {
  const uint32_t fixed = E(c, gl_enum::kFixed);
  tmq_gl_SetPositionArray(c, gl_enum::kFixed, stride, position);
  if (normal != nullptr) EnableNormals(c, stride, normal);
  if (tmq_gl_IsEs2(c)) {
    const TmqGlShaderProgram& p = c->state->shader;
    // A program without texture coordinates is still usable: only this array is skipped.
    if (p.texCoord0 >= 0) {
      gl::EnableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
      gl::VertexAttribPointer(c, static_cast<uint32_t>(p.texCoord0), 2, fixed, 0, stride, texCoord);
    }
    // The sampler is pointed at unit 0 and that unit is made active, so the later texture binds
    // reach the texture the program reads.
    gl::ActiveTexture(c, E(c, gl_enum::kTexture0));
    gl::Uniform1i(c, p.texture0, 0);
  } else {
    gl::EnableClientState(c, E(c, gl_enum::kTextureCoordArray));
    gl::TexCoordPointer(c, 2, fixed, stride, texCoord);
  }
}

// Takes back what EnableArrays switched on, whether or not normals were among it, so that later
// draws do not read from these pointers.
void DisableArrays(TmqGlContext* c) {
  tmq_gl_ResetPositionArray(c);
  DisableNormals(c);
  if (tmq_gl_IsEs2(c)) {
    const TmqGlShaderProgram& p = c->state->shader;
    if (p.texCoord0 >= 0) gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
  } else {
    gl::DisableClientState(c, E(c, gl_enum::kTextureCoordArray));
  }
}

}  // namespace

// Moves the origin to the model's place on the map; models of the tree class are also turned by
// the map's rotation. The fixed-function path pushes the matrix stack, so each call needs its
// tmq_gl_EndModelTransform.
void tmq_gl_SetModelTransform(TmqGlContext* c, int32_t mapX, int32_t mapY, int32_t modelClass) {
  TmqGlState* s = c->state;
  float sx = 0, sy = 0;
  tmq_gl_MapToScene(s, mapX, mapY, &sx, &sy);
  float turn[16];
  const bool tree = modelClass == kTmqTreeModelClass;
  // The cast drops the fraction toward zero: 45.7 degrees turn the tree by 45, and -45.7 by -45.
  if (tree) {
    // Whole degrees: the 16.16 rotation truncated.
    const int32_t degrees = static_cast<int32_t>(static_cast<float>(s->display.rotation) * s->fixedToFloat);
    tmq_gl_MatrixIdentity(turn);
    tmq_gl_MatrixRotate(static_cast<float>(degrees), 0, 0, 1, turn);
  }
  if (!tmq_gl_IsEs2(c)) {
    gl::PushMatrix(c);
    // Shift first, turn second: GL applies the later matrix to the vertices first, so the tree
    // turns about its own origin and not about the scene's.
    gl::Translatef(c, sx, sy, 0);
    if (tree) {
      int32_t fixed[16];
      tmq_gl_MatrixFloatToFixed(turn, fixed);
      gl::MultMatrixx(c, fixed);
    }
    return;
  }
  // The camera's model-view is copied and left intact, because every model starts from it again.
  // The results stay in the state: tmq_gl_DrawModel takes normalMatrix as its base when it lifts a
  // layer and when it puts the matrices back.
  tmq_gl_MatrixCopy(s->modelView, s->objectModelView);
  const float shift[3] = {sx, sy, 0};
  tmq_gl_MatrixTranslate(shift, s->objectModelView);
  // The turn becomes the right factor, which gives the same order of shift and turn as on the
  // matrix stack above.
  if (tree) tmq_gl_MatrixMultiply(turn, s->objectModelView);
  tmq_gl_MatrixCopy(s->objectModelView, s->normalMatrix);
  tmq_gl_MatrixCopy(s->projection, s->mvp);
  tmq_gl_MatrixMultiply(s->objectModelView, s->mvp);
  gl::UniformMatrix4fv(c, s->shader.mvITMatrix, 1, 0, s->normalMatrix);
  gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, s->mvp);
}

void tmq_gl_EndModelTransform(TmqGlContext* c) {
  // The shader path has no matrix stack: the camera's product goes back into
  // the program, so that what is drawn next is not moved with the model.
  tmq_gl_PopModelShift(c);
}

void tmq_gl_BeginModelLighting(TmqGlContext* c) {
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  // Lighting is switched off explicitly here, so a setting left by an earlier draw does not reach
  // this model.
  if (!LightingOn(s)) {
    if (es2)
      gl::Uniform1i(c, s->shader.useLighting, 0);
    else
      gl::Disable(c, E(c, gl_enum::kLighting));
    return;
  }
  // The fourth component 0 makes the light a direction, so translations do not affect it.
  const float light[4] = {s->light.position[0], s->light.position[1], s->light.position[2], 0};
  if (es2) {
    // The light is turned into the camera's frame, the frame in which the normals arrive after the
    // normal matrix.
    float eye[4];
    tmq_gl_MatrixMulVec4(s->modelView, light, eye);
    gl::Uniform1i(c, s->shader.useLighting, 1);
    gl::Uniform3f(c, s->shader.lightPosition, eye[0], eye[1], eye[2]);
  } else {
    // GL transforms the position by the model-view matrix current at this call, so the matrix has
    // to be set up before.
    gl::Lightfv(c, E(c, gl_enum::kLight0), E(c, gl_enum::kPosition), light);
    gl::Enable(c, E(c, gl_enum::kLighting));
  }
}

void tmq_gl_EndModelLighting(TmqGlContext* c) {
  TmqGlState* s = c->state;
  // Needs the same lighting option as at the begin call; if the option changed in between,
  // lighting would stay on.
  if (!LightingOn(s)) return;
  if (tmq_gl_IsEs2(c))
    gl::Uniform1i(c, s->shader.useLighting, 0);
  else
    gl::Disable(c, E(c, gl_enum::kLighting));
}

// Bit 0 of the name word says that the model's vertices carry normals; without them there is
// nothing to light.
bool tmq_gl_SceneModelLit(const TmqGlState* s, const uint8_t* m) {
  return LightingOn(s) && (rd_u32(m + kDrawName) & 1u) != 0;
}

// The answer tells the caller whether lighting was set up and tmq_gl_EndSceneModelLighting is due.
// When it is false, no GL state has been touched.
bool tmq_gl_BeginSceneModelLighting(TmqGlContext* c, const uint8_t* m) {
  TmqGlState* s = c->state;
  if (!tmq_gl_SceneModelLit(s, m)) return false;
  // The model stands in the camera's own frame: its normals turn with the camera.
  if (tmq_gl_IsEs2(c)) gl::UniformMatrix4fv(c, s->shader.mvITMatrix, 1, 0, s->modelView);
  tmq_gl_BeginModelLighting(c);
  // The full vertex stride is right here because the test above admits only models with normals.
  // The pointer is a client memory address, so no array buffer may be bound at this point.
  EnableNormals(c, static_cast<int32_t>(kVertexSize), m + rd_u32(m + kDrawVertexArea) + kVertexNormalX);
  return true;
}

void tmq_gl_EndSceneModelLighting(TmqGlContext* c) {
  DisableNormals(c);
  tmq_gl_EndModelLighting(c);
}

// Points GL at the model's vertices, from buffer objects when the model has them and from its own
// memory otherwise. The arrays stay enabled until tmq_gl_ResetModelArrays.
void tmq_gl_SetModelArrays(TmqGlContext* c, int32_t slot, const uint8_t* m) {
  TmqGlState* s = c->state;
  const bool normals = (rd_u32(m + kDrawName) & 1u) != 0;
  const int32_t stride = normals ? static_cast<int32_t>(kVertexSize) : static_cast<int32_t>(kVertexSizePlain);
  // Cleared first, so that every way out other than a successful bind counts as client memory.
  s->modelBuffersBound = 0;
  const uint8_t* vertices = m + rd_u32(m + kDrawVertexArea);
  const void* position = vertices;
  const void* normal = vertices + kVertexNormalX;
  // Vertices without normals are shorter: their texture coordinates start where the normal would
  // otherwise be.
  const void* texCoord = vertices + (normals ? kVertexTexS : kVertexNormalX);
  // Buffers are kept for a model of the model object buffer: the slot must
  // hold this model (a cell table's models have no object of their own).
  const bool placed = slot >= 0 && slot < s->models.count && s->models.entries[slot].modelId == rd_i32(m + kDrawId);
  if (s->control.bufferObjectsOn && placed) {
    const TmqGlModelBuffersView view{rd_i32(m + kDrawId),
                                     normals,
                                     tmq_gl_ModelIndexCount(m),
                                     tmq_gl_ModelVertexCount(m),
                                     m + rd_u32(m + kDrawIndexArea),
                                     vertices,
                                     s->models.entries[slot].groupKey};
    const int entry = tmq_gl_GetModelVBO(c, slot, kGlModelKindMesh, &view);
    // Both buffers must exist. With only one of them, positions and indices would come from
    // different kinds of memory, so the model is then drawn from client memory.
    if (entry >= 0 && s->buffers.entries[entry].vertexBuffer >= 1 && s->buffers.entries[entry].indexBuffer >= 1) {
      s->modelBuffersBound = 1;
      ++s->modelsFromBuffers;
      gl::BindBuffer(c, E(c, gl_enum::kArrayBuffer), s->buffers.entries[entry].vertexBuffer);
      gl::BindBuffer(c, E(c, gl_enum::kElementArrayBuffer), s->buffers.entries[entry].indexBuffer);
      // While an array buffer is bound, GL reads these pointers as byte offsets into it, so the
      // positions start at 0.
      position = nullptr;
      normal = reinterpret_cast<const void*>(kVertexNormalX);
      texCoord = reinterpret_cast<const void*>(normals ? kVertexTexS : kVertexNormalX);
    }
  }
  const bool withNormals = LightingOn(s) && (normals || s->modelBuffersBound);
  EnableArrays(c, stride, position, withNormals ? normal : nullptr, texCoord);
}

void tmq_gl_ResetModelArrays(TmqGlContext* c) {
  TmqGlState* s = c->state;
  // Leaving the buffers bound would make GL take the next client memory pointer for an offset; the
  // colour batch and the prisms pass such pointers.
  if (s->modelBuffersBound) {
    gl::BindBuffer(c, E(c, gl_enum::kArrayBuffer), 0);
    gl::BindBuffer(c, E(c, gl_enum::kElementArrayBuffer), 0);
    s->modelBuffersBound = 0;
  }
  DisableArrays(c);
}

// Textured parts get white, which leaves texel colours unchanged when the two are multiplied;
// untextured parts get the colour kept in the state.
void tmq_gl_SetModelColour(TmqGlContext* c, bool untextured) {
  const float* k = c->state->colour;
  if (untextured)
    Colour(c, k[0], k[1], k[2], k[3]);
  else
    Colour(c, 1, 1, 1, 1);
}

void tmq_gl_SetDrawColour(TmqGlContext* c, const uint8_t colour[4]) {
  // Maps bytes to the range 0 to 1: 255 gives 1 and 51 gives 0.2.
  const float r = colour[0] / 255.0f, g = colour[1] / 255.0f, b = colour[2] / 255.0f, a = colour[3] / 255.0f;
  if (tmq_gl_IsEs2(c))
    gl::Uniform4f(c, c->state->shader.color, r, g, b, a);
  else
    gl::Color4f(c, r, g, b, a);
}

// Sets three coordinates per vertex of the given type: 16.16 for packed models, float for colour
// batches and prisms. GL keeps only the pointer, so client memory must stay valid and unmoved
// until the last draw that uses it.
void tmq_gl_SetPositionArray(TmqGlContext* c, uint32_t type, int32_t stride, const void* positions) {
  if (tmq_gl_IsEs2(c)) {
    const auto position = static_cast<uint32_t>(c->state->shader.position);
    gl::EnableVertexAttribArray(c, position);
    gl::VertexAttribPointer(c, position, 3, E(c, type), 0, stride, positions);
  } else {
    gl::EnableClientState(c, E(c, gl_enum::kVertexArray));
    gl::VertexPointer(c, 3, E(c, type), stride, positions);
  }
}

void tmq_gl_ResetPositionArray(TmqGlContext* c) {
  if (tmq_gl_IsEs2(c))
    gl::DisableVertexAttribArray(c, static_cast<uint32_t>(c->state->shader.position));
  else
    gl::DisableClientState(c, E(c, gl_enum::kVertexArray));
}

void tmq_gl_SetLayerColour(TmqGlContext* c) { Colour(c, kLayerGrey, kLayerGrey, kLayerGrey, kLayerAlpha); }

// Draws each entry of the model with its own texture, colour and blending. Array setup comes
// before the loop because it settles how index positions are expressed. Blending and texturing are
// left as the last drawn entry set them.
int tmq_gl_DrawModel(TmqGlContext* c, int32_t slot, const TmqGlTexRef* refs, const uint8_t* m) {
  if (c == nullptr || c->state == nullptr || m == nullptr || refs == nullptr) return TMQ_GL_MISSING;
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  tmq_gl_SetModelArrays(c, slot, m);
  const uint8_t* entries = m + rd_u32(m + kDrawEntryArea);
  const uint8_t* indices = m + rd_u32(m + kDrawIndexArea);
  const int32_t count = tmq_gl_ModelEntryCount(m);
  for (int32_t e = 0; e < count; ++e) {
    const uint8_t* entry = entries + kEntrySize * e;
    const int32_t indexCount = rd_u16(entry + kEntryIndexCount);
    if (indexCount == 0) continue;
    // A reserved value in the texture field marks a translucent layer, which is drawn in grey
    // without a texture, whatever refs holds for it.
    const bool layer = rd_u32(entry + kEntryUserTexture) == kTmqEntryTranslucentLayer;
    if (layer) {
      tmq_gl_SetLayerColour(c);
      if (es2) {
        // The lift goes into a copy, so normalMatrix still holds the unlifted matrix for the
        // restore after the draw. Raising the layer keeps it from lying at the same depth as the
        // surface beneath it.
        float raised[16];
        tmq_gl_MatrixCopy(s->normalMatrix, raised);
        const float lift[3] = {0, 0, s->control.modelLift};
        tmq_gl_MatrixTranslate(lift, raised);
        LoadObjectMatrices(c, raised);
        gl::Uniform1i(c, s->shader.useTexture, 0);
      } else {
        gl::PushMatrix(c);
        gl::Translatef(c, 0, 0, s->control.modelLift);
        gl::Disable(c, E(c, gl_enum::kTexture2D));
      }
      // Only blending is enabled here; the blend function in force is the one that applies.
      gl::Enable(c, E(c, gl_enum::kBlend));
    } else if (e < kTmqModelMaxEntries && refs[e].texture != 0) {
      tmq_gl_SetModelColour(c, false);
      // Only textures with an alpha channel of their own are blended; the others are drawn opaque,
      // which also ends blending left on by an earlier entry.
      if (tmq_gl_TexFormatKind(refs[e].formatWord) == kTmqTexelRgba8888) {
        gl::Enable(c, E(c, gl_enum::kBlend));
        gl::BlendFunc(c, E(c, gl_enum::kSrcAlpha), E(c, gl_enum::kOneMinusSrcAlpha));
      } else {
        gl::Disable(c, E(c, gl_enum::kBlend));
      }
      Texturing(c, true);
      gl::BindTexture(c, E(c, gl_enum::kTexture2D), refs[e].texture);
    } else {
      Texturing(c, false);
      tmq_gl_SetModelColour(c, true);
    }
    // An entry stores its first triangle, not its first index. A triangle has three 16-bit
    // indices, 6 bytes, so triangle 10 starts at byte 60.
    const uintptr_t first = static_cast<uintptr_t>(rd_u16(entry + kEntryFirstTriangle)) * kBytesPerTriangle;
    // With buffers bound the byte position is itself the argument; otherwise it is added to the
    // address of the index area.
    const void* at = s->modelBuffersBound ? reinterpret_cast<const void*>(first) : indices + first;
    gl::DrawElements(c, E(c, gl_enum::kTriangles), indexCount, E(c, gl_enum::kUnsignedShort), at);
    CountTriangles(c, indexCount);
    // The lift has to be taken back before the next entry, or that entry would be raised as well.
    if (layer) {
      if (es2)
        LoadObjectMatrices(c, s->normalMatrix);
      else
        gl::PopMatrix(c);
    }
  }
  tmq_gl_ResetModelArrays(c);
  return 0;
}

// Draws a batch at a map point, lifted by liftZ, with the given colour for entries without a
// texture. It sends no normals and reads everything from client memory, so no buffer object may be
// bound.
int tmq_gl_DrawBatchAtPoint(TmqGlContext* c, int32_t mapX, int32_t mapY, float liftZ, float red, float green,
                            float blue, float alpha, const TmqGlTexRef* refs, const TmqGlModelBatch* batch) {
  if (c == nullptr || c->state == nullptr || batch == nullptr || refs == nullptr) return TMQ_GL_MISSING;
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  float sx = 0, sy = 0;
  tmq_gl_MapToScene(s, mapX, mapY, &sx, &sy);
  const int32_t stride = static_cast<int32_t>(kVertexSize);
  const uint8_t* texCoord = batch->vertices + kVertexTexS;
  if (es2) {
    // Overwrites objectModelView and mvp in the state, and the product stays in the program until
    // another is loaded. The normal matrix is not sent, since no normals are used.
    tmq_gl_MatrixCopy(s->modelView, s->objectModelView);
    // The shader path adds a fixed lift of its own to the caller's; the fixed-function path below
    // uses liftZ alone.
    const float shift[3] = {sx, sy, kTmqBatchLiftEs2 + liftZ};
    tmq_gl_MatrixTranslate(shift, s->objectModelView);
    tmq_gl_MatrixCopy(s->projection, s->mvp);
    tmq_gl_MatrixMultiply(s->objectModelView, s->mvp);
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, s->mvp);
  } else {
    gl::PushMatrix(c);
    gl::Translatef(c, sx, sy, liftZ);
  }
  EnableArrays(c, stride, batch->vertices, nullptr, texCoord);
  Texturing(c, false);
  for (int32_t e = 0; e < batch->entryCount; ++e) {
    const uint8_t* entry = batch->entries + kEntrySize * e;
    const int32_t indexCount = rd_u16(entry + kEntryIndexCount);
    if (indexCount == 0) continue;
    if (e < kTmqModelMaxEntries && refs[e].texture != 0) {
      Colour(c, 1, 1, 1, 1);
      // Switches blending but does not choose its function, so the one already set applies.
      if (tmq_gl_TexFormatKind(refs[e].formatWord) == kTmqTexelRgba8888)
        gl::Enable(c, E(c, gl_enum::kBlend));
      else
        gl::Disable(c, E(c, gl_enum::kBlend));
      Texturing(c, true);
      gl::BindTexture(c, E(c, gl_enum::kTexture2D), refs[e].texture);
    } else {
      Texturing(c, false);
      Colour(c, red, green, blue, alpha);
    }
    // This pointer steps in 16-bit indices, not bytes, hence 3 per triangle: triangle 10 starts at
    // index 30.
    const uint16_t* first = batch->indices + 3 * static_cast<size_t>(rd_u16(entry + kEntryFirstTriangle));
    gl::DrawElements(c, E(c, gl_enum::kTriangles), indexCount, E(c, gl_enum::kUnsignedShort), first);
    CountTriangles(c, indexCount);
  }
  DisableArrays(c);
  // Pairs with the push above; the shader path has no stack to restore.
  if (!es2) gl::PopMatrix(c);
  return 0;
}
