// The one program of the shader path: built from the wrapper's shader binaries
// or from the built-in sources, with the locations of its uniforms and
// attributes.
#include <cstring>
#include <string>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_memory.h"

namespace {

constexpr const char* kSource = "tmq_gl_ShaderInit";

// The sources write their float and integer types as K_FLOAT32 and K_INT32.
// A texel keeps its colour and takes the opacity of u_color's alpha, so that
// a textured quad fades as it does on the fixed-function path.
constexpr char kVertexSource[] =
    "#define K_FLOAT32 float\n"
    "#define K_INT32 int\n"
    "uniform mat4 u_mvpMatrix;\n"
    "uniform mat4 u_mvITMatrix;\n"
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord0;\n"
    "attribute vec3 a_normal;\n"
    "varying vec2 v_texCoord0;\n"
    "varying vec3 v_normal;\n"
    "void main() {\n"
    "  v_normal = (u_mvITMatrix * vec4(a_normal, 0.0)).xyz;\n"
    "  v_texCoord0 = a_texCoord0;\n"
    "  gl_Position = u_mvpMatrix * a_position;\n"
    "}\n";

constexpr char kFragmentSource[] =
    "#define K_FLOAT32 float\n"
    "#define K_INT32 int\n"
    "precision highp K_FLOAT32;\n"
    "uniform vec3 u_lightPosition;\n"
    "uniform sampler2D s_texture0;\n"
    "uniform K_INT32 u_useTexture;\n"
    "uniform bool u_useLighting;\n"
    "uniform vec4 u_color;\n"
    "uniform vec3 u_globalAmbient;\n"
    "uniform vec3 u_lightAmbient;\n"
    "uniform vec3 u_lightDiffuse;\n"
    "uniform vec3 u_frontMatAmbient;\n"
    "uniform vec3 u_frontMatDiffuse;\n"
    "varying vec2 v_texCoord0;\n"
    "varying vec3 v_normal;\n"
    "void main() {\n"
    "  vec4 base = u_useTexture == 0 ? u_color : texture2D(s_texture0, v_texCoord0) * vec4(1.0, 1.0, 1.0, u_color.a);\n"
    "  if (u_useLighting) {\n"
    "    vec3 direction = normalize(u_lightPosition);\n"
    "    vec3 normal = normalize(v_normal);\n"
    "    K_FLOAT32 intensity = max(dot(direction, normal), 0.0);\n"
    "    vec3 factor = min(u_globalAmbient * u_frontMatAmbient + u_lightAmbient * u_frontMatAmbient +\n"
    "                      intensity * u_lightDiffuse * u_frontMatDiffuse, vec3(1.0));\n"
    "    gl_FragColor = vec4(base.rgb * factor, base.a);\n"
    "  } else {\n"
    "    gl_FragColor = base;\n"
    "  }\n"
    "}\n";

// Hands a GL info log to the debug log under a heading line.
void LogInfo(TmqGlContext* c, uint32_t object, bool program, const char* heading) {
  int32_t length = 0;
  // One GL name asks for the log length of shaders and programs alike, but the query functions
  // differ, hence the program flag.
  const uint32_t pname = gl::Enum(c, gl_enum::kInfoLogLength);
  if (program)
    gl::GetProgramiv(c, object, pname, &length);
  else
    gl::GetShaderiv(c, object, pname, &length);
  // The length includes the closing zero, so 1 is an empty log; a query that writes nothing leaves
  // the initial 0 and ends here too.
  if (length <= 1) return;
  auto* log = static_cast<char*>(tmq_gl_AllocWork(static_cast<size_t>(length)));
  if (log == nullptr) return;
  if (program)
    gl::GetProgramInfoLog(c, object, length, nullptr, log);
  else
    gl::GetShaderInfoLog(c, object, length, nullptr, log);
  // Closes the string whatever the GL wrote, as the std::string below reads up to the first zero.
  log[length - 1] = 0;
  const std::string line = std::string(heading) + "\n" + log + "\n";
  tmq_gl_LogText(line.c_str());
  tmq_gl_FreeWork(log);
}

}  // namespace

