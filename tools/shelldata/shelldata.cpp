/*
 * Turns readable text sources into a navigation program's configuration, start-up, string, help,
 * picture, symbol, GL and version files. Parsers and writers come in pairs: a parser fills a plain
 * structure or reports the line that stopped it, and a writer lays that structure out as bytes at
 * fixed offsets. Writers make no checks of their own, so the length and range limits they depend
 * on are kept by the parsers. Where a block is both enciphered and digested, the digest covers the
 * enciphered bytes, so enciphering comes first. write_all runs the pairs in a fixed order and
 * stops at the first failure, leaving files already written in place.
 */
#include "shelldata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "button_faces.h"
#include "gl_config_file.h"
#include "picture_text.h"
#include "pictures.h"
#include "source_lines.h"
#include "util/byte_io.h"
#include "util/des.h"
#include "util/md5.h"
#include "util/textconv.h"

namespace shelldata {
namespace {

// The font of the captions drawn into the start-up pictures.
constexpr const char* kCaptionFont = SHELLDATA_CAPTION_FONT;

// How a field is stored: the integer kinds take the low 1, 2 or 4 bytes of the number, Text is GBK
// bytes and Wide is 16-bit units. Both text kinds end in a zero that the zeroed record supplies.
enum class Kind { U8, U16, I16, I32, Text, Wide };
// One place in the configuration record. PutField writes at `offset` without comparing it to the
// record's size, so every entry must satisfy offset + size <= kConfigSize.
struct Field {
  const char* name;
  int offset;
  Kind kind;
  int size;  // bytes of text fields
};

// The configuration fields the default set writes, by name.
const Field kFields[] = {
    {"screen_width", 0, Kind::U16, 2},        {"screen_height", 2, Kind::U16, 2},
    {"warning_switch", 17, Kind::U8, 1},      {"picture_extra_kb", 20, Kind::I16, 2},
    {"engine_memory", 22, Kind::I16, 2},      {"scheme_name", 164, Kind::Text, 32},
    {"host_memory_mode", 197, Kind::U8, 1},   {"resource_naming", 215, Kind::U8, 1},
    {"addon_mode", 220, Kind::U16, 2},        {"addon_code", 224, Kind::I32, 4},
    {"addon_name", 228, Kind::Wide, 64},
    {"startup_flags", 357, Kind::U8, 1},      {"startup_delay", 358, Kind::U8, 1},
    {"progress_x", 360, Kind::I16, 2},        {"progress_y", 362, Kind::I16, 2},
    {"volume_hand_over", 368, Kind::I32, 4},  {"gl_level", 476, Kind::U8, 1},
    {"route_resume", 478, Kind::U8, 1},       {"timer_period", 483, Kind::U8, 1},
    {"thematic_data", 484, Kind::U8, 1},      {"fm_module", 486, Kind::U8, 1},
    {"multi_route", 492, Kind::U8, 1},        {"font_tables", 493, Kind::U8, 1},
    {"gps_time_mode", 506, Kind::U8, 1},      {"repaint", 507, Kind::U8, 1},
    {"window_x", 508, Kind::I16, 2},          {"window_y", 510, Kind::I16, 2},
    {"class_name", 512, Kind::Wide, 64},      {"window_title", 576, Kind::Wide, 64},
    {"program_root", 640, Kind::Text, 128},   {"user_root", 768, Kind::Text, 128},
    {"data_root", 896, Kind::Text, 128},      {"headlight", 1123, Kind::U8, 1},
    {"colour_depth", 1192, Kind::U8, 1},      {"count_f", 1208, Kind::I16, 2},
    {"address_book_capacity", 1234, Kind::I16, 2},
    {"page_timer_factor", 1259, Kind::U8, 1}, {"map_part_check", 1260, Kind::U8, 1},
    {"button_images", 1263, Kind::U8, 1},     {"map_dragging", 1264, Kind::U8, 1},
    {"repair_indexes", 1267, Kind::U8, 1},    {"map_edition", 1268, Kind::U8, 1},
    {"poi_display", 1271, Kind::U8, 1},       {"widget_log", 1272, Kind::U8, 1},
    {"extra_hmi_block", 1273, Kind::U8, 1},   {"prediction_kb", 1274, Kind::I16, 2},
    {"sensor_mode", 1277, Kind::U8, 1},
};

// UTF-8 to GBK by way of UTF-16. A GBK character takes at most two bytes, hence two bytes per unit
// plus one for the terminator. The result ends at the first zero byte.
std::string Gbk(const std::string& utf8) {
  std::u16string w = Utf16(utf8);
  std::vector<char> g(w.size() * 2 + 1);
  tmq_port_WcsToGbk(w.c_str(), g.data(), static_cast<int32_t>(g.size()));
  return std::string(g.data());
}

// Splits a line into its first word and the rest; a quoted rest loses its quotes.
bool Unquote(std::string* s) {
  // The length test keeps a lone quote character from counting as both the opening and the closing
  // one. Without a pair the text stays as it was, and callers use the false answer to insist on
  // quotes.
  if (s->size() >= 2 && s->front() == '"' && s->back() == '"') {
    *s = s->substr(1, s->size() - 2);
    return true;
  }
  return false;
}

// Cuts blanks, tabs and the carriage return that a CRLF source leaves at the end of each line. For
// a line of nothing else both searches give npos, so that case is answered before substr is
// reached.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Writes one value into the record in the form its kind asks for. Texts must be quoted and numbers
// must not be; a refusal fills `error` and leaves the record untouched.
bool PutField(const Field& f, const std::string& value, uint8_t* rec, std::string* error) {
  std::string v = value;
  char* end = nullptr;
  switch (f.kind) {
    case Kind::Text:
    case Kind::Wide: {
      if (!Unquote(&v)) {
        *error = std::string(f.name) + ": a text in double quotes";
        return false;
      }
      if (f.kind == Kind::Text) {
        std::string g = Gbk(v);
        // Equality is refused too, so that at least one zero byte remains behind the text: the
        // 32-byte scheme_name takes up to 31 GBK bytes.
        if (static_cast<int>(g.size()) >= f.size) {
          *error = std::string(f.name) + ": text too long";
          return false;
        }
        std::memcpy(rec + f.offset, g.data(), g.size());
      } else {
        std::u16string w = Utf16(v);
        // Counted in bytes, two per unit: the 64-byte window_title takes 31 units (62 bytes),
        // while 32 units would leave no room for the final zero.
        if (static_cast<int>(w.size() * 2) >= f.size) {
          *error = std::string(f.name) + ": text too long";
          return false;
        }
        for (size_t i = 0; i < w.size(); ++i) wr_u16(rec + f.offset + 2 * i, w[i]);
      }
      return true;
    }
    default: {
      // Base 0 lets the source choose the notation: 16 and 0x10 give the same value, whereas 010
      // is octal and gives 8.
      const long long n = std::strtoll(v.c_str(), &end, 0);
      // Anything left behind the number is refused, as in "12px". The empty value needs its own
      // test, because strtoll would return 0 with `end` at the terminator and look like a success.
      if (v.empty() || *end) {
        *error = std::string(f.name) + ": a number";
        return false;
      }
      if (f.kind == Kind::U8) rec[f.offset] = static_cast<uint8_t>(n);
      // Signed and unsigned share one write, since the cast keeps the bit pattern: -1 is stored as
      // 0xFFFF.
      if (f.kind == Kind::U16 || f.kind == Kind::I16) wr_u16(rec + f.offset, static_cast<uint16_t>(n));
      if (f.kind == Kind::I32) wr_u32(rec + f.offset, static_cast<uint32_t>(n));
      return true;
    }
  }
}

// Binary mode hands the bytes over unchanged on every platform; the parsers deal with carriage
// returns themselves.
bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Creates the missing folders above the file and replaces an existing file. If the file cannot be
// opened, the stream is already in a failed state and ignores the write, so the test at the end
// reports that case as well.
bool WriteBytes(const std::string& path, const void* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}


}  // namespace

bool parse_config(const std::string& text, std::vector<uint8_t>* record, std::string* error) {
  // Starting from zeros gives every field the source does not name the value 0, and gives texts
  // their terminators.
  record->assign(kConfigSize, 0);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    // A '#' is a comment only at the start of a line here; further on it belongs to the value, so
    // a quoted text may contain one.
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find_first_of(" \t");
    // For a line without a blank, `space` is npos and the whole line is the name; the value is
    // then empty and PutField refuses it.
    const std::string name = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
    std::string e;
    bool ok = false;
    if (name[0] == '@') {
      // "@offset type value"
      const int offset = std::atoi(name.c_str() + 1);
      const size_t s2 = rest.find_first_of(" \t");
      const std::string type = rest.substr(0, s2);
      const std::string value = s2 == std::string::npos ? std::string() : Trim(rest.substr(s2));
      // Only the integer kinds can be written by offset; a text needs an entry in kFields, which
      // gives its size.
      const struct {
        const char* name;
        Kind kind;
        int size;
      } kTypes[] = {{"u8", Kind::U8, 1}, {"u16", Kind::U16, 2}, {"i16", Kind::I16, 2}, {"i32", Kind::I32, 4}};
      for (const auto& t : kTypes) {
        // The whole value has to lie inside the record, as PutField does not check this: with 1648
        // bytes the last offset for a u8 is 1647, for an i32 1644.
        if (type == t.name && offset >= 0 && offset + t.size <= kConfigSize) {
          // A temporary entry lets the offset form share the conversion of the named fields; its
          // errors read "field: a number".
          ok = PutField(Field{"field", offset, t.kind, t.size}, value, record->data(), &e);
          if (!ok && e.empty()) e = "bad value";
          // Leaves the search for the common check below, passing over the "unknown" message that
          // is meant for a loop that ran out of entries.
          goto done;
        }
      }
      e = "unknown type or offset";
    } else {
      for (const Field& f : kFields) {
        if (name == f.name) {
          ok = PutField(f, rest, record->data(), &e);
          goto done;
        }
      }
      e = "unknown field \"" + name + "\"";
    }
  done:
    // The first refused line ends the parse; the record then holds the fields of the lines before
    // it.
    if (!ok) {
      *error = "line " + std::to_string(number) + ": " + e;
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> write_config_container(const std::vector<uint8_t>& record, int32_t version) {
  // DES works on blocks of 8 bytes, so the length is rounded up: 1645 would become 1648, and the
  // usual 1648 stays as it is. The rest of the last block is zeros.
  const int32_t payload = (static_cast<int32_t>(record.size()) + 7) / 8 * 8;
  std::vector<uint8_t> plain(static_cast<size_t>(payload), 0);
  std::memcpy(plain.data(), record.data(), record.size());
  // An 80-byte header in the clear, then the enciphered record. Header bytes that are not set
  // below stay zero.
  std::vector<uint8_t> out(80 + static_cast<size_t>(payload), 0);
  const char kTag[] = "QUELVARD NAVIGATION CONFIGURATION";
  std::memcpy(out.data(), kTag, sizeof(kTag) - 1);
  tmq_des_Encipher(out.data() + 80, plain.data(), payload);
  wr_u32(out.data() + 48, static_cast<uint32_t>(version));
  // Taken over the enciphered payload, so it must follow the enciphering. The 16 bytes fill 52 to
  // 67, right up to the record size at 68.
  tmq_util_Md5(out.data() + 80, payload, out.data() + 52);
  // The real length goes next to the padded one, so the padding can be told apart from the record.
  wr_u32(out.data() + 68, static_cast<uint32_t>(record.size()));
  wr_u32(out.data() + 72, static_cast<uint32_t>(payload));
  wr_u32(out.data() + 76, 0);
  return out;
}

// Reads the lines in order and draws at once into out->pictures. A box or caption therefore needs
// its picture line earlier in the source, and later lines paint over earlier ones.
bool parse_startup(const std::string& text, StartupSource* out, std::string* error) {
  *out = StartupSource{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    // Answers false so that a refusal can be written as a single return statement.
    auto fail = [&](const char* what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (kind == "sets") {
      if (!(words >> out->sets) || out->sets < 1 || out->sets > 16) return fail("sets 1 to 16");
    } else if (kind == "picture") {
      int index = -1, w = 0, h = 0;
      std::string colour, frameWord, frameColour;
      if (!(words >> index >> w >> h >> colour) || index < 0 || index >= 12 || w <= 0 || h <= 0 || w > 2048 ||
          h > 2048)
        return fail("picture INDEX WIDTH HEIGHT RRGGBB [frame RRGGBB]");
      // Both words are optional. If they are missing, the extraction fails, frameWord stays empty
      // and the edge takes the fill colour.
      words >> frameWord >> frameColour;
      Picture& p = out->pictures[index];
      p.width = w;
      p.height = h;
      const uint16_t fill = rgb565(static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16)));
      const uint16_t edge =
          frameWord == "frame" ? rgb565(static_cast<uint32_t>(std::strtoul(frameColour.c_str(), nullptr, 16))) : fill;
      // Starts the picture afresh: a second picture line with the same index discards the boxes
      // and captions drawn on the first.
      p.pixels.assign(static_cast<size_t>(w) * h, fill);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (x == 0 || y == 0 || x == w - 1 || y == h - 1) p.pixels[static_cast<size_t>(y) * w + x] = edge;
    } else if (kind == "box") {
      int index = -1, x = 0, y = 0, w = 0, h = 0;
      std::string fill, frameWord, frame;
      // Empty pixels mean that no picture line has given this index yet. The index range is tested
      // first, because it guards the array access that follows.
      if (!(words >> index >> x >> y >> w >> h >> fill) || index < 0 || index >= 12 ||
          out->pictures[index].pixels.empty() || w <= 0 || h <= 0)
        return fail("box PICTURE X Y WIDTH HEIGHT RRGGBB [frame RRGGBB] after its picture");
      words >> frameWord >> frame;
      Picture& p = out->pictures[index];
      const uint32_t f = static_cast<uint32_t>(std::strtoul(fill.c_str(), nullptr, 16));
      // Without a frame the fill colour is passed as the frame colour too.
      draw_box({p.width, p.height, &p.pixels}, x, y, w, h, f,
               frameWord == "frame" ? static_cast<uint32_t>(std::strtoul(frame.c_str(), nullptr, 16)) : f);
    } else if (kind == "caption") {
      int index = -1, x = 0, y = 0, w = 0, h = 0, size = 0;
      std::string colour, rest;
      if (!(words >> index >> x >> y >> w >> h >> size >> colour) || index < 0 || index >= 12 ||
          out->pictures[index].pixels.empty() || w <= 0 || h <= 0 || size < 6 || size > 200)
        return fail("caption PICTURE X Y WIDTH HEIGHT SIZE RRGGBB \"text\" after its picture");
      // The caption is the remainder of the line, blanks included, so it is read with getline
      // instead of word by word.
      std::getline(words, rest);
      rest = Trim(rest);
      if (!Unquote(&rest)) return fail("caption text in double quotes");
      // Turns each backslash followed by n into a line feed. The search goes on from the replaced
      // place, where the line feed cannot match again.
      for (size_t at = rest.find("\\n"); at != std::string::npos; at = rest.find("\\n", at)) rest.replace(at, 2, "\n");
      Picture& p = out->pictures[index];
      // A font that cannot be opened is only a warning: the picture is kept without this caption
      // and the parse goes on.
      if (!draw_caption({p.width, p.height, &p.pixels}, x, y, w, h, size,
                        static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16)), rest, kCaptionFont))
        std::fprintf(stderr, "shelldata: line %d: the caption font %s cannot be opened; caption left out\n", number,
                     kCaptionFont);
    } else if (kind == "text") {
      int record = -1;
      std::string which;
      words >> record >> which;
      std::string rest;
      std::getline(words, rest);
      rest = Trim(rest);
      // A missing or non-numeric record makes the next extraction fail too, so `which` stays empty
      // and the line is refused here.
      if (record < 0 || record > 3 || (which != "FIRST" && which != "SECOND") || !Unquote(&rest))
        return fail("text RECORD FIRST|SECOND \"text\"");
      std::u16string w = Utf16(rest);
      // The limits follow the 112-byte text record: the first text has 48 bytes (24 units), the
      // second the remaining 64 (32 units), each less one unit for the final zero.
      const size_t limit = which == "FIRST" ? 23 : 31;
      if (w.size() > limit) return fail("text too long");
      out->texts[record][which == "FIRST" ? 0 : 1] = w;
    } else {
      return fail("unknown line");
    }
  }
  return true;
}

