#include "textdata.h"

#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "util/md5.h"
#include "util/pinyin.h"

namespace textdata {

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Decodes one UTF-8 sequence at s[i]; returns the code point or -1.
long DecodeUtf8(const std::string& s, size_t* i) {
  const unsigned char b = static_cast<unsigned char>(s[*i]);
  int len;
  long cp;
  if (b < 0x80) { len = 1; cp = b; }
  else if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; }
  else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; }
  else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; }
  else { ++*i; return -1; }
  if (*i + static_cast<size_t>(len) > s.size()) { *i = s.size(); return -1; }
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
  *i += static_cast<size_t>(len);
  return cp;
}

// "U+4E2D" -> code point, or -1.
long ParseCodePoint(const std::string& tok) {
  if (tok.size() < 3 || tok[0] != 'U' || tok[1] != '+') return -1;
  return std::strtol(tok.c_str() + 2, nullptr, 16);
}

// First Latin letter of a pinyin syllable, upper case (tone marks fold).
char InitialOf(const std::string& syl) {
  size_t i = 0;
  while (i < syl.size()) {
    const long cp = DecodeUtf8(syl, &i);
    if (cp >= 'a' && cp <= 'z') return static_cast<char>(cp - 32);
    if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp);
    // Accented vowels that can begin a syllable.
    switch (cp) {
      case 0xE0: case 0xE1: case 0x101: case 0x1CE: return 'A';
      case 0xE8: case 0xE9: case 0x113: case 0x11B: case 0x1EBF: case 0x1EC1: case 0xEA: return 'E';
      case 0xF2: case 0xF3: case 0x14D: case 0x1D2: return 'O';
      case 0x1F9: case 0x144: case 0x148: return 'N';
      case 0x1E3F: return 'M';
      default: break;
    }
  }
  return 0;
}

void PutLe32(std::string* s, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[off + i] = static_cast<char>(v >> (8 * i));
}

std::string Hex4(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", v);
  return b;
}

}  // namespace

bool ReadTextFile(const std::string& path, std::string* out, std::string* error) {
  out->clear();
  if (EndsWith(path, ".bz2")) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      *error = "cannot open " + path;
      return false;
    }
    int bzerr = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&bzerr, f, 0, 0, nullptr, 0);
    if (bzerr != BZ_OK) {
      std::fclose(f);
      *error = "not a bzip2 file: " + path;
      return false;
    }
    char buf[65536];
    while (bzerr == BZ_OK) {
      const int n = BZ2_bzRead(&bzerr, bz, buf, sizeof buf);
      if (n > 0) out->append(buf, static_cast<size_t>(n));
    }
    BZ2_bzReadClose(&bzerr, bz);
    std::fclose(f);
    return true;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  std::fclose(f);
  return true;
}

bool ReadUnihanInitials(const std::string& path, std::map<char16_t, std::string>* out, std::string* error) {
  std::string text;
  if (!ReadTextFile(path, &text, error)) return false;
  std::istringstream in(text);
  std::string line;
  // kMandarin first (the common reading leads), then the dictionary readings.
  std::map<char16_t, std::string> primary, extra;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t t1 = line.find('\t');
    const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    const long cp = ParseCodePoint(line.substr(0, t1));
    if (cp < 0x80 || cp > 0xFFFF) continue;
    const std::string field = line.substr(t1 + 1, t2 - t1 - 1);
    std::string value = line.substr(t2 + 1);
    std::map<char16_t, std::string>* dst;
    if (field == "kMandarin") dst = &primary;
    else if (field == "kHanyuPinyin" || field == "kXHC1983" || field == "kHanyuPinlu") dst = &extra;
    else continue;
    // Readings are separated by spaces or commas; dictionary locations end
    // with ':' and frequency counts sit in parentheses.
    for (char& c : value)
      if (c == ',' || c == '(' || c == ')') c = ' ';
    std::istringstream vs(value);
    std::string tok;
    while (vs >> tok) {
      const size_t colon = tok.find(':');
      if (colon != std::string::npos) tok = tok.substr(colon + 1);
      if (tok.empty() || (tok[0] >= '0' && tok[0] <= '9')) continue;
      const char c = InitialOf(tok);
      if (!c) continue;
      std::string& letters = (*dst)[static_cast<char16_t>(cp)];
      if (letters.find(c) == std::string::npos) letters += c;
    }
  }
  out->clear();
  for (auto& [cp, letters] : primary) (*out)[cp] = letters;
  for (auto& [cp, letters] : extra) {
    std::string& dst = (*out)[cp];
    for (char c : letters)
      if (dst.find(c) == std::string::npos && dst.size() < 8) dst += c;
  }
  return true;
}

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    *error = "cannot create " + tmp;
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      *error = "cannot write " + tmp;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    *error = "cannot replace " + path;
    return false;
  }
  return true;
}

