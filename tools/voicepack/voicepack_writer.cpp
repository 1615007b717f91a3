// Voice package and speech resource writers (see voicepack_writer.h).
#include "voicepack_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/config.h"
#include "util/byte_io.h"

namespace voicepack {

namespace {

constexpr size_t kBanner = 48;
constexpr size_t kSetEntry = 24;
// Three 4-byte fields plus the text: 12 + 32 * 2 = 76. The offsets in package_bytes rest on this
// size, so it must change together with the record's fields.
constexpr size_t kRecord = 76;
constexpr size_t kTextChars = 32;
constexpr uint32_t kPackageWord = 1;

}  // namespace

std::vector<uint8_t> wav_file(const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> v;
  ByteWriter w(&v);
  const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
  w.bytes("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file, so it is the 44-byte header less 8,
  // plus the data. One second of sound has 32000 data bytes and gives 32036.
  w.u32(bytes + 36);
  w.bytes("WAVEfmt ", 8);
  w.u32(16);
  w.u16(1);
  w.u16(1);
  w.u32(kSampleRate);
  w.u32(kSampleRate * 2);
  w.u16(2);
  w.u16(16);
  w.bytes("data", 4);
  w.u32(bytes);
  for (int16_t s : pcm) w.i16(s);
  return v;
}

// The set entries hold offsets of indexes that come later, so a first pass works out all positions
// and the second writes in that same order. Clips are gathered apart and appended last. One set
// whose highest id is 3 has its index at 48 + 8 + 24 = 80 and its clips from 80 + 4 * 76 = 384.
std::vector<uint8_t> package_bytes(const std::vector<VoiceSet>& sets) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  char banner[kBanner] = {};
  std::snprintf(banner, sizeof banner, "QVPK voice package, eSpeak NG phrases");
  w.bytes(banner, kBanner);
  w.u32(kPackageWord);
  w.i32(static_cast<int32_t>(sets.size()));
  // Index offsets: all indexes follow the set entries, then all clips.
  size_t at = kBanner + 8 + kSetEntry * sets.size();
  std::vector<size_t> counts, index_at;
  for (const VoiceSet& s : sets) {
    // Starting at -1 gives a set without phrases a count of 0.
    int32_t top = -1;
    for (const Phrase& p : s.phrases) top = std::max(top, p.id);
    counts.push_back(static_cast<size_t>(top + 1));
    index_at.push_back(at);
    at += counts.back() * kRecord;
  }
  for (size_t i = 0; i < sets.size(); ++i) {
    w.i32(sets[i].id);
    w.u32(0);
    w.i32(static_cast<int32_t>(counts[i]));
    w.i32(static_cast<int32_t>(index_at[i]));
    w.zeros(8);
  }
  std::vector<uint8_t> clips;
  const size_t clips_at = at;
  for (size_t i = 0; i < sets.size(); ++i) {
    std::map<int32_t, const Phrase*> by_id;
    // When an id occurs twice, the later phrase wins.
    for (const Phrase& p : sets[i].phrases) by_id[p.id] = &p;
    for (size_t id = 0; id < counts[i]; ++id) {
      auto it = by_id.find(static_cast<int32_t>(id));
      if (it == by_id.end()) {
        // A gap still takes a full record, because a reader finds a phrase by its position.
        w.i32(kTextOnly);
        w.i32(0);
        w.i32(0);
        w.zeros(kTextChars * 2);
        continue;
      }
      const Phrase& p = *it->second;
      int32_t offset = 0, length = 0;
      if (!p.pcm.empty() && p.kind != kTextOnly) {
        const std::vector<uint8_t> wav = wav_file(p.pcm);
        // Counted from the start of the file, not from the start of the clips.
        offset = static_cast<int32_t>(clips_at + clips.size());
        length = static_cast<int32_t>(wav.size());
        clips.insert(clips.end(), wav.begin(), wav.end());
      }
      w.i32(p.kind);
      w.i32(offset);
      w.i32(length);
      // Shorter text is padded with zeros; text of exactly 32 units has no terminator.
      for (size_t c = 0; c < kTextChars; ++c) w.u16(c < p.text.size() ? p.text[c] : 0);
    }
  }
  w.bytes(clips.data(), clips.size());
  return out;
}

// The record is always 44 bytes: the name field is zero-padded and holds at most 31 bytes of the
// voice name and a terminator.
std::vector<uint8_t> speech_resource(uint32_t kind, const std::string& voice, uint32_t pitch) {
  std::vector<uint8_t> v;
  ByteWriter w(&v);
  w.bytes("QTTS", 4);
  w.u32(kind);
  char name[32] = {};
  std::snprintf(name, sizeof name, "%s", voice.c_str());
  w.bytes(name, sizeof name);
  w.u32(pitch);
  return v;
}

std::vector<int16_t> chime_samples() {
  std::vector<int16_t> pcm;
  const double tones[2] = {880.0, 660.0};
  for (double f : tones) {
    // Multiplying first matters, as 15 / 100 alone is 0 in integers. Each tone has 2400 samples.
    const size_t n = kSampleRate * 15 / 100;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      // Ramps over 400 samples (25 ms) at both ends of each tone, so that neither starts or stops
      // abruptly; sample 100 has a quarter of the full level.
      const double fade = std::min(1.0, std::min(i, n - i) / 400.0);
      pcm.push_back(static_cast<int16_t>(9000.0 * fade * std::sin(2.0 * M_PI * f * t)));
    }
  }
  return pcm;
}

