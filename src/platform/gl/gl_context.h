// The GL context record and its table of OpenGL ES entry points: the binary
// interface between the engine and the outside GL wrapper library. The engine
// never links an OpenGL ES library; every GL call goes through the table that
// the wrapper's `qgl_enable` fills. Members keep their documented order; the
// table holds one function address a slot.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqGlState;
struct TmqGlContext;

using TmqGlProc = void (*)();
inline constexpr int kGlFuncSlots = 230;

struct TmqGlFuncTable {
  TmqGlProc slot[kGlFuncSlots];
};

// Context modes and GL kinds (kind below 6: the fixed-function ES 1.x path).
inline constexpr uint8_t kGlModeHooks = 1;  // the wrapper's surface hooks are called
inline constexpr uint8_t kGlModePlain = 2;
inline constexpr int kGlKindBufferObjects = 5;
inline constexpr int kGlKindShaders = 6;
inline constexpr uint32_t kGlOptionSharedImages = 1u << 0;

struct TmqGlContext {
  uint8_t mode;  // 1 or 2, written by the wrapper
  int8_t kind;   // GL kind, written by the wrapper
  uint32_t options;
  int32_t configValue;  // HMI configuration byte, read only by the wrapper
  uint8_t configByte1, configByte2;
  int16_t surfaceWidth, surfaceHeight;
  void* hostHandleSlot;   // address of the HMI's host handle word (fill call only)
  uint8_t binaryShaders;  // 1: build the program from the binaries below
  uint16_t vertexBinaryLength, fragmentBinaryLength;
  const void* vertexBinary;
  const void* fragmentBinary;
  uint32_t shaderBinaryFormat;  // GL format of the binaries; 0: the first the GL lists
  void* wrapperData;  // the wrapper's own record; the engine never reads it
  void (*surfaceBegin)(TmqGlContext* context);
  void (*surfaceEnd)(TmqGlContext* context, int32_t, int32_t);
  // Host images (option bit 0): a host image of a texture the engine
  // defined, for target 0x30B1 (a GL 2-D texture); its handle fits 32 bits
  // and the texture lock below serves the image by it; 0 when none can be
  // made. The release destroys the image of a handle; the texture stays.
  intptr_t (*createSharedImage)(TmqGlContext* context, int32_t, int32_t, uint32_t target, uint32_t texture, int32_t);
  void (*releaseSharedImage)(TmqGlContext* context, int32_t, intptr_t handle);
  // Texture lock: level 0 of a texture the engine defined, as a CPU buffer of
  // its width x height pixels at 16 or 32 bits (rows rowBytes apart) holding
  // the texture's pixels, until the unlock uploads it. 0, or -1 for a texture
  // the wrapper cannot lock.
  int (*lockTexture)(TmqGlContext* context, uint32_t texture, int32_t* width, int32_t* height, int32_t* bitsPerPixel,
                     int32_t* rowBytes, void** pixels);
  // Texture unlock: the locked buffer uploaded into the texture and released.
  // 0, or -1 for a texture that is not locked.
  int (*unlockTexture)(TmqGlContext* context, uint32_t texture);
  TmqGlState* state;  // set by tmq_gl_Init: the state directly behind this record
  TmqGlFuncTable funcs;
};

// The hooks without a GL name: slot 0 re-initialises the wrapper's surface
// (0 on success), slot 1 releases the wrapper's GL, slot 2 translates an
// enumerant (it alone takes no context).
inline constexpr int kGlSlotReInit = 0;
inline constexpr int kGlSlotRelease = 1;
inline constexpr int kGlSlotTranslate = 2;
inline constexpr int kGlSlotGenerateMipmap = 229;  // takes only the target
using TmqGlReInitFn = int (*)(TmqGlContext* context);
using TmqGlReleaseFn = void (*)(TmqGlContext* context);
using TmqGlTranslateFn = uint32_t (*)(uint32_t value);
using TmqGlGenerateMipmapFn = void (*)(uint32_t target);

// API bits of an entry point: which flavour of OpenGL ES has it.
inline constexpr int kGlApiEs1 = 1;
inline constexpr int kGlApiEs2 = 2;
inline constexpr int kGlApiBoth = 3;