bool WritePinyinTable(const std::map<char16_t, std::string>& initials, const std::string& path, std::string* error) {
  std::string data(65536, static_cast<char>(127));
  std::string entries, strings;
  std::map<std::string, uint16_t> string_offsets;
  uint32_t entry_count = 0;
  for (const auto& [cp, letters] : initials) {
    if (letters.empty()) continue;
    if (letters.size() == 1) {
      data[cp] = letters[0];
      continue;
    }
    const std::string s = letters.substr(0, 127);
    auto it = string_offsets.find(s);
    if (it == string_offsets.end()) {
      if (strings.size() + 1 + s.size() > 0xFFFF) {
        *error = "letter strings exceed 64 KB";
        return false;
      }
      it = string_offsets.emplace(s, static_cast<uint16_t>(strings.size())).first;
      strings += static_cast<char>(s.size());
      strings += s;
    }
    const uint32_t column = entry_count % kTmqPinyinChains;
    data[cp] = static_cast<char>(-static_cast<int>(column));
    entries += static_cast<char>(cp & 0xFF);
    entries += static_cast<char>(cp >> 8);
    entries += static_cast<char>(it->second & 0xFF);
    entries += static_cast<char>(it->second >> 8);
    ++entry_count;
  }
  const uint32_t entries_off = static_cast<uint32_t>(data.size());
  const uint32_t strings_off = entries_off + static_cast<uint32_t>(entries.size());
  data += entries;
  data += strings;
  uLongf packed_len = compressBound(data.size());
  std::string packed(packed_len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_len, reinterpret_cast<const Bytef*>(data.data()),
                data.size(), 9) != Z_OK) {
    *error = "compression failed";
    return false;
  }
  packed.resize(packed_len);
  std::string file(kTmqPinyinHeaderSize, '\0');
  std::memcpy(file.data(), kTmqPinyinMagic, sizeof kTmqPinyinMagic);
  PutLe32(&file, 40, static_cast<uint32_t>(kTmqPinyinHeaderSize + packed.size()));
  PutLe32(&file, 48, static_cast<uint32_t>(data.size()));
  uint8_t digest[16];
  tmq_util_Md5(packed.data(), static_cast<int32_t>(packed.size()), digest);
  std::memcpy(file.data() + 52, digest, 16);
  PutLe32(&file, 68, entry_count);
  PutLe32(&file, 72, entries_off);
  PutLe32(&file, 76, strings_off);
  file += packed;
  return WriteFileSafely(path, file, error);
}

bool ReadStrokeDict(const std::string& path, std::map<char16_t, std::string>* out, std::string* error) {
  std::string text;
  if (!ReadTextFile(path, &text, error)) return false;
  // The GB2312 set: the two-byte codes of rows 0xB0..0xF7 of GBK that map to
  // ideographs are taken by the caller; here every BMP ideograph is read.
  std::istringstream in(text);
  std::string line;
  bool body = false;
  out->clear();
  while (std::getline(in, line)) {
    if (!body) {
      if (line == "...") body = true;
      continue;
    }
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    size_t i = 0;
    const std::string ch = line.substr(0, tab);
    const long cp = DecodeUtf8(ch, &i);
    if (cp < 0x4E00 || cp > 0x9FA5 || i != ch.size()) continue;
    std::string strokes;
    for (size_t k = tab + 1; k < line.size(); ++k) {
      const char c = line[k];
      const char m = c == 'h' ? 'h' : c == 's' ? 'i' : c == 'p' ? 'j' : c == 'n' ? 'k' : c == 'z' ? 'l' : 0;
      if (!m) break;
      strokes += m;
    }
    if (strokes.empty()) continue;
    // Later lines (the mainland supplement) replace earlier readings.
    (*out)[static_cast<char16_t>(cp)] = strokes.substr(0, 5);
  }
  if (out->empty()) {
    *error = "no stroke entries in " + path;
    return false;
  }
  return true;
}

