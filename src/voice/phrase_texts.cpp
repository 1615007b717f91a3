// The phrase texts the program carries itself (phrase 234, phrases 320 to 366
// and the walking and extra texts from 3001 on) and the number phrases of a
// distance.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "voice/voice.h"

namespace {

// Keeps two fixed tables of phrase texts, looked up by id, and turns a distance in metres into the
// phrase codes that speak it as a number. Both lookups go through find_text, a binary search, so
// each table has to stay in ascending id order. The built-in lookup hands out a pointer to the
// static text, while the extra lookup copies into the caller's buffer. NumberPhrase reads neither
// table: it writes phrase ids into the caller's array.
struct PhraseText {
  int32_t id;
  const char16_t* text;
};

// Built-in texts; ids 347 to 350 and the other ids below 367 not listed have none.
constexpr PhraseText kBuiltIn[] = {
    {234, u"[W]车道特殊，请注意选择车道。"},
    {320, u"GPS信号正常"},
    {321, u"位于道路左侧,"},
    {322, u"位于道路右侧,"},
    {323, u"电子眼已添加"},
    {324, u"您已进入"},
    {325, u"前方"},
    {326, u"往"},
    {327, u"至"},
    {328, u"方向"},
    {329, u"段"},
    {330, u"车多缓行[W]"},
    {331, u"车多拥堵[W]"},
    {332, u"道路封闭[W]"},
    {333, u"道路畅通[W]"},
    {334, u"请注意安全驾驶[W]"},
    {335, u"请绕道驾驶[W]"},
    {336, u"有交通事件[W]"},
    {337, u"无法更新路况，请连接网络"},
    {338, u"无法更新路况，请检查网络"},
    {339, u"请直行，离目的地剩余"},
    {340, u"严重拥堵[W]"},
    {341, u"有"},
    {342, u"已为您回避限行"},
    {343, u"车辆过大[W]可能无法通行"},
    {344, u"个限行无法回避"},
    {345, u"个限行无法回避"},
    {346, u"个时段限行"},
    {351, u"[W]当前路径包含轮渡"},
    {352, u"[W]请按实际交通规则行驶"},
    {353, u"您可能已偏离路线[W]请留意"},
    {354, u"步行导航开始[W]从当前位置"},
    {355, u"沿"},
    {356, u"向"},
    {357, u"出发"},
    {358, u"行进方向有误[W]请调整"},
    {359, u"东"},
    {360, u"南"},
    {361, u"西"},
    {362, u"北"},
    {363, u"东南"},
    {364, u"东北"},
    {365, u"西北"},
    {366, u"西南"},
};

// Walking-navigation and extra texts.
constexpr PhraseText kExtra[] = {
    {3001, u"[w]不要下行请靠左行走"},
    {3002, u"[w]不要下行请靠右行走"},
    {3003, u"[w]不要下行请靠左行走"},
    {3004, u"[w]不要下行请靠右行走"},
    {3005, u"[w]不要上行请靠左行走"},
    {3006, u"[w]不要上行请靠右行走"},
    {3007, u"请向左前方行走"},
    {3008, u"请向右前方行走"},
    {3009, u"请向左后方行走"},
    {3010, u"请向右后方行走"},
    {3011, u"环岛请向左前方行走"},
    {3012, u"环岛请向右前方行走"},
    {3013, u"环岛调头行走"},
    {3014, u"请靠左行走"},
    {3015, u"请靠右行走"},
    {3016, u"请调头行走"},
    {3017, u"步行导航开始[w]请按实际交通规则行走"},
    {3018, u"步行导航开始[w]请按实际交通规则行走"},
    {3019, u"步行导航开始[w]从当前位置"},
    {3020, u"已偏离路径"},
    {3021, u"已偏离规划路径[w]重新计算"},
    {3022, u"您没有按照导航路线行走"},
    {3023, u"您正在沿导航路线的相反方向行走"},
    {3024, u"[W]请小心行走[W]"},
    {3025, u"[W]车道特殊[W]请注意选择车道。"},
    {3026, u"[W]请走直行车道"},
    {3027, u"[W]请减速慢行"},
    {3028, u"请在合适位置掉头行走"},
    {3029, u"[W]请注意安全"},
    {3030, u"规划道路"},
    {3031, u"指示方位"},
    {3032, u"人行天桥"},
    {3033, u"天桥"},
    {3034, u"斑马线"},
    {3035, u"地下通道"},
    {3036, u"通过"},
    {3037, u"上"},
    {3038, u"进入"},
};

template <size_t N>
const char16_t* find_text(const PhraseText (&table)[N], int32_t id) {
  // The search stops at the first id not below the one sought, so the id is compared once more:
  // 347 stops at 351 and gives null.
  auto it =
      std::lower_bound(std::begin(table), std::end(table), id, [](const PhraseText& t, int32_t v) { return t.id < v; });
  return it != std::end(table) && it->id == id ? it->text : nullptr;
}

TmqPhraseCode code(uint16_t mode, int32_t phrase) { return TmqPhraseCode{mode, TMQ_ITEM_PHRASE_ID, 0, phrase}; }

}  // namespace

