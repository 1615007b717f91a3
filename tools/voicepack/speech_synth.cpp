/*
 * Turns one text into samples by running the speech kit over a resource record held in memory. The
 * kit fetches that record through read_image and delivers audio to collect, which appends it to
 * the caller's vector through g_out. Because g_out is shared, calls of synthesise must not
 * overlap.
 */
#include "speech_synth.h"

#include <cstring>

#include "platform/tts.h"
#include "voicepack_writer.h"

namespace voicepack {

namespace {

struct Image {
  std::vector<uint8_t> bytes;
};

int32_t read_image(void* handle, void* destination, uint32_t offset, uint32_t size) {
  const auto* image = static_cast<const Image*>(handle);
  // Added in 64 bits, since offset 0xFFFFFFFF plus size 2 would wrap to 1 in 32 bits and pass the
  // test.
  if (uint64_t{offset} + size > image->bytes.size()) return 0;
  std::memcpy(destination, image->bytes.data() + offset, size);
  return 1;
}

std::vector<int16_t>* g_out = nullptr;

int32_t collect(void*, uint32_t formatCode, const void* data, uint32_t length) {
  if (formatCode != plat::kTtsFormat16k16 || g_out == nullptr) return 1;
  const auto* samples = static_cast<const int16_t*>(data);
  // length is in bytes: 640 bytes append 320 samples.
  g_out->insert(g_out->end(), samples, samples + length / 2);
  return 0;
}

}  // namespace

bool synthesise(const std::u16string& text, const std::string& voice, std::vector<int16_t>* pcm) {
  Image image{speech_resource(plat::kTtsKindBase, voice, 0)};
  plat::TtsResource resource{};
  resource.handle = &image;
  resource.read = read_image;
  plat::TtsInstance kit = nullptr;
  plat::tts_Create(&kit, nullptr, 0, nullptr, &resource, 1, 0);
  if (kit == nullptr) return false;
  // Code page 1200 is UTF-16, the form of the text passed below.
  plat::tts_SetParam(kit, plat::kTtsParamCodePage, 1200);
  plat::tts_SetParam(kit, plat::kTtsParamOutput, reinterpret_cast<intptr_t>(collect));
  pcm->clear();
  g_out = pcm;
  const uint32_t status = plat::tts_SynthText(kit, text.c_str(), -1);
  g_out = nullptr;
  plat::tts_Exit(kit);
  return status == plat::kTtsOk && !pcm->empty();
}

}  // namespace voicepack
