// navi_textdata: writes the text data tables of the system from Debian data.
//
//   navi_textdata pinyin  [Unihan_Readings.txt(.bz2)] OUT/NAVIPY.QVD
//   navi_textdata stroke  [stroke.dict.yaml] OUT.cpp
//   navi_textdata variants [Unihan_Variants.txt(.bz2)] OUT.cpp
//   navi_textdata initials [Unihan_Readings.txt(.bz2)] OUT.cpp  (the map compiler's built-in table)
#include <cstdio>
#include <string>

#include "textdata.h"
#include "util/textconv.h"

namespace {

// The paths used when the command line names no source.
constexpr char kReadings[] = "/usr/share/unicode/Unihan_Readings.txt.bz2";
constexpr char kVariants[] = "/usr/share/unicode/Unihan_Variants.txt.bz2";
constexpr char kStrokes[] = "/usr/share/rime-data/stroke.dict.yaml";

// Returns the exit status 1, so that main can report and leave in one statement. A wrong number of
// arguments gives 2 instead.
int Fail(const std::string& msg) {
  std::fprintf(stderr, "navi_textdata: %s\n", msg.c_str());
  return 1;
}

// GB2312 ideographs: GBK rows 0xB0..0xF7, trail bytes 0xA1..0xFE.
bool IsGb2312Ideograph(char16_t c) {
  // The code holds the lead byte above the trail byte. U+554A is 0xB0A1, the first ideograph of
  // the set, and passes; a trail byte below 0xA1 belongs to the GBK additions and fails.
  const uint16_t code = tmq_port_WcsToGbkCode(c);
  const unsigned lead = code >> 8, trail = code & 0xFF;
  // Row 0xD7 ends at trail byte 0xF9 in GB2312; its last five cells hold no character.
  return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE && !(lead == 0xD7 && trail >= 0xFA);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: navi_textdata pinyin|stroke|variants|initials [SOURCE] OUTPUT\n");
    return 2;
  }
  const std::string cmd = argv[1];
  // The output is the last argument in both forms. With four arguments the source stands before
  // it, at argv[2].
  const std::string out = argv[argc - 1];
  std::string err;
  if (cmd == "pinyin") {
    std::map<char16_t, std::string> initials;
    if (!textdata::ReadUnihanInitials(argc == 4 ? argv[2] : kReadings, &initials, &err)) return Fail(err);
    if (!textdata::WritePinyinTable(initials, out, &err)) return Fail(err);
    std::printf("%zu characters with readings\n", initials.size());
    return 0;
  }
  if (cmd == "initials") {
    std::map<char16_t, std::string> initials;
    if (!textdata::ReadUnihanInitials(argc == 4 ? argv[2] : kReadings, &initials, &err)) return Fail(err);
    if (!textdata::WriteFirstInitialsSource(initials, out, &err)) return Fail(err);
    std::printf("%zu characters with readings\n", initials.size());
    return 0;
  }
  if (cmd == "stroke") {
    std::map<char16_t, std::string> strokes, gb;
    if (!textdata::ReadStrokeDict(argc == 4 ? argv[2] : kStrokes, &strokes, &err)) return Fail(err);
    // The dictionary is cut down to the GB2312 ideographs, so the count printed below is that of
    // the characters kept, not of those read.
    for (const auto& [c, s] : strokes)
      if (IsGb2312Ideograph(c)) gb[c] = s;
    if (!textdata::WriteStrokeSource(gb, out, &err)) return Fail(err);
    std::printf("%zu characters\n", gb.size());
    return 0;
  }
  if (cmd == "variants") {
    std::vector<std::pair<char16_t, char16_t>> s2t, t2s;
    if (!textdata::ReadVariantPairs(argc == 4 ? argv[2] : kVariants, &s2t, &t2s, &err)) return Fail(err);
    if (!textdata::WriteVariantSource(s2t, t2s, out, &err)) return Fail(err);
    std::printf("%zu + %zu pairs\n", s2t.size(), t2s.size());
    return 0;
  }
  return Fail("unknown table " + cmd);
}
