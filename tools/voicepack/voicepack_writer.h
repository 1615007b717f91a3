// Writes voice packages "VOICEWAVE.VPK" and the speech kit's resource records.
//
// Package layout (little-endian): a 48-byte banner; the package word (non-zero);
// the number of voice sets; 24-byte set entries {id, 0, phrase count, index
// offset, 0, 0}; per set a phrase index of 76-byte records {kind, clip offset,
// clip length, 32 UTF-16 characters of text} whose position is the phrase id;
// the clips, each a canonical 44-byte-header WAV file of 16 kHz 16-bit mono.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicepack {

enum PhraseKind : int32_t { kTextAndClip = 0, kClipOnly = 1, kTextOnly = 2 };

struct Phrase {
  int32_t id = 0;
  int32_t kind = kTextOnly;
  std::u16string text;       // at most 32 characters are stored
  std::vector<int16_t> pcm;  // 16 kHz mono samples of the clip (none: no clip)
};

struct VoiceSet {
  int32_t id = 1;
  std::vector<Phrase> phrases;  // any order; ids not given get empty text-only records
};

inline constexpr uint32_t kSampleRate = 16000;

// The canonical WAV file of the samples.
std::vector<uint8_t> wav_file(const std::vector<int16_t>& pcm);
// The whole package.
std::vector<uint8_t> package_bytes(const std::vector<VoiceSet>& sets);
// The speech kit's resource record: kind 1 base resource, 2 speaker.
std::vector<uint8_t> speech_resource(uint32_t kind, const std::string& voice, uint32_t pitch);

// A short two-tone chime.
std::vector<int16_t> chime_samples();
// A key click: 40 ms of a high tone dying away.
std::vector<int16_t> click_samples();

// Reads the phrase list: lines "id<TAB>kind<TAB>text" (kind: text+clip,
// clip, text); '#' starts a comment line. False with a message on error.
bool read_phrase_list(const std::string& path, std::vector<Phrase>* out, std::string* error);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace voicepack