const char16_t* tmq_voice_BuiltInText(int32_t phrase) { return find_text(kBuiltIn, phrase); }

// Returns 0 with a terminated copy, or -1 for an unknown id or a bad argument, leaving the buffer
// untouched. The capacity counts the terminator and is not written back.
int tmq_voice_GetExtraPhrase(char16_t* buffer, int32_t* capacityInOut, int32_t phrase) {
  if (phrase < 0 || buffer == nullptr || capacityInOut == nullptr || *capacityInOut <= 0) return -1;
  const char16_t* text = find_text(kExtra, phrase);
  if (text == nullptr) return -1;
  // Every extra text fits the 32-character buffer phrase resolution passes;
  // the copy is bounded all the same.
  const int32_t capacity = *capacityInOut;
  int32_t n = 0;
  while (text[n] != 0 && n < capacity - 1) {
    buffer[n] = text[n];
    ++n;
  }
  buffer[n] = 0;
  return 0;
}

// Returns the number of codes written, or 0 when they do not fit or the number passes 9999 km.
// Room is checked before the first write, so a failed call leaves no partial number. Below 1000 m
// the distance is cut to full hundreds: 250 gives two, hundred, metres.
int tmq_voice_NumberPhrase(uint16_t mode, int32_t d, int tenths, TmqPhraseCode* codes, int capacity) {
  if (codes == nullptr) return 0;
  if (d < 100) {
    if (capacity < 1) return 0;
    codes[0] = code(mode, 131);
    return 1;
  }
  if (d < 1000) {
    if (capacity < 3) return 0;
    const int h = d / 100;
    codes[0] = code(mode, h == 2 ? TMQ_PHRASE_TWO_COUNTING : TMQ_PHRASE_DIGIT0 + h);
    codes[1] = code(mode, TMQ_PHRASE_HUNDRED);
    codes[2] = code(mode, TMQ_PHRASE_METRES);
    return 3;
  }
  int32_t k, t;
  // Tenths are cut, not rounded: 1290 gives k 1 and t 2.
  if (tenths) {
    k = d / 1000;
    t = (d % 1000) / 100;
  } else {
    // Rounds to the nearest kilometre, 1500 giving 2; the 64-bit sum keeps the added 500 from
    // overflowing.
    k = static_cast<int32_t>((static_cast<int64_t>(d) + 500) / 1000);
    t = 0;
  }
  if (k > 9999) return 0;
  int c = 1;
  for (int32_t v = k; v >= 10; v /= 10) ++c;
  // Worst case for c digits: two codes for each digit above the ones, one for the ones, then
  // point, tenth and kilometres, together 2c + 2.
  if (capacity < 2 * (c + 1)) return 0;
  int digits[4] = {};
  for (int j = 0, v = k; j < c; ++j, v /= 10) digits[j] = v % 10;
  int n = 0;
  for (int j = c - 1; j >= 0; --j) {
    const int v = digits[j];
    // A run of zeros is said once, at its highest place: 1001 gives one, thousand, zero, one.
    const bool above_zero = j + 1 < c && digits[j + 1] == 0;
    if (j > 0) {
      if (v != 0) {
        // Two takes its counting form from the hundreds up, and a leading one is left out of 10 to
        // 19, so 12 is ten, two.
        if (v == 2 && j >= 2)
          codes[n++] = code(mode, TMQ_PHRASE_TWO_COUNTING);
        else if (!(c == 2 && v == 1))
          codes[n++] = code(mode, TMQ_PHRASE_DIGIT0 + v);
        codes[n++] = code(mode, 257 + j);
      } else if (!above_zero) {
        codes[n++] = code(mode, TMQ_PHRASE_DIGIT0);
      }
    } else if (v != 0) {
      codes[n++] = code(mode, v == 2 && c == 1 ? TMQ_PHRASE_TWO_COUNTING : TMQ_PHRASE_DIGIT0 + v);
    } else if (!above_zero) {
      codes[n++] = code(mode, TMQ_PHRASE_DIGIT0);
    }
  }
  // No number ends in zero: the zero word said for the ones place goes again.
  if (digits[0] == 0 && n > 0 && codes[n - 1].value == TMQ_PHRASE_DIGIT0) --n;
  if (tenths && t != 0) {
    codes[n++] = code(mode, TMQ_PHRASE_POINT);
    codes[n++] = code(mode, TMQ_PHRASE_DIGIT0 + t);
  }
  codes[n++] = code(mode, TMQ_PHRASE_KILOMETRES);
  return n;
}
