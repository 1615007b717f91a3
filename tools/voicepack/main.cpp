// voicepack: writes the voice package "VOICEWAVE.VPK" from a phrase list, its
// clips spoken by eSpeak NG (phrase 1, the key click, and phrase 3, the chime,
// are tones), and the speech kit's resource files.
//
//   voicepack package <phrase list> <VOICEWAVE.VPK> [voice]
//   voicepack resources <program folder> [voice]
#include <cstdio>
#include <string>
#include <vector>

#include "speech_synth.h"
#include "voicepack_writer.h"

namespace {

// These ids are matched before any speech is made, so phrase 1 or 3 gets its tone whatever text
// the list gives it.
constexpr int32_t kClickId = 1;
constexpr int32_t kChimeId = 3;
const char* kDefaultVoice = "cmn";

// Exit status 2 means a wrong command line; a run that fails part way returns 1.
int usage() {
  std::fprintf(stderr,
               "usage: voicepack package <phrase list> <VOICEWAVE.VPK> [voice]\n"
               "       voicepack resources <program folder> [voice]\n");
  return 2;
}

// Fills in the samples of each phrase that has a clip, then writes the file in one go. The first
// phrase that cannot be spoken ends the run before write_file is reached, so an existing package
// stays as it was.
int write_package(const std::string& list, const std::string& out, const std::string& voice) {
  std::vector<voicepack::Phrase> phrases;
  std::string error;
  if (!voicepack::read_phrase_list(list, &phrases, &error)) {
    std::fprintf(stderr, "voicepack: %s\n", error.c_str());
    return 1;
  }
  for (voicepack::Phrase& p : phrases) {
    // This test comes first, so even phrase 1 or 3 gets no tone when it is text-only. Its samples
    // stay empty and package_bytes stores offset and length 0.
    if (p.kind == voicepack::kTextOnly) continue;
    if (p.id == kChimeId) {
      p.pcm = voicepack::chime_samples();
    } else if (p.id == kClickId) {
      p.pcm = voicepack::click_samples();
    } else if (!voicepack::synthesise(p.text, voice, &p.pcm)) {
      std::fprintf(stderr, "voicepack: phrase %d could not be spoken with voice \"%s\"\n", p.id, voice.c_str());
      return 1;
    }
  }
  if (!voicepack::write_file(out, voicepack::package_bytes({voicepack::VoiceSet{1, phrases}}))) {
    std::fprintf(stderr, "voicepack: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// Stops at the first file that cannot be written; those before it stay. The folder must exist, as
// opening a file does not create it.
int write_resources(const std::string& folder, const std::string& voice) {
  struct File {
    const char* name;
    uint32_t kind;
    uint32_t pitch;
  };
  // The voice name is the same in all eight records, so the speaker files (kind 2) differ from
  // each other only in pitch.
  const File files[] = {
      {"Resource.irf", 1, 0},  {"dic1.irf", 1, 0},      {"dic2.irf", 1, 0},      {"voice_xr.irf", 2, 55},
      {"voice_xl.irf", 2, 40}, {"voice_xm.irf", 2, 30}, {"voice_yf.irf", 2, 65}, {"voice_yp.irf", 2, 50},
  };
  for (const File& f : files) {
    const std::string path = folder + "/" + f.name;
    if (!voicepack::write_file(path, voicepack::speech_resource(f.kind, voice, f.pitch))) {
      std::fprintf(stderr, "voicepack: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  // argc counts the program name and the mode, so 4 means no voice was given and 5 that one was.
  if (mode == "package" && (argc == 4 || argc == 5))
    return write_package(argv[2], argv[3], argc == 5 ? argv[4] : kDefaultVoice);
  if (mode == "resources" && (argc == 3 || argc == 4))
    return write_resources(argv[2], argc == 4 ? argv[3] : kDefaultVoice);
  return usage();
}