// Lays the file out as header, set entries, descriptor tables, text digest, texts and then pixels.
// With 2 sets the tables start at 64 + 24 = 88, the texts' digest at 88 + 768 = 856 and the pixels
// at 856 + 16 + 448 = 1320.
std::vector<uint8_t> write_startup_resources(const StartupSource& s) {
  constexpr int kTextRecord = 112, kTable = 384;
  const int32_t tableStart = 64 + s.sets * 12;
  const int32_t textOffset = tableStart + s.sets * kTable;
  const int32_t textCount = 4;
  const int32_t pictureStart = textOffset + 16 + textCount * kTextRecord;
  std::vector<uint8_t> out(static_cast<size_t>(pictureStart), 0);
  const char kTag[] = "QUELVARD NAVIGATION START-UP";
  std::memcpy(out.data(), kTag, sizeof(kTag) - 1);
  // Picture data and the descriptor table.
  uint8_t table[kTable] = {};
  for (int i = 0; i < 12; ++i) {
    const Picture& p = s.pictures[i];
    // An unused index keeps a descriptor of zeros, so the others hold their places in the table.
    if (p.pixels.empty()) continue;
    // Offsets count from the start of the file, and this one has to be read before the pixels are
    // appended. Appending may also move the buffer, so no pointer into `out` may be kept across
    // the loop.
    const int32_t offset = static_cast<int32_t>(out.size());
    for (uint16_t px : p.pixels) {
      out.push_back(static_cast<uint8_t>(px));
      out.push_back(static_cast<uint8_t>(px >> 8));
    }
    // 32 bytes per descriptor, which for 12 pictures makes exactly the 384 of kTable; the first 16
    // bytes stay zero.
    uint8_t* d = table + i * 32;
    wr_u32(d + 16, static_cast<uint32_t>(p.width));
    wr_u32(d + 20, static_cast<uint32_t>(p.height));
    wr_u32(d + 24, static_cast<uint32_t>(p.pixels.size() * 2));
    wr_u32(d + 28, static_cast<uint32_t>(offset));
  }
  uint8_t sealed[kTable];
  // Every set receives the same table, so it is enciphered once, after the last descriptor is in,
  // and copied. The pixels are stored once and shared by all sets.
  tmq_des_Encipher(sealed, table, kTable);
  for (int set = 0; set < s.sets; ++set) {
    // The table's offset is the third word of the 12-byte set entry; the first two stay zero.
    wr_u32(out.data() + 64 + set * 12 + 8, static_cast<uint32_t>(tableStart + set * kTable));
    std::memcpy(out.data() + tableStart + set * kTable, sealed, kTable);
  }
  // Texts.
  uint8_t texts[4 * kTextRecord] = {};
  for (int r = 0; r < 4; ++r)
    for (int t = 0; t < 2; ++t) {
      const std::u16string& w = s.texts[r][t];
      // The second text begins 48 bytes into its record. parse_startup's limits keep the first
      // from running into it and the second from running into the next record.
      for (size_t i = 0; i < w.size(); ++i) wr_u16(texts + r * kTextRecord + (t ? 48 : 0) + 2 * i, w[i]);
    }
  tmq_des_Encipher(out.data() + textOffset + 16, texts, sizeof(texts));
  tmq_util_Md5(out.data() + textOffset + 16, sizeof(texts), out.data() + textOffset);
  wr_u32(out.data() + 52, static_cast<uint32_t>(textCount));
  wr_u32(out.data() + 56, static_cast<uint32_t>(textOffset));
  wr_u32(out.data() + 60, static_cast<uint32_t>(s.sets));
  // The total size is known only now that the pixels have been appended.
  wr_u32(out.data() + 40, static_cast<uint32_t>(out.size()));
  return out;
}