void tmq_gl_LogText(const char*) {}

// Returns a compiled shader the caller must delete, or 0 with the error recorded and no shader
// object left behind.
uint32_t tmq_gl_LoadSourceShader(TmqGlContext* c, uint32_t type, const char* source, int32_t length) {
  const uint32_t shader = gl::CreateShader(c, type);
  if (shader == 0) {
    tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_LoadSourceShader", kSource);
    return 0;
  }
  // The length is passed along, so the source needs no closing zero.
  gl::ShaderSource(c, shader, 1, &source, &length);
  gl::CompileShader(c, shader);
  // Starts at 0, so that a query that writes nothing counts as a failed compile.
  int32_t compiled = 0;
  gl::GetShaderiv(c, shader, gl::Enum(c, gl_enum::kCompileStatus), &compiled);
  if (compiled != 0) return shader;
  // The log belongs to the shader object and has to be fetched before the delete.
  LogInfo(c, shader, false, "Error compiling shader:");
  tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_LoadSourceShader", kSource);
  gl::DeleteShader(c, shader);
  return 0;
}

namespace {
// The binaries' format: the wrapper's, else the first the GL lists; 0 when the
// GL takes no binaries.
uint32_t BinaryFormat(TmqGlContext* c) {
  if (c->shaderBinaryFormat != 0) return c->shaderBinaryFormat;
  int32_t count = 0;
  gl::GetIntegerv(c, gl::Enum(c, gl_enum::kNumShaderBinaryFormats), &count);
  // The GL writes as many formats as it counted, so a count above the array's 64 is refused before
  // the list is read.
  if (count < 1 || count > 64) return 0;
  int32_t formats[64] = {};
  gl::GetIntegerv(c, gl::Enum(c, gl_enum::kShaderBinaryFormats), formats);
  return static_cast<uint32_t>(formats[0]);
}
}  // namespace

// Same contract as the source variant, but precompiled data has no compile step or status here: a
// refusal shows only in the GL error fetched after the upload.
uint32_t tmq_gl_LoadBinaryShader(TmqGlContext* c, uint32_t type, const void* binary, int32_t length) {
  const uint32_t format = BinaryFormat(c);
  if (format == 0) {
    tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_LoadBinaryShader", kSource);
    return 0;
  }
  const uint32_t shader = gl::CreateShader(c, type);
  if (shader == 0) {
    tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_LoadBinaryShader", kSource);
    return 0;
  }
  gl::ShaderBinary(c, 1, &shader, format, binary, length);
  if (gl::GetError(c) != gl::Enum(c, gl_enum::kNoError)) {
    tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_LoadBinaryShader", kSource);
    gl::DeleteShader(c, shader);
    return 0;
  }
  return shader;
}

// Every failure releases what was created up to that point, so 0 leaves nothing for the caller to
// clean up, while a non-zero program is the caller's to delete.
uint32_t tmq_gl_LoadProgram(TmqGlContext* c, bool binary, const void* vertex, int32_t vertexLength,
                            const void* fragment, int32_t fragmentLength) {
  const uint32_t vertexType = gl::Enum(c, gl_enum::kVertexShader);
  const uint32_t fragmentType = gl::Enum(c, gl_enum::kFragmentShader);
  // Lets both stages share one way of loading; the untyped data is source text when binary is
  // false.
  auto load = [&](uint32_t type, const void* data, int32_t length) {
    return binary ? tmq_gl_LoadBinaryShader(c, type, data, length)
                  : tmq_gl_LoadSourceShader(c, type, static_cast<const char*>(data), length);
  };
  const uint32_t vs = load(vertexType, vertex, vertexLength);
  // The loader has already recorded its error, so none is added here.
  if (vs == 0) return 0;
  const uint32_t fs = load(fragmentType, fragment, fragmentLength);
  if (fs == 0) {
    gl::DeleteShader(c, vs);
    return 0;
  }
  const uint32_t program = gl::CreateProgram(c);
  if (program == 0) {
    tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_LoadProgram", kSource);
    gl::DeleteShader(c, vs);
    gl::DeleteShader(c, fs);
    return 0;
  }
  gl::AttachShader(c, program, vs);
  gl::AttachShader(c, program, fs);
  gl::LinkProgram(c, program);
  // The link result has to be asked for: glLinkProgram returns nothing, and the initial 0 stands
  // for failure.
  int32_t linked = 0;
  gl::GetProgramiv(c, program, gl::Enum(c, gl_enum::kLinkStatus), &linked);
  // The program keeps what it needs of the shaders (or nothing, when it failed).
  gl::DeleteShader(c, vs);
  gl::DeleteShader(c, fs);
  if (linked != 0) return program;
  // Read while the program still exists. Deleting the program then also frees the two shaders,
  // which the GL only marks for deletion while they are attached.
  LogInfo(c, program, true, "Error linking program:");
  tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_LoadProgram", kSource);
  gl::DeleteProgram(c, program);
  return 0;
}