std::vector<int16_t> click_samples() {
  std::vector<int16_t> pcm;
  const size_t n = kSampleRate * 4 / 100;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // The decay needs no closing ramp: after 40 ms the factor is exp(-4.8), about 0.008, which
    // leaves roughly 99 of 12000.
    pcm.push_back(static_cast<int16_t>(12000.0 * std::exp(-t * 120.0) * std::sin(2.0 * M_PI * 2000.0 * t)));
  }
  return pcm;
}

// Appends to *out and stops at the first bad line, so after a failure the phrases read before it
// are still there.
bool read_phrase_list(const std::string& path, std::vector<Phrase>* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string id, kind, text;
    if (!std::getline(fields, id, '\t') || !std::getline(fields, kind, '\t')) {
      *error = path + ":" + std::to_string(number) + ": expected id<TAB>kind<TAB>text";
      return false;
    }
    // Not checked, so a line that ends after its kind gives an empty text. Further tabs stay in
    // the text.
    std::getline(fields, text);
    Phrase p;
    try {
      p.id = std::stoi(id);
    } catch (...) {
      // std::stoi throws on non-numbers and on overflow; -1 sends both to the range check below.
      p.id = -1;
    }
    // The index has a record for every id up to the highest, so this limit also bounds it to 65536
    // * 76 bytes.
    if (p.id < 0 || p.id > 65535) {
      *error = path + ":" + std::to_string(number) + ": bad phrase id";
      return false;
    }
    if (kind == "text+clip")
      p.kind = kTextAndClip;
    else if (kind == "clip")
      p.kind = kClipOnly;
    else if (kind == "text")
      p.kind = kTextOnly;
    else {
      *error = path + ":" + std::to_string(number) + ": kind is text+clip, clip or text";
      return false;
    }
    p.text = plat::utf8_to_utf16(text);
    // Counts UTF-16 units, so a character outside the basic plane takes two of the 32.
    if (p.text.size() > kTextChars) {
      *error = path + ":" + std::to_string(number) + ": text longer than 32 characters";
      return false;
    }
    out->push_back(std::move(p));
  }
  return true;
}

// Writes beside the target and renames, so a failed write leaves the old file in place. The inner
// block closes the stream before the rename.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace voicepack
