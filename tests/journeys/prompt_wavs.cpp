// The check of a journey's spoken prompts: every prompt of the journal names a
// WAV file of the run's audio folder, and each file holds speech: its RMS level
// (as sox measures it) lies above the noise floor, and its length is within 20%
// of what eSpeak NG, through the platform's speech kit with the voice the
// device's speech resources name, makes of the prompt's text.
//
//   journey_prompt_wavs OUTDIR     (OUTDIR/journal.jsonl, OUTDIR/audio/*.wav)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/journal_read.h"
#include "platform/tts.h"
#include "voicepack_writer.h"

namespace {

constexpr double kNoiseFloor = 0.005;    // RMS amplitude of the quietest speech taken for sound
constexpr double kLengthTolerance = 0.2;
constexpr double kSampleRate = 16000.0;  // the kit's 16-bit mono output

struct Image {
  std::vector<uint8_t> bytes;
};
int32_t ReadImage(void* handle, void* destination, uint32_t offset, uint32_t size) {
  const auto* image = static_cast<const Image*>(handle);
  if (uint64_t{offset} + size > image->bytes.size()) return 0;
  std::memcpy(destination, image->bytes.data() + offset, size);
  return 1;
}

size_t g_samples = 0;
int32_t Count(void*, uint32_t, const void*, uint32_t length) {
  g_samples += length / 2;
  return 0;
}

// UTF-8 (as the journal holds it) to UTF-16, code points above the BMP as pairs.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0) cp = c & 0x07, n = 4;
    else if (c >= 0xE0) cp = c & 0x0F, n = 3;
    else if (c >= 0xC0) cp = c & 0x1F, n = 2;
    for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// sox's figures of a sound file: length in seconds and RMS amplitude.
bool SoxStat(const std::string& path, double* seconds, double* rms) {
  const std::string command = "sox '" + path + "' -n stat 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  bool haveLength = false, haveRms = false;
  char line[256];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    if (std::sscanf(line, "Length (seconds): %lf", seconds) == 1) haveLength = true;
    if (std::sscanf(line, "RMS amplitude: %lf", rms) == 1) haveRms = true;
  }
  return pclose(p) == 0 && haveLength && haveRms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: journey_prompt_wavs OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  std::ifstream journal(out + "/journal.jsonl");
  if (!journal) {
    std::fprintf(stderr, "prompt wavs: no journal in %s\n", out.c_str());
    return 1;
  }
  // The voice of the device's speech resources: Mandarin, the speaker's pitch
  // left out (it does not change the length).
  Image image{voicepack::speech_resource(1, "cmn", 0)};
  plat::TtsResource resource{};
  resource.handle = &image;
  resource.read = ReadImage;
  plat::TtsInstance kit = nullptr;
  plat::tts_Create(&kit, nullptr, 0, nullptr, &resource, 1, 0);
  if (kit == nullptr || plat::tts_SetParam(kit, plat::kTtsParamOutput, reinterpret_cast<intptr_t>(Count)) != 0 ||
      plat::tts_SetParam(kit, plat::kTtsParamCodePage, 1200) != 0) {
    std::fprintf(stderr, "prompt wavs: the speech kit does not start\n");
    return 1;
  }
  int prompts = 0, faults = 0;
  std::string line;
  while (std::getline(journal, line)) {
    if (line.size() < 2 || line.front() != '{' || line.back() != '}') continue;
    const std::string fields = line.substr(1, line.size() - 2);
    std::string kind, text, wav;
    if (!launcher::JsonStringMember(fields, "kind", &kind) || kind != "prompt") continue;
    ++prompts;
    if (!launcher::JsonStringMember(fields, "text", &text) || !launcher::JsonStringMember(fields, "wav", &wav) ||
        wav.empty()) {
      std::fprintf(stderr, "prompt wavs: prompt %d (%s) names no WAV file\n", prompts, text.c_str());
      ++faults;
      continue;
    }
    double seconds = 0, rms = 0;
    if (!SoxStat(out + "/audio/" + wav, &seconds, &rms)) {
      std::fprintf(stderr, "prompt wavs: %s of prompt %d (%s): sox cannot read it\n", wav.c_str(), prompts,
                   text.c_str());
      ++faults;
      continue;
    }
    g_samples = 0;
    const std::u16string spoken = Utf16(text);
    if ((plat::tts_SynthText(kit, spoken.c_str(), -1) & 0xFFFF) != 0 || g_samples == 0) {
      std::fprintf(stderr, "prompt wavs: eSpeak NG says nothing for prompt %d (%s)\n", prompts, text.c_str());
      ++faults;
      continue;
    }
    const double expected = static_cast<double>(g_samples) / kSampleRate;
    const bool loud = rms > kNoiseFloor;
    const bool length = std::fabs(seconds - expected) <= kLengthTolerance * expected;
    std::printf("prompt wavs: %s %.2f s (eSpeak NG %.2f s), RMS %.4f: %s\n", wav.c_str(), seconds, expected, rms,
                text.c_str());
    if (!loud || !length) {
      std::fprintf(stderr, "prompt wavs: %s of prompt %d (%s): %s\n", wav.c_str(), prompts, text.c_str(),
                   !loud ? "silent (RMS at the noise floor)" : "its length is not eSpeak NG's for the text");
      ++faults;
    }
  }
  plat::tts_Exit(kit);
  if (prompts == 0) {
    std::fprintf(stderr, "prompt wavs: the journal holds no prompt\n");
    return 1;
  }
  return faults == 0 ? 0 : 1;
}
