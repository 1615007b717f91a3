// A name matches a characters pattern when the pattern occurs in it, and a
// letters pattern when the initials contain it or hold its letters in order.
#include "hmi/thematic/thematic_districts.h"

#include <cstring>
#include <string>

#include "dal/aux_db.h"
#include "hmi/thematic/thematic_data.h"
#include "util/byte_io.h"
#include "util/maptext.h"

namespace F = thematic_file;

namespace {

struct Pattern {
  int kind = kThematicPatternLetters;
  char letters[kThematicPatternBytes] = {};
  char16_t units[kThematicPatternUnits + 1] = {};
};

void units_of(const uint8_t* field, char16_t* out) {
  for (size_t i = 0; i < F::kNameUnits; ++i) out[i] = static_cast<char16_t>(rd_u16(field + 2 * i));
  out[F::kNameUnits - 1] = 0;
}

bool contains(const char16_t* name, const char16_t* pattern) {
  const size_t n = std::char_traits<char16_t>::length(pattern);
  if (n == 0) return true;
  for (const char16_t* p = name; *p; ++p)
    if (std::char_traits<char16_t>::compare(p, pattern, n) == 0) return true;
  return false;
}

bool initials_match(const uint8_t* field, const char* letters) {
  char initials[F::kNameUnits + 1] = {};
  for (size_t i = 0; i < F::kNameUnits; ++i) {
    const uint16_t u = rd_u16(field + 2 * i);
    if (u == 0) break;
    initials[i] = static_cast<char>(u < 128 ? (u >= 'a' && u <= 'z' ? u - 32 : u) : '?');
  }
  if (std::strstr(initials, letters)) return true;
  // The pattern's letters in order, gaps allowed.
  const char* at = initials;
  for (const char* l = letters; *l; ++l) {
    at = std::strchr(at, *l);
    if (!at) return false;
    ++at;
  }
  return true;
}

bool matches(const Pattern& p, const uint8_t* record, size_t nameAt, size_t initialsAt) {
  if (p.kind == kThematicPatternCharacters) {
    char16_t name[F::kNameUnits];
    units_of(record + nameAt, name);
    return contains(name, p.units);
  }
  return initials_match(record + initialsAt, p.letters);
}

bool region_present(int32_t code) {
  const TmqThematicServices& s = tmq_hmi_ThematicServices();
  return !s.regionMissing || s.regionMissing(code) == 0;
}

void put_item(TmqDistrictInfo* item, int32_t code, int16_t level, int16_t count, int32_t parent, const uint8_t* name) {
  *item = TmqDistrictInfo{};
  item->code = code;
  item->level = level;
  item->child_count = count;
  item->parent = parent;
  char16_t units[F::kNameUnits];
  units_of(name, units);
  std::memcpy(item->text, units, sizeof item->text);
  item->text[sizeof item->text / 2 - 1] = 0;
}

class Lister {
 public:
  Lister(int32_t wanted, TmqDistrictInfo* items) : wanted_(wanted), items_(items) {}
  bool full() const { return written_ >= wanted_; }
  void province(const ByteSpan& p) {
    if (!full())
      put_item(&items_[written_++], p.i32(F::kProvCode), 1, static_cast<int16_t>(p.i32(F::kProvCityCount)), 0,
               p.data + F::kProvName);
  }
  // The province's cities with points that pass the test.
  template <typename Test>
  void cities(int32_t index, int32_t provinceCode, Test test) {
    const int32_t n = tmq_hmi_ReadThematicCities(index);
    for (int32_t c = 0; c < n && !full(); ++c) {
      const uint8_t* city = tmq_hmi_ThematicCity(c);
      if (rd_i32(city + F::kCityPointCount) <= 0 || !test(city)) continue;
      put_item(&items_[written_++], rd_i32(city + F::kCityCode), 2, 0, provinceCode, city + F::kCityName);
    }
  }
  int32_t written() const { return written_; }

