// The GL configuration file and the choice of the GL wrapper library.
#include <cstring>
#include <sstream>
#include <vector>

#include "core/module_hooks.h"
#include "core/startup/startup.h"
#include "gl_config_file.h"
#include "platform/gl/gl_context.h"
#include "shell_fixture.h"
#include "util/byte_io.h"

namespace shelltest {
namespace {

std::vector<uint8_t> GlFile(const char16_t* wrapper, const std::string& lines) {
  std::vector<uint8_t> f(124 + 2 * 4, 0);
  wr_u32(f.data(), 0xEF9037C3u);
  wr_u32(f.data() + 20, 104);
  f[24] = 1;
  f[39] = 2;  // array 2
  f[40] = 1;  // array 1
  f[53] = 1;  // array 6
  f[44] = 1;  // float group 1
  f[47] = 1;  // float group 4
  f[51] = 7;
  f[52] = 9;
  for (int i = 0; wrapper[i] && i < 19; ++i) wr_u16(f.data() + 84 + 2 * i, wrapper[i]);
  for (int i = 0; i < 4; ++i) wr_u16(f.data() + 124 + 2 * i, static_cast<uint16_t>(100 + i));
  f.insert(f.end(), lines.begin(), lines.end());
  return f;
}

const char kLines[] = "1 2 3 4 5 6\n0.5 0.25 -1 0 0 8\n";

TEST(GlConfig, FileIsReadIntoTheGlRecord) {
  TmqHmiGlRecord gl{};
  std::vector<uint8_t> f = GlFile(u"qgl.dll", kLines);
  ASSERT_EQ(tmq_hmi_ParseGlConfig(f.data(), f.size(), &gl), 1);
  ASSERT_NE(gl.arrays[0], nullptr);  // array 1: one element, first in the file
  EXPECT_EQ(gl.arrays[0][0], 100);
  EXPECT_EQ(gl.arrays[1][0], 101);  // array 2: two elements
  EXPECT_EQ(gl.arrays[1][1], 102);
  EXPECT_EQ(gl.arrays[5][0], 103);  // array 6
  EXPECT_EQ(gl.arrays[2], nullptr);
  ASSERT_NE(gl.groups[0], nullptr);
  EXPECT_FLOAT_EQ(gl.groups[0][5], 6.0f);
  EXPECT_FLOAT_EQ(gl.groups[0][8], 1.0f);
  EXPECT_FLOAT_EQ(gl.groups[3][1], 0.25f);
  EXPECT_EQ(gl.fileRecord[51 - 20], 7);
  tmq_sys_Free(gl.block);
}

TEST(GlConfig, DamagedFilesLeaveSoftwareRendering) {
  const std::vector<uint8_t> good = GlFile(u"qgl.dll", kLines);
  struct Case {
    const char* what;
    size_t keep;
    int offset;
    uint8_t value;
  } cases[] = {
      {"123 bytes", 123, -1, 0},      {"wrong magic", 0, 0, 0x00},     {"record size", 0, 20, 103},
      {"version", 0, 24, 2},          {"arrays past the end", 126, -1, 0},
      {"missing float line", good.size() - 12, -1, 0}, {"huge array counts", 0, 39, 255},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    if (c.offset >= 0) f[static_cast<size_t>(c.offset)] = c.value;
    if (c.keep) f.resize(c.keep);
    TmqHmiGlRecord gl{};
    EXPECT_EQ(tmq_hmi_ParseGlConfig(f.data(), f.size(), &gl), 0) << c.what;
    EXPECT_EQ(gl.block, nullptr) << c.what;
  }
}

// The default file the data tool writes: the engine's GL record holds what a
// reading of the file by its byte positions finds.
TEST(GlConfig, ToolsFileIsReadIntoTheGlRecord) {
  const std::vector<uint8_t> f = ReadBytes(std::string(NAVI_DEVICE_DATA_DIR) + "/" + shelldata::kGlConfigFileName);
  ASSERT_GE(f.size(), 124u);
  TmqHmiGlRecord gl{};
  ASSERT_EQ(tmq_hmi_ParseGlConfig(f.data(), f.size(), &gl), 1);
  EXPECT_EQ(0, std::memcmp(gl.fileRecord, f.data() + 20, 104));
  std::u16string wrapper;
  for (size_t i = 84; i < 124 && (f[i] | f[i + 1]); i += 2) wrapper += char16_t(f[i] | f[i + 1] << 8);
  char host[64];
  EXPECT_TRUE(tmq_hmi_GlWrapperAllowed(wrapper.c_str(), host, sizeof(host)));
  EXPECT_STREQ(host, "libqgl.so");
  // Arrays 1 to 6 follow the record in order; their counts sit at 40, 39, 41,
  // 42, 43 and 53.
  const size_t countAt[6] = {40, 39, 41, 42, 43, 53};
  size_t at = 124;
  for (int a = 0; a < 6; ++a) {
    for (int i = 0; i < f[countAt[a]]; ++i, at += 2) {
      ASSERT_NE(gl.arrays[a], nullptr);
      EXPECT_EQ(gl.arrays[a][i], f[at] | f[at + 1] << 8) << a << "/" << i;
    }
  }
  // Then one line of six numbers per float record, groups 1 to 4.
  std::istringstream lines(std::string(f.begin() + long(at), f.end()));
  for (int g = 0; g < 4; ++g)
    for (int r = 0; r < f[44 + g]; ++r) {
      ASSERT_NE(gl.groups[g], nullptr);
      for (int k = 0; k < 6; ++k) {
        float v = 0;
        ASSERT_TRUE(lines >> v);
        EXPECT_FLOAT_EQ(gl.groups[g][r * 9 + k], v) << g << "/" << r << "/" << k;
      }
      EXPECT_FLOAT_EQ(gl.groups[g][r * 9 + 8], 1.0f);
    }
  tmq_sys_Free(gl.block);
  // A wrapper given with a folder is not written.
  shelldata::GlConfigSource source;
  std::string error;
  EXPECT_FALSE(shelldata::parse_gl_config("wrapper \"../libqgl.so\"\n", &source, &error));
  EXPECT_NE(error.find("line 1"), std::string::npos);
}

// The file names the wrapper library; only a plain name of the fixed list is
// loaded, and only from the program folder.
TEST(GlConfig, OnlyListedWrapperNamesAreLoaded) {
  struct Case {
    const char16_t* name;
    const char* expected;  // null: refused
  } cases[] = {
      {u"qgl.dll", "qgl.dll"},          {u"QGL.DLL", "qgl.dll"},
      {u"libqgl.so", "libqgl.so"},      {u"evil.dll", nullptr},
      {u"../qgl.dll", nullptr},         {u"\\Windows\\qgl.dll", nullptr},
      {u"/usr/lib/libqgl.so", nullptr}, {u"C:qgl.dll", nullptr},
      {u"qgl.dll.so", nullptr},         {u"", nullptr},
  };
  for (const Case& c : cases) {
    char out[64] = {};
    const bool ok = tmq_hmi_GlWrapperAllowed(c.name, out, sizeof(out));
    EXPECT_EQ(ok, c.expected != nullptr) << out;
    if (c.expected) {
      EXPECT_STREQ(out, c.expected);
    }
  }
}

using GlStartTest = ShellTest;

TEST_F(GlStartTest, StartFailsOverToSoftwareRendering) {
  Boot("gl_level 1\n");
  EXPECT_EQ(tmq_hmi_StartGl(ctx_, nullptr), -1);  // GL level 1: no file read
  tmq_hmi_FreeDataBlocks(ctx_);
  tmq_hmi_FreeConfig();
  Boot("gl_level 2\n");
  // A configuration naming a library outside the list: nothing is loaded.
  WriteBytes(dir_ + "/Navi3DCfg.dll", GlFile(u"evil.dll", kLines));
  EXPECT_EQ(tmq_hmi_StartGl(ctx_, nullptr), 1);
  EXPECT_EQ(tmq_hmi_Gl()->library, nullptr);
  EXPECT_EQ(tmq_hmi_Gl()->block, nullptr);
  EXPECT_EQ(tmq_hmi_Settings()[hmi_set::kGlActive], 0);
}

std::vector<int> g_renderModes;
int RecordRenderMode(int mode) {
  g_renderModes.push_back(mode);
  return 0;
}

// Stage 17 gives the map the GL render mode before the GL start and the
// software mode back when GL does not start: a map left in a GL mode without
// GL would draw nothing. Without GL configured the mode is not touched.
TEST_F(GlStartTest, Stage17SetsTheRenderModeAndTakesItBackWhenGlDoesNotStart) {
  TmqModuleHooks* hooks = tmq_hc_Hooks();
  const auto saved = hooks->rendererSetMode;
  hooks->rendererSetMode = &RecordRenderMode;
  struct Restore {
    TmqModuleHooks* h;
    int (*fn)(int);
    ~Restore() { h->rendererSetMode = fn; }
  } restore{hooks, saved};
  const struct {
    const char* config;
    std::vector<int> modes;
  } cases[] = {{"gl_level 0\n", {}}, {"gl_level 2\n", {2, 0}}};
  bool booted = false;
  for (const auto& c : cases) {
    if (booted) {
      tmq_hmi_FreeDataBlocks(ctx_);
      tmq_hmi_FreeConfig();
    }
    Boot(c.config);
    booted = true;
    // The configuration names a library outside the list: GL does not start.
    WriteBytes(dir_ + "/Navi3DCfg.dll", GlFile(u"evil.dll", kLines));
    g_renderModes.clear();
    EXPECT_EQ(tmq_hmi_OnLifeCycle(17, ctx_, nullptr), 1) << c.config;
    EXPECT_EQ(g_renderModes, c.modes) << c.config;
    EXPECT_EQ(tmq_hmi_Gl()->ready, 0) << c.config;
  }
}

TmqGlContext* g_filled = nullptr;
void* g_hostRecord = nullptr;
int RecordingEnable(void* context, void* hostRecord) {
  g_filled = static_cast<TmqGlContext*>(context);
  g_hostRecord = hostRecord;
  return 0;
}

// The filler writes the GL context's own fields and hands the context and the
// GL record to the wrapper.
TEST_F(GlStartTest, FillerWritesTheContextFieldsByName) {
  Boot("gl_level 2\n");
  std::vector<uint8_t> file = GlFile(u"libqgl.so", kLines);
  file[34] = 1, file[35] = 7, file[36] = 9;
  WriteBytes(dir_ + "/Navi3DCfg.dll", file);
  ASSERT_EQ(tmq_hmi_ReadGlConfig(), 1);
  tmq_hmi_Gl()->qglEnable = reinterpret_cast<TmqFn>(&RecordingEnable);
  TmqGlContext context{};
  context.kind = 6;
  ASSERT_EQ(tmq_hmi_GlSurfaceRequest(&context), 0);
  EXPECT_EQ(g_filled, &context);
  EXPECT_EQ(g_hostRecord, tmq_hmi_Gl());
  EXPECT_EQ(context.configValue, 1);
  EXPECT_EQ(context.configByte1, 9);  // parameter C
  EXPECT_EQ(context.configByte2, 7);  // parameter B
  EXPECT_EQ(context.surfaceWidth, static_cast<int16_t>(tmq_hmi_CfgU16(hmi_cfg::kScreenWidth)));
  EXPECT_EQ(context.surfaceHeight, static_cast<int16_t>(tmq_hmi_CfgU16(hmi_cfg::kScreenHeight)));
  ASSERT_NE(context.hostHandleSlot, nullptr);
  EXPECT_EQ(context.kind, 6);  // the wrapper's fields are left to the wrapper
  EXPECT_EQ(context.mode, 0);
  tmq_hmi_Gl()->qglEnable = nullptr;
  tmq_hmi_UnloadGl();
}

void* FailingAlloc(size_t) { return nullptr; }

// The GL surface record is marked ready only once its surface exists.
TEST_F(GlStartTest, ReadyFlagOnlyWithASurface) {
  Boot();
  TmqHmiGlRecord* gl = tmq_hmi_Gl();
  EXPECT_EQ(tmq_hmi_AllocGlSurface(&FailingAlloc, 800, 480), 0);
  EXPECT_EQ(gl->ready, 0);
  EXPECT_EQ(gl->surface, nullptr);
  EXPECT_EQ(gl->surfaceCopy, nullptr);
  EXPECT_EQ(tmq_hmi_Settings()[hmi_set::kTransitionEffects], 0);
  ASSERT_EQ(tmq_hmi_AllocGlSurface(&tmq_sys_Alloc, 800, 480), 1);
  EXPECT_EQ(gl->ready, 1);
  EXPECT_EQ(gl->surfaceCopy, gl->surface + 800 * 480 * 2);
  EXPECT_EQ(tmq_hmi_Settings()[hmi_set::kTransitionEffects], 1);
  tmq_hmi_UnloadGl();
  EXPECT_EQ(gl->surface, nullptr);
}

}  // namespace
}  // namespace shelltest