// The entry points with an OpenGL ES name, as X(slot, apis, name, result,
// (parameters), (arguments)). Each receives the context first, then the
// arguments of the OpenGL ES function of the same name. Types: enumerants,
// names and bit fields uint32_t; integers, sizes and 16.16 values int32_t.
#define TMQ_GL_ENTRY_POINTS(X)                                                                                       \
  X(4, kGlApiEs1, ClearColorx, void, (int32_t r, int32_t g, int32_t b, int32_t a), (r, g, b, a))                     \
  X(10, kGlApiEs1, Color4x, void, (int32_t r, int32_t g, int32_t b, int32_t a), (r, g, b, a))                        \
  X(27, kGlApiEs1, MultMatrixx, void, (const int32_t* m), (m))                                                       \
  X(30, kGlApiEs1, LightModelx, void, (uint32_t pname, int32_t param), (pname, param))                               \
  X(35, kGlApiEs1, Rotatex, void, (int32_t angle, int32_t x, int32_t y, int32_t z), (angle, x, y, z))                \
  X(37, kGlApiEs1, Scalex, void, (int32_t x, int32_t y, int32_t z), (x, y, z))                                       \
  X(40, kGlApiEs1, TexParameterx, void, (uint32_t target, uint32_t pname, int32_t param), (target, pname, param))    \
  X(42, kGlApiEs1, Translatex, void, (int32_t x, int32_t y, int32_t z), (x, y, z))                                   \
  X(43, kGlApiBoth, BindTexture, void, (uint32_t target, uint32_t texture), (target, texture))                       \
  X(44, kGlApiBoth, BlendFunc, void, (uint32_t sfactor, uint32_t dfactor), (sfactor, dfactor))                       \
  X(45, kGlApiBoth, Clear, void, (uint32_t mask), (mask))                                                            \
  X(46, kGlApiBoth, ClearColor, void, (float r, float g, float b, float a), (r, g, b, a))                            \
  X(52, kGlApiBoth, CullFace, void, (uint32_t mode), (mode))                                                         \
  X(53, kGlApiBoth, DeleteTextures, void, (int32_t n, const uint32_t* textures), (n, textures))                      \
  X(54, kGlApiBoth, DepthFunc, void, (uint32_t func), (func))                                                        \
  X(57, kGlApiBoth, Disable, void, (uint32_t cap), (cap))                                                            \
  X(58, kGlApiBoth, DrawArrays, void, (uint32_t mode, int32_t first, int32_t count), (mode, first, count))           \
  X(59, kGlApiBoth, DrawElements, void, (uint32_t mode, int32_t count, uint32_t type, const void* indices),          \
    (mode, count, type, indices))                                                                                    \
  X(60, kGlApiBoth, Enable, void, (uint32_t cap), (cap))                                                             \
  X(61, kGlApiBoth, Finish, void, (), ())                                                                            \
  X(62, kGlApiBoth, Flush, void, (), ())                                                                             \
  X(64, kGlApiBoth, GenTextures, void, (int32_t n, uint32_t * textures), (n, textures))                              \
  X(65, kGlApiBoth, GetError, uint32_t, (), ())                                                                      \
  X(66, kGlApiBoth, GetIntegerv, void, (uint32_t pname, int32_t * data), (pname, data))                              \
  X(76, kGlApiBoth, ReadPixels, void,                                                                                \
    (int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type, void* pixels),             \
    (x, y, width, height, format, type, pixels))                                                                     \
  X(77, kGlApiBoth, Scissor, void, (int32_t x, int32_t y, int32_t width, int32_t height), (x, y, width, height))     \
  X(78, kGlApiBoth, StencilFunc, void, (uint32_t func, int32_t ref, uint32_t mask), (func, ref, mask))               \
  X(79, kGlApiBoth, StencilMask, void, (uint32_t mask), (mask))                                                      \
  X(80, kGlApiBoth, StencilOp, void, (uint32_t fail, uint32_t zfail, uint32_t zpass), (fail, zfail, zpass))          \
  X(81, kGlApiBoth, TexImage2D, void,                                                                                \
    (uint32_t target, int32_t level, int32_t internalFormat, int32_t width, int32_t height, int32_t border,          \
     uint32_t format, uint32_t type, const void* pixels),                                                            \
    (target, level, internalFormat, width, height, border, format, type, pixels))                                    \
  X(84, kGlApiBoth, TexParameteri, void, (uint32_t target, uint32_t pname, int32_t param), (target, pname, param))   \
  X(85, kGlApiBoth, TexParameterf, void, (uint32_t target, uint32_t pname, float param), (target, pname, param))     \
  X(86, kGlApiBoth, TexSubImage2D, void,                                                                             \
    (uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,           \
     uint32_t type, const void* pixels),                                                                             \
    (target, level, x, y, width, height, format, type, pixels))                                                      \
  X(87, kGlApiBoth, Viewport, void, (int32_t x, int32_t y, int32_t width, int32_t height), (x, y, width, height))    \
  X(89, kGlApiEs1, ClipPlanef, void, (uint32_t plane, const float* equation), (plane, equation))                     \
  X(90, kGlApiEs1, Color4f, void, (float r, float g, float b, float a), (r, g, b, a))                                \
  X(93, kGlApiEs1, DisableClientState, void, (uint32_t array), (array))                                              \
  X(94, kGlApiEs1, EnableClientState, void, (uint32_t array), (array))                                               \
  X(105, kGlApiEs1, Lightfv, void, (uint32_t light, uint32_t pname, const float* params), (light, pname, params))    \
  X(107, kGlApiEs1, LightModelfv, void, (uint32_t pname, const float* params), (pname, params))                      \
  X(108, kGlApiEs1, LoadIdentity, void, (), ())                                                                      \
  X(112, kGlApiEs1, Materialfv, void, (uint32_t face, uint32_t pname, const float* params), (face, pname, params))   \
  X(113, kGlApiEs1, MatrixMode, void, (uint32_t mode), (mode))                                                       \
  X(114, kGlApiEs1, MultMatrixf, void, (const float* m), (m))                                                        \
  X(117, kGlApiEs1, NormalPointer, void, (uint32_t type, int32_t stride, const void* pointer),                       \
    (type, stride, pointer))                                                                                         \
  X(122, kGlApiEs1, PopMatrix, void, (), ())                                                                         \
  X(123, kGlApiEs1, PushMatrix, void, (), ())                                                                        \
  X(124, kGlApiEs1, Rotatef, void, (float angle, float x, float y, float z), (angle, x, y, z))                       \
  X(125, kGlApiEs1, Scalef, void, (float x, float y, float z), (x, y, z))                                            \
  X(127, kGlApiEs1, TexCoordPointer, void, (int32_t size, uint32_t type, int32_t stride, const void* pointer),       \
    (size, type, stride, pointer))                                                                                   \
  X(132, kGlApiEs1, Translatef, void, (float x, float y, float z), (x, y, z))                                        \
  X(133, kGlApiEs1, VertexPointer, void, (int32_t size, uint32_t type, int32_t stride, const void* pointer),         \
    (size, type, stride, pointer))                                                                                   \
  X(134, kGlApiBoth, ActiveTexture, void, (uint32_t texture), (texture))                                             \
  X(138, kGlApiBoth, BindBuffer, void, (uint32_t target, uint32_t buffer), (target, buffer))                         \
  X(139, kGlApiBoth, BufferData, void, (uint32_t target, intptr_t size, const void* data, uint32_t usage),           \
    (target, size, data, usage))                                                                                     \
  X(140, kGlApiBoth, BufferSubData, void, (uint32_t target, intptr_t offset, intptr_t size, const void* data),       \
    (target, offset, size, data))                                                                                    \
  X(141, kGlApiBoth, DeleteBuffers, void, (int32_t n, const uint32_t* buffers), (n, buffers))                        \
  X(142, kGlApiBoth, GenBuffers, void, (int32_t n, uint32_t * buffers), (n, buffers))                                \
  X(147, kGlApiEs2, AttachShader, void, (uint32_t program, uint32_t shader), (program, shader))                      \
  X(153, kGlApiEs2, CompileShader, void, (uint32_t shader), (shader))                                                \
  X(154, kGlApiEs2, CreateProgram, uint32_t, (), ())                                                                 \
  X(155, kGlApiEs2, CreateShader, uint32_t, (uint32_t type), (type))                                                 \
  X(156, kGlApiEs2, DeleteShader, void, (uint32_t shader), (shader))                                                 \
  X(157, kGlApiEs2, DeleteProgram, void, (uint32_t program), (program))                                              \
  X(159, kGlApiEs2, DisableVertexAttribArray, void, (uint32_t index), (index))                                       \
  X(160, kGlApiEs2, EnableVertexAttribArray, void, (uint32_t index), (index))                                        \
  X(164, kGlApiEs2, GetAttribLocation, int32_t, (uint32_t program, const char* name), (program, name))               \
  X(165, kGlApiEs2, GetProgramiv, void, (uint32_t program, uint32_t pname, int32_t * params),                        \
    (program, pname, params))                                                                                        \
  X(166, kGlApiEs2, GetProgramInfoLog, void, (uint32_t program, int32_t size, int32_t * length, char* log),          \
    (program, size, length, log))                                                                                    \
  X(167, kGlApiEs2, GetShaderiv, void, (uint32_t shader, uint32_t pname, int32_t * params), (shader, pname, params)) \
  X(168, kGlApiEs2, GetShaderInfoLog, void, (uint32_t shader, int32_t size, int32_t * length, char* log),            \
    (shader, size, length, log))                                                                                     \
  X(172, kGlApiEs2, GetUniformLocation, int32_t, (uint32_t program, const char* name), (program, name))              \
  X(176, kGlApiEs2, LinkProgram, void, (uint32_t program), (program))                                                \
  X(183, kGlApiEs2, ShaderBinary, void,                                                                              \
    (int32_t count, const uint32_t* shaders, uint32_t format, const void* binary, int32_t length),                   \
    (count, shaders, format, binary, length))                                                                        \
  X(184, kGlApiEs2, ShaderSource, void,                                                                              \
    (uint32_t shader, int32_t count, const char* const* strings, const int32_t* lengths),                            \
    (shader, count, strings, lengths))                                                                               \
  X(187, kGlApiEs2, Uniform1i, void, (int32_t location, int32_t v0), (location, v0))                                 \
  X(193, kGlApiEs2, Uniform3f, void, (int32_t location, float v0, float v1, float v2), (location, v0, v1, v2))       \
  X(197, kGlApiEs2, Uniform4f, void, (int32_t location, float v0, float v1, float v2, float v3),                     \
    (location, v0, v1, v2, v3))                                                                                      \
  X(203, kGlApiEs2, UniformMatrix4fv, void, (int32_t location, int32_t count, uint8_t transpose, const float* m),    \
    (location, count, transpose, m))                                                                                 \
  X(204, kGlApiEs2, UseProgram, void, (uint32_t program), (program))                                                 \
  X(214, kGlApiEs2, VertexAttribPointer, void,                                                                       \
    (uint32_t index, int32_t size, uint32_t type, uint8_t normalized, int32_t stride, const void* pointer),          \
    (index, size, type, normalized, stride, pointer))

// Parameter and argument lists with the context in front.
#define TMQ_GL_WITH_CONTEXT(...) (TmqGlContext * context __VA_OPT__(, ) __VA_ARGS__)
#define TMQ_GL_ARGS_WITH_CONTEXT(...) (context __VA_OPT__(, ) __VA_ARGS__)

// Slot numbers and function types of the named entry points:
// kGlSlotBindTexture, TmqGlBindTextureFn ...
#define TMQ_GL_DECLARE_SLOT(number, apis, name, result, params, args) \
  inline constexpr int kGlSlot##name = number;                        \
  using TmqGl##name##Fn = result(*) TMQ_GL_WITH_CONTEXT params;
TMQ_GL_ENTRY_POINTS(TMQ_GL_DECLARE_SLOT)
#undef TMQ_GL_DECLARE_SLOT