 private:
  int32_t wanted_;
  TmqDistrictInfo* items_;
  int32_t written_ = 0;
};

ByteSpan province_at(int32_t i) { return ByteSpan{tmq_hmi_ThematicProvince(i), F::kProvinceSize}; }

}  // namespace

int tmq_hmi_IsAsciiText(const char16_t* text) {
  if (!text) return 1;
  for (; *text; ++text)
    if (*text >= 128) return 0;
  return 1;
}

void tmq_hmi_PrepareThematicPattern(uint8_t* buffer, const char16_t* text, int* kind) {
  std::memset(buffer, 0, kThematicPatternBytes);
  if (!text || !text[0]) {
    *kind = kThematicPatternLetters;
    return;
  }
  if (*kind == 0) *kind = tmq_hmi_IsAsciiText(text) ? kThematicPatternLetters : kThematicPatternCharacters;
  if (*kind == kThematicPatternLetters) {
    for (int i = 0; text[i] && i < kThematicPatternBytes - 1; ++i) {
      const char16_t u = text[i];
      buffer[i] = static_cast<uint8_t>(u >= 'a' && u <= 'z' ? u - 32 : u < 128 ? u : '?');
    }
    return;
  }
  char16_t units[kThematicPatternUnits + 1] = {};
  for (int i = 0; text[i] && i < kThematicPatternUnits; ++i) units[i] = text[i];
  tmq_util_MapWideChars2(units);
  for (int i = 0; i <= kThematicPatternUnits; ++i) wr_u16(buffer + 2 * i, units[i]);
}

void tmq_hmi_SearchThematicDistricts(int32_t selector, const char16_t* text, int32_t* count, TmqDistrictInfo* items) {
  const int32_t wanted = count ? *count : 0;
  if (count) *count = 0;
  if (!count || !items || wanted <= 0 || !tmq_hmi_ThematicLoaded()) return;
  Pattern p;
  const bool withText = text && text[0];
  if (withText) {
    int kind = 0;
    uint8_t buffer[kThematicPatternBytes];
    tmq_hmi_PrepareThematicPattern(buffer, text, &kind);
    p.kind = kind;
    if (kind == kThematicPatternLetters)
      std::memcpy(p.letters, buffer, sizeof p.letters - 1);
    else
      for (int i = 0; i <= kThematicPatternUnits; ++i) p.units[i] = static_cast<char16_t>(rd_u16(buffer + 2 * i));
  }
  Lister list(wanted, items);
  const int32_t provinces = tmq_hmi_ThematicProvinceCount();
  if (selector == kThematicAllProvinces) {
    for (int32_t i = 0; i < provinces && !list.full(); ++i) {
      const ByteSpan pr = province_at(i);
      if (pr.i32(F::kProvProjectCount) > 0 && region_present(pr.i32(F::kProvCode))) list.province(pr);
    }
  } else if (selector == kThematicMatching) {
    for (int32_t i = 0; i < provinces && !list.full(); ++i) {
      const ByteSpan pr = province_at(i);
      if (pr.i32(F::kProvProjectCount) > 0 && region_present(pr.i32(F::kProvCode)) &&
          matches(p, pr.data, F::kProvName, F::kProvInitials))
        list.province(pr);
    }
    for (int32_t i = 0; i < provinces && !list.full(); ++i) {
      const ByteSpan pr = province_at(i);
      if (!region_present(pr.i32(F::kProvCode))) continue;
      list.cities(i, pr.i32(F::kProvCode),
                  [&](const uint8_t* city) { return matches(p, city, F::kCityName, F::kCityInitials); });
    }
  } else {
    for (int32_t i = 0; i < provinces; ++i) {
      const ByteSpan pr = province_at(i);
      if (pr.i32(F::kProvCode) != selector) continue;
      if (region_present(selector))
        list.cities(i, selector, [&](const uint8_t* city) {
          return !withText || matches(p, city, F::kCityName, F::kCityInitials);
        });
      break;
    }
  }
  *count = list.written();
}