bool parse_strings(const std::string& text, std::map<int, std::string>* gbk, std::string* error) {
  gbk->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Needed before the number is read: with the carriage return gone, a line holding just a
    // number ends directly behind it and is refused below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    char* end = nullptr;
    const long n = std::strtol(line.c_str(), &end, 10);
    // A blank must follow the number, so "12abc" is refused, while "12 " is accepted as an empty
    // text. The upper limit also bounds the file, as its size follows the highest number.
    if (end == line.c_str() || n < 1 || n > 4096 || (*end != ' ' && *end != '\t')) {
      *error = "line " + std::to_string(number) + ": NUMBER text";
      return false;
    }
    std::string g = Gbk(Trim(end));
    // Each string gets a 128-byte record, and 127 bytes leave room for the final zero. A number
    // given twice keeps its last text.
    if (g.size() > 127) {
      *error = "line " + std::to_string(number) + ": text longer than 127 bytes";
      return false;
    }
    (*gbk)[static_cast<int>(n)] = g;
  }
  return true;
}

std::vector<uint8_t> write_string_resources(const std::map<int, std::string>& gbk) {
  // The map is ordered, so its last key is the highest number. Records are found by position,
  // hence gaps are written too: numbers 1 and 5 give 5 records and 32 + 640 = 672 bytes, with
  // string 5 at 544.
  const int count = gbk.empty() ? 0 : gbk.rbegin()->first;
  std::vector<uint8_t> out(32 + static_cast<size_t>(count) * 128, 0);
  const char kTag[] = "QUELVARD STRINGS";
  // The tag is exactly 16 bytes long and reaches up to the count at offset 16, so no zero
  // separates the two.
  std::memcpy(out.data(), kTag, sizeof(kTag) - 1);
  wr_u32(out.data() + 16, static_cast<uint32_t>(count));
  for (int k = 1; k <= count; ++k) {
    // Fresh zeros for every record: a number without a text becomes an enciphered record of zeros,
    // and nothing of the previous string carries over.
    uint8_t plain[128] = {};
    auto it = gbk.find(k);
    if (it != gbk.end()) std::memcpy(plain, it->second.data(), it->second.size());
    tmq_des_Encipher(out.data() + 32 + (k - 1) * 128, plain, 128);
  }
  return out;
}

