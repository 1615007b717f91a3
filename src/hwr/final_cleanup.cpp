// The last pass over the candidates: case and size variants ordered by the
// ink's height, the iteration mark, and the full-width forms.
#include <algorithm>

#include "hwr/hwr_context.h"

namespace hwr {

namespace {
constexpr uint16_t kIterationMark = 0x3005, kIdeographicSpace = 0x3000, kNoChar = 0xFFFF;
constexpr int32_t kIterationSecondScore = 360;
// Distance from an ASCII code to its full-width form: 0x41 becomes 0xFF21.
constexpr uint16_t kFullWidthOffset = 0xFEE0;

// Letters whose upper and lower case differ mainly in size, so that only the ink's height can
// order them.
bool IsCasePair(uint16_t c) {
  for (const char* p = "COPSVWXZcopsvwxz"; *p != 0; ++p)
    if (c == static_cast<uint16_t>(*p)) return true;
  return false;
}

// The kanji and katakana look-alikes: kanji, large kana, small kana (0: none).
constexpr uint16_t kColumns[4][3] = {
    {0x624D, 0x30AA, 0x30A9},  // 才 オ ォ
    {0x5DE5, 0x30A8, 0x30A7},  // 工 エ ェ
    {0x53E3, 0x30ED, 0},       // 口 ロ
    {0x529B, 0x30AB, 0x30F5},  // 力 カ ヵ
};

// Each of these large kana has its small form at the code just before it, as 0x3042 has 0x3041.
constexpr uint16_t kSmallHiragana[] = {0x3042, 0x3044, 0x3046, 0x3048, 0x304A, 0x3064, 0x3084, 0x3086, 0x3088, 0x308F};
constexpr uint16_t kSmallKatakana[] = {0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30C4,
                                       0x30E4, 0x30E6, 0x30E8, 0x30EF};

// The small form of a large kana of the class (or the large of a small ヵ ヶ); 0 none.
uint16_t SmallPartner(uint16_t code, uint16_t bits, bool& isLarge) {
  isLarge = true;
  if (bits & kHiragana)
    for (uint16_t c : kSmallHiragana)
      if (c == code) return static_cast<uint16_t>(code - 1);
  if (bits & kKatakana) {
    for (uint16_t c : kSmallKatakana)
      if (c == code) return static_cast<uint16_t>(code - 1);
    // These two small forms lie apart from their large ones, so subtracting 1 would give a
    // different kana.
    if (code == 0x30AB) return 0x30F5;
    if (code == 0x30B1) return 0x30F6;
    isLarge = false;
    if (code == 0x30F5) return 0x30AB;
    if (code == 0x30F6) return 0x30B1;
  }
  return 0;
}

bool IsAsciiPunctuation(uint16_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}
}  // namespace

// Works in three passes whose order matters: variants are ordered by height, the iteration mark is
// replaced, and the rest is filtered and widened. The variant tests compare ASCII codes, so
// widening has to come last.
void tmq_hwr_FinalCleanup(TmqHwrContext& x) {
  x.count = std::min(x.count, int32_t{kCleanupSize});
  const int32_t h = x.ink.height, c = x.th.c;
  for (int32_t i = 0; i < x.count; ++i) {
    // A copy, because PutAt shifts and overwrites entries while this one is still being used.
    const Candidate cand = x.list[i];
    const uint16_t code = cand.code, bits = static_cast<uint16_t>(cand.bits);
    // Both Latin bits must be set. A candidate marked as one case only is left as it is, and PutAt
    // marks the two forms below in that way.
    if ((bits & kLatin) == kLatin && IsCasePair(code)) {
      const uint16_t upper = code >= 'a' ? static_cast<uint16_t>(code - 32) : code;
      const uint16_t lower = static_cast<uint16_t>(upper + 32);
      const bool tall = h > x.th.c06;
      tmq_hwr_PutAt(x, i, tall ? upper : lower, tall ? kLatinUpper : kLatinLower);
      // The other case goes directly after the first. If it was already elsewhere in the list it
      // is moved here, and the extra step of i then passes over it.
      tmq_hwr_PutAt(x, i + 1, tall ? lower : upper, tall ? kLatinLower : kLatinUpper);
      ++i;
      continue;
    }
    // Kanji and katakana compete only when the caller's mask allows both.
    if ((x.classMask & kHanCommon) && (x.classMask & kKatakana) && (bits & (kHanCommon | kHanSecond | kKatakana))) {
      int32_t col = -1;
      for (int32_t k = 0; k < 4 && col < 0; ++k)
        for (uint16_t form : kColumns[k])
          if (form != 0 && form == code) col = k;
      if (col >= 0) {
        const uint16_t kanji = kColumns[col][0], large = kColumns[col][1], small = kColumns[col][2];
        uint16_t order[3];
        uint16_t orderBits[3];
        int32_t n = 0;
        auto push = [&](uint16_t f, uint16_t b) {
          // A form of 0 does not exist and is skipped, so n counts the real forms only.
          if (f != 0) order[n] = f, orderBits[n++] = b;
        };
        // With c = 100, a height of 81 or more puts the kanji first, 41 to 80 the large kana, and
        // 40 or less the small kana.
        if (h > 8 * c / 10) {
          push(kanji, kHanCommon), push(large, kKatakana), push(small, kKatakana);
        } else if (h > 4 * c / 10) {
          push(large, kKatakana), push(kanji, kHanCommon), push(small, kKatakana);
        } else {
          push(small, kKatakana), push(large, kKatakana), push(kanji, kHanCommon);
        }
        // Without a small form the middle heights also put the kanji first, so the order built
        // above is replaced. At 4 * c / 10 or below the kana stays in front.
        if (small == 0 && h > 4 * c / 10) {  // 口 then ロ
          n = 0;
          push(kanji, kHanCommon), push(large, kKatakana);
        }
        for (int32_t k = 0; k < n; ++k) tmq_hwr_PutAt(x, i + k, order[k], orderBits[k]);
        // Passes over the forms just placed. Otherwise the next round would find the same column
        // and insert it again one place further down.
        i += n - 1;
        continue;
      }
    }
    bool isLarge;
    if (const uint16_t partner = SmallPartner(code, bits, isLarge); partner != 0) {
      const uint16_t large = isLarge ? code : partner, small = isLarge ? partner : code;
      // Both sizes get the same kana bits, and bits of other classes are dropped.
      const uint16_t kana = bits & (kHiragana | kKatakana);
      const bool tall = h > x.th.c06;
      tmq_hwr_PutAt(x, i, tall ? large : small, kana);
      tmq_hwr_PutAt(x, i + 1, tall ? small : large, kana);
      ++i;
    }
  }
  // The iteration mark repeats the character written before.
  if (x.previousHan != 0 && x.count > 0) {
    if (x.list[0].code == kIterationMark) {
      x.list[0].code = x.previousHan;
      x.list[0].bits = kHanCommon;
    } else if (x.count > 1 && x.list[1].code == kIterationMark && x.list[1].score <= kIterationSecondScore) {
      std::swap(x.list[0], x.list[1]);
      x.list[0].code = x.previousHan;
      x.list[0].bits = kHanCommon;
    }
  }
  int32_t out = 0;
  for (int32_t i = 0; i < x.count; ++i) {
    Candidate cand = x.list[i];
    // Gestures, the ideographic space and the filler code are not returned as characters.
    if ((cand.bits & kGesture) || cand.code == kIdeographicSpace || cand.code == kIterationMark || cand.code == kNoChar)
      continue;
    if (!x.halfWidth && cand.code >= 0x21 && cand.code <= 0x7E) {
      const bool alnum = (cand.code >= '0' && cand.code <= '9') || (cand.code >= 'A' && cand.code <= 'Z') ||
                         (cand.code >= 'a' && cand.code <= 'z');
      // The class bits must agree with the code: a digit or letter is widened only as Latin or
      // digit, a sign only as punctuation. Anything else in the ASCII range keeps its code.
      if ((alnum && (cand.bits & (kLatin | kDigit))) || (IsAsciiPunctuation(cand.code) && (cand.bits & kPunctuation)))
        cand.code = static_cast<uint16_t>(cand.code + kFullWidthOffset);
    }
    x.list[out++] = cand;
  }
  x.count = std::min(out, int32_t{kCleanupSize});
}
}  // namespace hwr
