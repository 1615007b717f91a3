// Shared set-up of the voice tests: a core with its engine instance and
// HMI-core state, a scratch folder that is both the data root (voice package)
// and the program root (speech resources), files opened with the unit's path
// rules, and helpers that write packages with the voice package tool's writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "platform/config.h"
#include "platform/file.h"
#include "voice/voice.h"
#include "voicepack_writer.h"

namespace voicetest {

inline void* UnitOpen(const char* path, const char* mode) { return plat::file_open(path, mode); }

// Samples 0, 1, 2 ... so that a clip's bytes can be recognised where they land.
inline std::vector<int16_t> Ramp(size_t samples, int16_t start = 1) {
  std::vector<int16_t> v(samples);
  for (size_t i = 0; i < samples; ++i) v[i] = static_cast<int16_t>(start + static_cast<int16_t>(i % 30000));
  return v;
}

inline voicepack::Phrase Text(int32_t id, const std::u16string& text, int32_t kind = voicepack::kTextOnly) {
  voicepack::Phrase p;
  p.id = id;
  p.kind = kind;
  p.text = text;
  return p;
}
inline voicepack::Phrase Clip(int32_t id, std::vector<int16_t> pcm, int32_t kind = voicepack::kClipOnly,
                              const std::u16string& text = u"") {
  voicepack::Phrase p = Text(id, text, kind);
  p.pcm = std::move(pcm);
  return p;
}

class VoiceTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    char pattern[] = "/tmp/navi-voice-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    InitCore();
    core_->portApi.open = UnitOpen;
    DefaultParams(0);
    ASSERT_EQ(tmq_hc_InitEngine(ctx_, &params_), 0);
    SetRoots(dir_);
    tmq_hc_rp_ResetPromptPriorities();
    tmq_voice_ResetNeighbours();
  }
  void TearDown() override {
    if (started_) tmq_hc_voice_Shutdown(tmq_hc_voice_GetState());
    started_ = false;
    CoreTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void SetRoots(const std::string& folder) {
    std::snprintf(ctx_->engine->dataRoot, TMQ_PATH_FIELD, "%s", folder.c_str());
    TmqHcState* s = core_->state;
    std::snprintf(s->programRoot, TMQ_PATH_FIELD, "%s", folder.c_str());
    s->pathLengths[0] = static_cast<uint32_t>(folder.size());
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  void WritePackage(const std::vector<voicepack::Phrase>& phrases, int32_t set = 1) {
    WriteFile("VOICEWAVE.VPK", voicepack::package_bytes({voicepack::VoiceSet{set, phrases}}));
  }
  void WriteSpeechResources(const std::string& voice = "cmn") {
    WriteFile("Resource.irf", voicepack::speech_resource(1, voice, 0));
  }

  // Starts the voice module as engine creation does; its status.
  int StartVoice() {
    started_ = true;
    return tmq_hc_voice_Init(tmq_hc_voice_GetState(), &params_);
  }

  std::string dir_;
  bool started_ = false;
};

}  // namespace voicetest