bool WriteStrokeSource(const std::map<char16_t, std::string>& strokes, const std::string& path, std::string* error) {
  // Keys sorted by byte comparison; characters by code within a key.
  std::map<std::string, std::vector<char16_t>> by_key;
  for (const auto& [cp, s] : strokes) by_key[s].push_back(cp);
  std::ostringstream o;
  o << "// Generated by navi_textdata stroke from a stroke-order dictionary; do not edit.\n";
  o << "#include \"util/stroke.h\"\n\nnamespace util_detail {\n\n";
  o << "extern const TmqStrokeKey kStrokeKeys[] = {\n";
  size_t start = 0;
  for (const auto& [key, chars] : by_key) {
    o << "    {\"" << key << "\", " << start << ", " << chars.size() << "},\n";
    start += chars.size();
  }
  o << "};\nextern const int32_t kStrokeKeyCount = " << by_key.size() << ";\n\n";
  o << "extern const char16_t kStrokeChars[] = {\n";
  size_t n = 0;
  for (const auto& [key, chars] : by_key)
    for (char16_t c : chars) o << Hex4(c) << ((++n % 12) ? ", " : ",\n");
  o << "};\nextern const int32_t kStrokeCharCount = " << n << ";\n\n}  // namespace util_detail\n";
  return WriteFileSafely(path, o.str(), error);
}

bool WriteFirstInitialsSource(const std::map<char16_t, std::string>& initials, const std::string& path,
                              std::string* error) {
  // Runs of consecutive code points that all have a reading; a text line
  // holds at most 64 letters.
  constexpr size_t kLine = 64;
  std::ostringstream o;
  o << "// Generated by navi_textdata initials from the Unihan readings; do not edit.\n";
  o << "#include \"mapc/builtin_initials.h\"\n\nnamespace mapc {\n\n";
  o << "extern const InitialsRun kFirstInitialRuns[] = {\n";
  size_t runs = 0;
  for (auto it = initials.begin(); it != initials.end();) {
    const unsigned first = it->first;
    std::string letters;
    unsigned next = first;
    for (; it != initials.end() && it->first == next && !it->second.empty(); ++it, ++next) letters += it->second[0];
    if (letters.empty()) {
      ++it;
      continue;
    }
    o << "    {" << Hex4(first) << ",\n";
    for (size_t at = 0; at < letters.size(); at += kLine) o << "     \"" << letters.substr(at, kLine) << "\"\n";
    o << "    },\n";
    ++runs;
  }
  o << "};\nextern const int kFirstInitialRunCount = " << runs << ";\n\n}  // namespace mapc\n";
  return WriteFileSafely(path, o.str(), error);
}

bool ReadVariantPairs(const std::string& path, std::vector<std::pair<char16_t, char16_t>>* s2t,
                      std::vector<std::pair<char16_t, char16_t>>* t2s, std::string* error) {
  std::string text;
  if (!ReadTextFile(path, &text, error)) return false;
  std::map<char16_t, char16_t> simp_to_trad, trad_to_simp;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string cps, field, tok;
    ls >> cps >> field;
    const long cp = ParseCodePoint(cps);
    // The first variant other than the character itself (characters used in
    // both scripts list themselves first).
    long partner = -1;
    while (ls >> tok) {
      const long v = ParseCodePoint(tok.substr(0, tok.find('<')));
      if (v > 0 && v != cp) {
        partner = v;
        break;
      }
    }
    if (cp < 0x4E00 || cp > 0x9FA5 || partner <= 0 || partner > 0xFFFF) continue;
    if (field == "kTraditionalVariant") simp_to_trad.emplace(static_cast<char16_t>(cp), static_cast<char16_t>(partner));
    else if (field == "kSimplifiedVariant") trad_to_simp.emplace(static_cast<char16_t>(cp), static_cast<char16_t>(partner));
  }
  s2t->assign(simp_to_trad.begin(), simp_to_trad.end());
  t2s->assign(trad_to_simp.begin(), trad_to_simp.end());
  return !s2t->empty() && !t2s->empty();
}

bool WriteVariantSource(const std::vector<std::pair<char16_t, char16_t>>& s2t,
                        const std::vector<std::pair<char16_t, char16_t>>& t2s, const std::string& path,
                        std::string* error) {
  std::ostringstream o;
  o << "// Generated by navi_textdata variants from Unihan_Variants; do not edit.\n";
  o << "#include \"util/maptext.h\"\n\nnamespace util_detail {\n\n";
  auto table = [&](const char* name, const char* count_name, const std::vector<std::pair<char16_t, char16_t>>& v) {
    o << "extern const TmqCharPair " << name << "[] = {\n";
    size_t n = 0;
    for (const auto& [k, val] : v) o << "{" << Hex4(k) << ", " << Hex4(val) << "}" << ((++n % 6) ? ", " : ",\n");
    o << "};\nextern const int32_t " << count_name << " = " << v.size() << ";\n\n";
  };
  table("kSimpToTrad", "kSimpToTradCount", s2t);
  table("kTradToSimp", "kTradToSimpCount", t2s);
  o << "}  // namespace util_detail\n";
  return WriteFileSafely(path, o.str(), error);
}

}  // namespace textdata
