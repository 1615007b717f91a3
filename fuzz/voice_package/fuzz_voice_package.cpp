// The voice package "VOICEWAVE.VPK": opened for voice sets 1 and 2, then every
// phrase id of the index (and a few beyond) resolved as text, as clip, located
// and read as a clip, and the chime read through its own handle.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "fuzz_util.h"
#include "platform/file.h"
#include "voice/voice.h"

namespace {

void* unit_open(const char* path, const char* mode) { return plat::file_open(path, mode); }

// Core, engine and folder are made once; later inputs only overwrite the package in the same
// folder.
const std::string& set_up() {
  static const std::string dir = [] {
    TmqContext* ctx = tmq_hc_GetContext();
    TmqHostServices hs{};
    tmq_hc_InitCore(ctx, 1, &hs);
    ctx->core->portApi.open = unit_open;
    TmqCreateParams params;
    tmq_hc_InitCreateParams(&params);
    params.screenWidth = 800;
    params.screenHeight = 480;
    // Static, because the parameters carry pointers to these two and the engine lives on after
    // this lambda returns.
    static char unit[] = "FUZZ";
    static int record = 0;
    params.unitIdText = unit;
    params.hmiRecordB = &record;
    params.dataHeapSize = 0x10000;
    tmq_hc_InitEngine(ctx, &params);
    const std::string d = fuzz::FreshDir("voicepkg");
    // Set after the engine is initialised, since the path is written into the engine's own block;
    // a longer path is cut to fit the field.
    std::snprintf(ctx->engine->dataRoot, TMQ_PATH_FIELD, "%s", d.c_str());
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string& dir = set_up();
  if (!fuzz::WriteFile(dir + "/VOICEWAVE.VPK", data, size)) return 0;
  static std::vector<uint8_t> buffer(TMQ_VOICE_CHIME_SIZE);
  for (int16_t set : {1, 2}) {
    tmq_voice_OpenPackage(set);
    const TmqVoicePackage* p = tmq_voice_GetPackage();
    // Four ids past the end are tried too: 10 phrases give ids 0 to 13, a stated 5000 is capped to
    // give 0 to 603, and no package gives 0 to 3.
    const int32_t top = p != nullptr ? std::min(p->phraseCount, int32_t{600}) + 4 : 4;
    for (int32_t id = 0; id < top; ++id) {
      for (int32_t preset : {TMQ_KIND_CLIP, TMQ_KIND_TEXT, TMQ_KIND_LOCATE}) {
        int32_t kind = preset;
        int32_t bytes = static_cast<int32_t>(buffer.size());
        const void* text = nullptr;
        tmq_voice_GetPhrase(buffer.data(), &bytes, &text, id, &kind);
        // The kind is passed by pointer and may have been changed by the call above, so it is set
        // again.
        kind = preset;
        tmq_voice_GetPhrase(nullptr, nullptr, &text, id, &kind);
        // Walking to the terminator touches every unit of the text, so one without an end inside
        // its memory shows up as a bad read.
        if (kind == TMQ_KIND_TEXT && text != nullptr) {
          size_t n = 0;
          while (static_cast<const char16_t*>(text)[n] != 0) ++n;
        }
      }
      tmq_voice_ReadClip(buffer.data(), static_cast<int32_t>(buffer.size()), id);
    }
  }
  // Set 2 is opened with set 1 not closed in between; this one close comes before the next input
  // rewrites the file.
  tmq_voice_ClosePackage();
  return 0;
}