std::string version_line(const std::string& version, int32_t count, int32_t size) {
  return version + "," + std::to_string(count) + "," + std::to_string(size) + ",\n";
}

// Copies the layout without comments, empty lines and outer blanks. Lines that start with '[' pass
// unchecked; the others must be entries.
bool check_help(const std::string& text, std::string* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0, entries = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;  // the engine ends at an empty line: none is written
    if (line[0] != '[') {
      int v[9];
      // sscanf returns how many numbers it converted, so a line with fewer than nine is refused.
      if (line.size() > 127 || std::sscanf(line.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3],
                                           &v[4], &v[5], &v[6], &v[7], &v[8]) != 9) {
        *error = "line " + std::to_string(number) + ": nine comma-separated integers";
        return false;
      }
      // Counted over the whole text; a new '[' line does not restart the count.
      if (++entries > 16) {
        *error = "more than 16 entries";
        return false;
      }
    }
    *out += line + "\n";
  }
  return true;
}

bool write_all(const std::string& source_dir, const std::string& program_dir, const std::string& data_dir,
               std::string* error) {
  std::string text;
  // Loads each source into the one shared `text`, so a source has to be parsed before the next is
  // loaded. A read failure already carries the full path, which is why callers return false
  // directly instead of going through `fail`.
  auto source = [&](const char* name) {
    if (!ReadText(source_dir + "/" + name, &text)) {
      *error = std::string("cannot read ") + source_dir + "/" + name;
      return false;
    }
    return true;
  };
  // Puts the file's name in front of the message a parser left in `error`.
  auto fail = [&](const char* name) {
    *error = std::string(name) + ": " + *error;
    return false;
  };
  const std::string res = program_dir + "/NaviResFile/";
  std::vector<uint8_t> record;
  if (!source("config.txt")) return false;
  if (!parse_config(text, &record, error)) return fail("config.txt");
  std::vector<uint8_t> bytes = write_config_container(record);
  if (!WriteBytes(res + "NaviConfig.dll", bytes.data(), bytes.size())) return fail("NaviConfig.dll");
  StartupSource startup;
  if (!source("startup.txt")) return false;
  if (!parse_startup(text, &startup, error)) return fail("startup.txt");
  bytes = write_startup_resources(startup);
  if (!WriteBytes(res + "StartUpRes.dll", bytes.data(), bytes.size())) return fail("StartUpRes.dll");
  std::map<int, std::string> strings;
  if (!source("strings.txt")) return false;
  if (!parse_strings(text, &strings, error)) return fail("strings.txt");
  bytes = write_string_resources(strings);
  if (!WriteBytes(res + "NaviString.dll", bytes.data(), bytes.size())) return fail("NaviString.dll");
  std::string help;
  if (!source("help.cfg")) return false;
  if (!check_help(text, &help, error)) return fail("help.cfg");
  if (!WriteBytes(res + "NaviHelp.cfg", help.data(), help.size())) return fail("NaviHelp.cfg");
  PictureSource pictures;
  if (!source("pictures.txt")) return false;
  if (!parse_pictures(text, &pictures, error)) return fail("pictures.txt");
  // Text pictures join their library before labels and faces are handled, so the comparison of
  // face ids below covers them as well.
  for (const TextRequest& r : pictures.texts) {
    DrawnPicture drawn;
    if (draw_text_picture(r, kCaptionFont, &drawn))
      pictures.libraries[r.library].push_back(std::move(drawn));
    else
      std::fprintf(stderr, "shelldata: the caption font %s cannot be opened; picture %u left out\n", kCaptionFont,
                   r.id);
  }
  // Labels are painted onto pictures already in the libraries. As with the texts, a missing font
  // only costs a warning.
  if (draw_picture_labels(&pictures, kCaptionFont) < static_cast<int>(pictures.labels.size()))
    std::fprintf(stderr, "shelldata: the caption font %s cannot be opened; pictures drawn without their labels\n",
                 kCaptionFont);
  for (const FacesRequest& r : pictures.faces) {
    const FaceStyle style{r.colours[0], r.colours[1], r.colours[2], r.colours[3], r.colours[4], r.colours[5],
                          r.colours[6], r.library == 1};
    std::vector<DrawnPicture> faces;
    if (!draw_button_faces_of(source_dir + "/" + r.dir, style, kCaptionFont, &faces, error))
      return fail("pictures.txt");
    // Creates the library if no earlier line put a picture into it.
    std::vector<DrawnPicture>& library = pictures.libraries[r.library];
    // An id may occur only once between these faces and what the library already holds, including
    // the faces of an earlier statement for the same library. The faces are added after the check,
    // so they are not compared with themselves.
    for (const DrawnPicture& face : faces)
      for (const DrawnPicture& p : library)
        if (p.id == face.id) {
          *error = "pictures.txt: the face picture " + std::to_string(face.id) + " is also drawn by a line";
          return false;
        }
    library.insert(library.end(), faces.begin(), faces.end());
  }
  // Only libraries that were given something have an entry here; for the others no file is
  // written.
  for (const auto& [index, drawn] : pictures.libraries) {
    bytes = write_picture_package(drawn);
    if (!WriteBytes(res + library_file_name(index), bytes.data(), bytes.size())) return fail(library_file_name(index));
  }
  // Written even when the source has no symbols, and directly below program_dir instead of in
  // NaviResFile.
  bytes = write_symbol_file(pictures.symbols);
  if (!WriteBytes(program_dir + "/" + kSymbolFileName, bytes.data(), bytes.size())) return fail(kSymbolFileName);
  GlConfigSource gl;
  if (!source("gl3d.txt")) return false;
  if (!parse_gl_config(text, &gl, error)) return fail("gl3d.txt");
  bytes = write_gl_config(gl);
  if (!WriteBytes(data_dir + "/" + kGlConfigFileName, bytes.data(), bytes.size())) return fail(kGlConfigFileName);
  // Version files: "name version count size" lines.
  if (!source("versions.txt")) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string name, version;
    int32_t count = 0, size = 0;
    // The name is appended to data_dir, so one with a slash is refused. The message names the
    // source file itself and is returned without `fail`.
    if (!(w >> name >> version >> count >> size) || version.size() > 7 || name.find('/') != std::string::npos) {
      *error = "versions.txt: name VERSION(7) COUNT SIZE";
      return false;
    }
    const std::string v = version_line(version, count, size);
    if (!WriteBytes(data_dir + "/" + name, v.data(), v.size())) return fail(name.c_str());
  }
  return true;
}

}  // namespace shelldata