// Fills r only after a successful link; on each failure r keeps its earlier contents. c is
// dereferenced without a check and must not be null.
int tmq_gl_ShaderInit(TmqGlContext* c, TmqGlShaderProgram* r) {
  if (r == nullptr) {
    tmq_gl_SetError(c->state, TMQ_GL_MISSING, __LINE__, "tmq_gl_ShaderInit", kSource);
    return TMQ_GL_MISSING;
  }
  if (!tmq_gl_IsEs2(c)) {
    tmq_gl_SetError(c->state, TMQ_GL_OUT_OF_RANGE, __LINE__, "tmq_gl_ShaderInit", kSource);
    return TMQ_GL_OUT_OF_RANGE;
  }
  // Without a state, or with another value in the masked bits, the wrapper's binaries are used.
  const bool builtIn = c->state != nullptr && (c->state->control.options & kGlOptShaderSourceMask) == 1;
  const uint32_t program =
      builtIn ? tmq_gl_LoadProgram(c, false, kVertexSource, static_cast<int32_t>(std::strlen(kVertexSource)),
                                   kFragmentSource, static_cast<int32_t>(std::strlen(kFragmentSource)))
              : tmq_gl_LoadProgram(c, true, c->vertexBinary, c->vertexBinaryLength, c->fragmentBinary,
                                   c->fragmentBinaryLength);
  // The loaders have recorded the cause, so only the code is returned.
  if (program < 1) return TMQ_GL_BAD_VALUE;
  r->program = static_cast<int32_t>(program);
  // The linker assigns the locations, so they can be asked for only after the link and hold for
  // this program alone.
  r->position = gl::GetAttribLocation(c, program, "a_position");
  r->normal = gl::GetAttribLocation(c, program, "a_normal");
  r->texCoord0 = gl::GetAttribLocation(c, program, "a_texCoord0");
  // Pairs each field of r with the uniform's exact name in the shader text. A name the program
  // does not use gives -1, at which GL ignores uniform writes; the built-in sources declare no
  // u_mvMatrix, so mvMatrix is -1 with them.
  struct {
    int32_t* location;
    const char* name;
  } const uniforms[] = {{&r->mvpMatrix, "u_mvpMatrix"},
                        {&r->mvMatrix, "u_mvMatrix"},
                        {&r->mvITMatrix, "u_mvITMatrix"},
                        {&r->useTexture, "u_useTexture"},
                        {&r->useLighting, "u_useLighting"},
                        {&r->color, "u_color"},
                        {&r->lightPosition, "u_lightPosition"},
                        {&r->globalAmbient, "u_globalAmbient"},
                        {&r->lightAmbient, "u_lightAmbient"},
                        {&r->lightDiffuse, "u_lightDiffuse"},
                        {&r->frontMatAmbient, "u_frontMatAmbient"},
                        {&r->frontMatDiffuse, "u_frontMatDiffuse"},
                        {&r->texture0, "s_texture0"}};
  for (const auto& u : uniforms) *u.location = gl::GetUniformLocation(c, program, u.name);
  return TMQ_GL_OK;
}
