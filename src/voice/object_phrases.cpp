// The driving phrases of one guidance object, road-name parts, the
// enter-road phrase of junction views and the road-end prefix.
#include "voice/object_phrases.h"

#include <cstring>

#include "guide/link_info.h"
#include "guide/road_stretch.h"
#include "voice/prompt_rules.h"
#include "voice/voice.h"

using namespace prompt_rules;

namespace {

const char16_t kRoadEnd[] = u"[W]道路尽头[W]";
const char16_t kSideRoad[] = u"辅道";
const char16_t kEnter[] = u"进入";
const char16_t kTowards[] = u"往";
const char16_t kDirection[] = u"方向";
const char16_t kZipper[] = u"拉链";

size_t length16(const char16_t* s) {
  size_t n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}
bool same16(const char16_t* a, const char16_t* b) {
  for (size_t i = 0;; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
}
// Copies at most room - 1 characters and a terminator.
void copy16(char16_t* dst, const char16_t* src, size_t room) {
  size_t n = 0;
  while (src != nullptr && src[n] != 0 && n + 1 < room) {
    dst[n] = src[n];
    ++n;
  }
  if (room > 0) dst[n] = 0;
}
bool contains16(const char16_t* text, const char16_t* part) {
  const size_t n = length16(text), m = length16(part);
  for (size_t i = 0; m > 0 && i + m <= n; ++i)
    if (std::memcmp(text + i, part, m * sizeof(char16_t)) == 0) return true;
  return false;
}

// Codes into the caller's array, never beyond its capacity.
struct Out {
  TmqPhraseCode* codes;
  int capacity;
  int n = 0;
  uint16_t mode;
  void id(int32_t phrase, uint8_t optional = 0) {
    if (n < capacity) codes[n++] = TmqPhraseCode{mode, TMQ_ITEM_PHRASE_ID, optional, phrase};
  }
  void text(const char16_t* t, uint8_t optional = 0) {
    if (n < capacity) codes[n++] = TmqPhraseCode{1, TMQ_ITEM_TEXT, optional, reinterpret_cast<intptr_t>(t)};
  }
  TmqPhraseCode* rest() { return codes + n; }
  int left() const { return capacity - n; }
};

struct ObjectPhrases {
  TmqVoiceGuide* vg;
  TmqGuideWork* w;
  const TmqGuideObject& o;
  bool now, follow;
  Out& out;

  bool text() const { return out.mode == 1; }
  bool quiet() const { return now && !follow; }  // no distance before and no object before
  int turn() const { return o.common.direction; }
  // Turn class 3 is said as class 4 with parameter 428 on or the bypass bit.
  int spoken_turn() const {
    if (turn() == 3 && (param428(w) || (o.tail & (1u << 28)) != 0)) return 4;
    return turn();
  }
  char16_t* buffer() const { return vg->names[vg->nameIndex & 1]; }

  // The object's name in the current buffer; null when it is empty.
  char16_t* name() const {
    char16_t* b = buffer();
    copy16(b, o.common.roadName, kTmqPromptNameChars);
    return b[0] != 0 ? b : nullptr;
  }
  char16_t* sign_text() const {
    char16_t* b = buffer();
    copy16(b, o.common.signText, kTmqPromptNameChars);
    return b[0] != 0 ? b : nullptr;
  }
  // The road-name hook of parameter 302 at the first key link from the
  // object's end.
  char16_t* hooked(char16_t* b) const {
    auto hook = reinterpret_cast<TmqRoadNameHook>(w->hostWords[2]);
    uint32_t cell = 0;
    int32_t link = 0;
    if (b != nullptr && hook != nullptr && tmq_gd_FindKeyLinkFrom(vg->guide, o.toRing, &cell, &link) == 0) {
      hook(cell, link, b, kTmqPromptNameChars);
      b[62] = b[63] = 0;
    }
    return b != nullptr && b[0] != 0 ? b : nullptr;
  }
  // 11 and the hooked name, both optional, when it differs from the road driven.
  void new_name() const {
    char16_t* n = name();
    if (n == nullptr || same16(n, w->roadName)) return;
    n = hooked(n);
    if (n == nullptr) return;
    out.id(11, 1);
    out.text(n, 1);
  }
  // The line's name without its line suffix, else the missing-line word.
  void line_name() const {
    char16_t* n = param400(w) ? name() : nullptr;
    if (n != nullptr) tmq_voice_StripLineSuffix(n);
    n != nullptr&& n[0] != 0 ? out.text(n) : out.id(247);
  }
  void name_or(int32_t missing, bool withParam400) const {
    char16_t* n = withParam400 && param400(w) ? name() : nullptr;
    if (n != nullptr)
      out.text(n);
    else
      out.id(missing);
  }

  // Turn phrases of the ordinary junction types; false: nothing at all.
  bool turn_phrase(int32_t slight_right, int32_t sharp_right, int32_t u_turn, int32_t slight_left) const {
    const int tc = spoken_turn();
    if (tc < 0 || tc > 6 || (tc == 0 && quiet())) return false;
    const int32_t words[7] = {99, slight_right, 96, sharp_right, u_turn, 95, slight_left};
    out.id(words[tc]);
    return true;
  }

  int junction() const {
    const int t = type(o);
    if (t == 10 && sub(o) == 4 && !quiet()) {
      if (text()) {
        char16_t* s = sign_text();
        s != nullptr ? out.text(s) : out.id(9);
        out.id(245);
      } else {
        out.id(224);
      }
      return 1;
    }
    if (!turn_phrase(101, 103, sub(o) == 1 && t == 0 ? 269 : 129, 100)) return 0;
    if (!text() || quiet()) return 1;
    if (spoken_turn() == 4) {
      // A U-turn onto a side road says so.
      TmqRouteRing& ring = w->ring;
      for (TmqRouteRingEntry* e = tmq_gd_GetRouteLink(&ring, o.toRing); e != nullptr;
           e = tmq_gd_GetRouteLinkNext(&ring, e)) {
        const int k = ring_entry::kind(*e);
        if (k != 6 && !tmq_gd_IsNameKind(k)) continue;
        if (k == 6) {
          copy16(buffer(), kSideRoad, kTmqPromptNameChars);
          out.id(11);
          out.text(buffer());
        }
        break;
      }
    } else {
      new_name();
    }
    return 1;
  }

  // Type 1: the turn phrase by class, a U-turn in the given word.
  int type1(int32_t uTurn) const {
    if (!now) out.id(22);
    const int tc = turn();
    if (tc == 4)
      out.id(uTurn);
    else if (tc >= 8 && tc <= 11)
      out.id(tc + 31);
    else if (tc >= 12 && tc <= 15)
      out.id(tc + 28);
    if (text() && !quiet()) new_name();
    return 1;
  }

  // The road-form change of forms 16 to 27 (`outside` for any other): with
  // a text, forms 16 to 18 say the name; else the form's recorded words,
  // and forms 19 to 24 the new name after them.
  int form_phrase(const int32_t (&recorded)[12][2], int outside) const {
    const int c = static_cast<int>(o.tail & 0xFF);
    if (c < 16 || c > 27) return outside;
    const int32_t* r = recorded[c - 16];
    if (text() && c <= 18) {
      out.id(c == 16 ? 12 : c == 17 ? 14 : 13);
      char16_t* n = hooked(name());
      n != nullptr ? out.text(n) : out.id(30);
      return 1;
    }
    out.id(r[0]);
    if (r[1] != 0) out.id(r[1]);
    if (text() && c >= 19 && c <= 24) new_name();
    return 1;
  }

  int form_change() const {
    static const int32_t kRecorded[12][2] = {{76, 0}, {95, 76}, {96, 76}, {30, 73}, {30, 74}, {30, 75},
                                             {77, 0}, {78, 0},  {79, 0},  {30, 64}, {30, 65}, {30, 66}};
    return form_phrase(kRecorded, 0);
  }

  int type4() const {
    const int s = sub(o);
    if (s == 1) {
      out.id(120);
    } else if (s == 3) {
      if (turn() == 4) out.id(231);
      out.id(115);
    } else if (s == 4) {
      const int q = guide_object::first_code(o.common), k = guide_object::second_code(o.common);
      if (turn() == 4 && (!text() || q + 1 == k)) {
        out.id(110);
      } else if (k <= 4) {
        static const int32_t kRound[7] = {105, 109, 107, 110, 110, 106, 108};
        if (turn() > 6) return 0;
        out.id(kRound[turn()]);
      } else if (q < 10) {
        out.id(32);
        out.id(84 + q);
      }
      if (text() && !now) new_name();
    } else if (s == 0) {
      static const int32_t kEnterFast[7] = {0, 230, 96, 103, 231, 95, 228};
      const int tc = spoken_turn();
      if (tc > 6) return 0;
      if (tc != 0) out.id(kEnterFast[tc]);
      out.id(125);
      if (text()) {
        char16_t* n = hooked(name());
        n != nullptr ? out.text(n) : out.id(15);
      } else {
        out.id(27);
      }
    }
    return 1;
  }

  int type5() const {
    const int s = sub(o);
    if (s == 0) {
      static const int32_t kLeaveFast[7] = {51, 230, 96, 103, 231, 95, 228};
      const int tc = spoken_turn();
      if (tc > 6) return 0;
      out.id(kLeaveFast[tc]);
      if (turn() != 0) out.id(229);
      if (!text()) {
        out.id(27);
        return 1;
      }
      // The road the route leaves on, then the object's own name.
      const TmqRouteRingEntry* e = tmq_gd_RingAt(&w->ring, o.fromRing);
      char16_t* b = buffer();
      b[0] = 0;
      if (e != nullptr) {
        tmq_gd_GetLinkName(static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e), b,
                           kTmqPromptNameChars * 2);
        auto hook = reinterpret_cast<TmqRoadNameHook>(w->hostWords[2]);
        if (hook != nullptr && b[0] != 0) {
          hook(static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e), b, kTmqPromptNameChars);
          b[62] = b[63] = 0;
        }
      }
      b[0] != 0 ? out.text(b) : out.id(15);
      if (!now && vg->nameIndex == 0) {
        char16_t* second = vg->names[1];
        copy16(second, o.common.roadName, kTmqPromptNameChars);
        if (second[0] != 0 && !same16(second, b)) {
          second = hooked(second);
          if (second != nullptr) {
            out.id(11, 1);
            out.text(second, 1);
          }
        }
      }
    } else if (s == 1) {
      out.id(121);
      if (text() && !now) new_name();
    } else if (s == 3) {
      if (turn() == 4) out.id(231);
      out.id(116);
    } else if (s == 4) {
      const int tc = turn();
      if (text()) {
        static const int32_t kText[7] = {99, 96, 96, 129, 129, 95, 95};
        if (tc <= 6) out.id(kText[tc]);
      } else if (now) {
        static const int32_t kRecorded[7] = {99, 96, 96, 96, 95, 95, 95};
        if (tc <= 6) out.id(kRecorded[tc]);
      }
    }
    return 1;
  }

  int toll_point() const {
    if ((sub(o) & 1) != 0) {
      if (!turn_phrase(101, 103, 129, 100)) return 0;
      if (quiet()) return 1;
      out.id(11);
      if (text()) {
        char16_t* s = sign_text();
        s != nullptr ? out.text(s) : out.id(16);
      } else {
        out.id(38);
      }
      return 1;
    }
    if (now) return 0;
    if (!text()) {
      out.id(38);
      return 1;
    }
    char16_t* s = sign_text();
    s != nullptr ? out.text(s) : out.id(16);
    out.id(17);
    if (o.detail1 > 0) {
      out.id(266, 1);
      const int32_t d = static_cast<int32_t>(o.detail1) + o.common.distanceAhead;
      out.n += tmq_voice_NumberPhrase(out.mode, d, d < 2000 ? 1 : 0, out.rest(), out.left());
    }
    return 1;
  }

  int stop() const {
    const bool dest = sub(o) == 0;
    if (text()) {
      char16_t* n = buffer();
      copy16(n, o.common.roadName, kTmqPromptNameChars);
      out.id(quiet() ? 20 : 10);
      n[0] != 0 ? out.text(n) : out.id(dest ? 18 : 19);
      if (quiet()) {
        out.id(21);
        if (dest) out.id(174);
      }
    } else if (!dest) {
      out.id(166);
    } else {
      out.id(176);
      out.id(quiet() ? 174 : 165);
    }
    return 1;
  }

  int type8() const {
    switch (sub(o)) {
      case 0: {
        static const int32_t kSharp[7] = {0, 96, 96, 129, 129, 95, 95};
        const int tc = turn();
        if (tc < 1 || tc > 6) return 0;
        out.id(kSharp[tc]);
        if (text() && !quiet() && tc != 4) new_name();
        return 1;
      }
      case 1:
        return junction_view();
      case 2:
        if (text() && !quiet()) {
          char16_t* n = hooked(name());
          if (n != nullptr) {
            out.id(11);
            out.text(n);
          }
        }
        return 1;
      case 5:
        out.id(11);
        if (text())
          name_or(246, true);
        else
          out.id(246);
        if (text() || !follow) out.id(245);
        return 1;
      case 6:
        if (text()) {
          if (out.left() < 4) return 1;
          out.id(11);
          line_name();
          out.id(232);
          out.id(233);
        } else {
          out.id(11);
          out.id(247);
          if (!follow) out.id(201);
        }
        return 1;
      case 7:
        return junction();
      default:
        return 1;
    }
  }

  int junction_view() const {
    if (!text()) return 1;
    if (tmq_gd_IsType8Sub5OrMarked(&o) && !tmq_voice_HasZipperMark(&o)) {
      TmqGuideObject as5 = o;
      guide_object::set_sub_kind(as5.common, 5);
      ObjectPhrases p{vg, w, as5, now, follow, out};
      return p.type8();
    }
    const TmqRouteRingEntry* from = tmq_gd_RingAt(&w->ring, o.fromRing);
    if (from == nullptr) return 1;
    if (tmq_gd_RingFind(&w->ring, o.fromRing, static_cast<int32_t>(o.start.cellId), o.start.link, -1) < 0) return 1;
    char16_t fallback[kTmqPromptNameChars] = {};
    char16_t* n = name();
    if (n != nullptr && !same16(n, w->roadName) && (n = hooked(n)) != nullptr) copy16(fallback, n, kTmqPromptNameChars);
    char16_t* pair = &vg->viewTexts[vg->viewFlag & 1][0][0];
    const int r = tmq_voice_BuildEnterRoadPhrase(from, o.common.signText, o.common.distanceAhead < 0 ? 1 : 0,
                                                 o.viewCode, 0, fallback, pair, 256);
    if (r == 0) return 1;
    out.text(pair, 0);
    out.text(pair + 128, 1);
    return 1;
  }

  int build() const {
    const int t = type(o);
    switch (t) {
      case 0:
      case 10:
        return junction();
      case 1:
        return type1(129);
      case 2:
        return form_change();
      case 3:
        if (sub(o) == 0) {
          out.id(123);
        } else if (text()) {
          out.id(11);
          name_or(244, true);
          out.id(245);
        } else {
          out.id(122);
          if (!follow) out.id(245);
        }
        return 1;
      case 4:
        return type4();
      case 5:
        return type5();
      case 6:
        return toll_point();
      case 7:
        return stop();
      case 8:
        return type8();
      default:
        return 1;
    }
  }
};

// The walking phrases of an object: the driving helpers with the walking
// turn words.
struct WalkPhrases : ObjectPhrases {
  int turn_word(int tc) const {
    static const int32_t kWalkTurn[7] = {99, 3008, 96, 3010, 3016, 95, 3007};
    if (tc > 6) return 0;
    if (tc == 0 && quiet()) return 0;
    out.id(kWalkTurn[tc]);
    return 1;
  }
  // A name that is neither compared with the road driven nor hooked.
  void plain_name(int32_t missing) const { name_or(missing, true); }

  int junction() const {
    if (type(o) == 10 && sub(o) == 4 && !quiet()) {
      if (!text()) {
        out.id(224);
        return 1;
      }
      out.id(11);
      char16_t* s = sign_text();
      s != nullptr ? out.text(s) : out.id(9);
    }
    if (turn() > 6) return 0;
    if (!turn_word(turn()) && turn() != 0) return 0;
    if (text() && !quiet() && turn() != 4) new_name();
    return 1;
  }

  int form_change() const {
    static const int32_t kWalkForm[12][2] = {{76, 0}, {95, 76}, {96, 76}, {30, 73}, {30, 3005}, {30, 3006},
                                             {77, 0}, {78, 0},  {79, 0},  {30, 64}, {30, 3001}, {30, 3002}};
    return form_phrase(kWalkForm, 1);
  }

  int type4() const {
    const int s = sub(o);
    if (s == 0) {
      if (!text()) return 1;
      static const int32_t kEnter[7] = {0, 230, 96, 231, 231, 95, 228};
      if (turn() > 6) return 0;
      if (turn() != 0) out.id(kEnter[turn()]);
      out.id(125);
      char16_t* n = hooked(name());
      n != nullptr ? out.text(n) : out.id(15);
    } else if (s == 1) {
      out.id(120);
    } else if (s == 3) {
      if (turn() == 4) out.id(231);
      out.id(115);
    } else if (s == 4) {
      const int q = guide_object::first_code(o.common), k = guide_object::second_code(o.common);
      if (turn() == 4 && q + 1 == k) {
        out.id(3013);
      } else if (k <= 4) {
        static const int32_t kRound[7] = {105, 3012, 107, 3013, 3013, 106, 3011};
        if (turn() <= 6) out.id(kRound[turn()]);
      } else if (q < 10) {
        out.id(32);
        out.id(84 + q);
      }
      if (!now) new_name();
    }
    return 1;
  }

  // The crossings of a walk: bridge, zebra crossing, underpass.
  int facility() const {
    if (!text() || out.left() < 4) return 1;
    const int s = sub(o);
    static const int32_t kLead[3] = {3037, 3036, 3038}, kMissing[3] = {3032, 3034, 3035};
    if (s > 2) return 1;
    out.id(kLead[s]);
    char16_t* n = param400(w) ? name() : nullptr;
    n != nullptr ? out.text(n) : out.id(kMissing[s]);
    if (s == 0 && n != nullptr) {
      const size_t len = length16(n);
      if (len > 0 && (n[len - 1] == u'\u6865' || n[len - 1] == u'\u6A4B')) out.id(3033);
    }
    if (s <= 1) out.id(3029);
    return 1;
  }

  int walk_build() const {
    const int t = type(o), s = sub(o);
    switch (t) {
      case 0:
      case 10:
        return junction();
      case 1:
        return type1(3016);
      case 2:
        return form_change();
      case 3:
        if (!text()) return 1;
        if (s == 0) {
          out.id(123);
        } else {
          out.id(11);
          plain_name(244);
        }
        return 1;
      case 4:
        return type4();
      case 5:
        return ObjectPhrases::build();
      case 7:
        return text() ? stop() : 1;
      case 8:
        if (s == 0) {
          static const int32_t kSharp[7] = {0, 96, 96, 3016, 3016, 95, 95};
          if (turn() < 1 || turn() > 6) return 0;
          out.id(kSharp[turn()]);
          if (text() && !quiet() && turn() != 4) new_name();
          return 1;
        }
        if (s == 1) return ObjectPhrases::build();
        if (s == 5) {
          if (!text()) return 1;
          out.id(11);
          plain_name(246);
          return 1;
        }
        if (s == 6) {
          if (text() || out.left() < 4) return 1;
          out.id(11);
          line_name();
          out.id(232);
          return 1;
        }
        if (s == 7) return junction();
        return 1;
      case 11:
        return facility();
      default:
        return 1;
    }
  }
};

int text_mode(TmqVoiceGuide* vg) { return vg->textMode >= 0 ? vg->textMode : tmq_hc_voice_IsTextMode(); }

}  // namespace

int tmq_voice_SplitRoadName(const char16_t* text, TmqRoadNameParts* parts) {
  if (parts == nullptr) return -1;
  *parts = TmqRoadNameParts{};
  if (text == nullptr || text[0] == 0) return -1;
  const char16_t* p = text;
  size_t n = 0;
  while (*p != 0 && *p != u'(') {
    if (n < 19) parts->main[n++] = *p;
    ++p;
  }
  if (n > 0) parts->flags |= 1;
  if (*p == u'(') {
    ++p;
    while (parts->aliasCount < 5) {
      size_t k = 0;
      while (*p != 0 && *p != u',' && *p != u')') {
        if (k < 19) parts->aliases[parts->aliasCount][k++] = *p;
        ++p;
      }
      if (k > 0) ++parts->aliasCount;
      if (*p != u',') break;
      ++p;
    }
    if (parts->aliasCount > 0) parts->flags |= 2;
  }
  while (*p != 0 && *p != u';') ++p;
  if (*p == u';') {
    ++p;
    size_t k = 0;
    while (*p != 0 && *p != u'*') {
      if (k < 19) parts->tail[k++] = *p;
      ++p;
    }
    parts->flags |= 4;
  }
  return 0;
}

int tmq_voice_RoadNamePart(int which, const char16_t* text, char16_t* buffer, int32_t size) {
  if (buffer == nullptr || size < 2) return 0;
  buffer[0] = 0;
  TmqRoadNameParts parts;
  if (tmq_voice_SplitRoadName(text, &parts) != 0) return 0;
  const size_t room = static_cast<size_t>(size / 2);
  size_t n = 0;
  auto put = [&](const char16_t* s) {
    for (size_t i = 0; s[i] != 0 && n + 1 < room; ++i) buffer[n++] = s[i];
  };
  if (which == 0) {
    put(parts.main);
  } else {
    for (int i = 0; i < parts.aliasCount; ++i) {
      if (i > 0) put(u",");
      put(parts.aliases[i]);
    }
  }
  buffer[n] = 0;
  return static_cast<int>(n * 2);
}

int tmq_voice_BuildEnterRoadPhrase(const TmqRouteRingEntry* entry, const char16_t* signText, int entryNumber,
                                   const char16_t* exitText, int32_t, const char16_t* fallbackName, char16_t* buffer,
                                   int32_t halfSize) {
  if (entry == nullptr || buffer == nullptr || exitText == nullptr || halfSize < 4) return 0;
  const size_t half = static_cast<size_t>(halfSize / 2);  // characters of one half
  char16_t* first = buffer;
  char16_t* phrase = buffer + half;
  first[0] = phrase[0] = 0;
  const char16_t* p = exitText;
  for (int k = 0; k < entryNumber; ++k) {
    const char16_t* star = p;
    while (*star != 0 && *star != u'*') ++star;
    if (*star == 0) {
      p = exitText;  // fewer entries: the first one
      break;
    }
    p = star + 1;
  }
  if (*p >= u'0' && *p <= u'9') p += p[1] != 0 ? 2 : 1;
  size_t n = 0;
  while (*p != 0 && *p != u'@' && *p != u'*' && n + 1 < half) first[n++] = *p++;
  first[n] = 0;
  if (n + 1 >= half) return halfSize - 2;
  if (*p != u'@') return 1;
  ++p;
  size_t m = 0;
  auto put = [&](const char16_t* s) {
    for (size_t i = 0; s[i] != 0 && m + 1 < half; ++i) phrase[m++] = s[i];
    phrase[m] = 0;
  };
  char16_t part[128];
  if (tmq_gd_RingEntryLevel(entry) == 4) {
    if (tmq_voice_RoadNamePart(1, signText, part, sizeof part) > 0) {
      put(kTowards);
      put(part);
      put(kDirection);
    }
  } else if (tmq_voice_RoadNamePart(0, signText, part, sizeof part) > 0) {
    put(kEnter);
    put(part);
  } else if (fallbackName != nullptr && fallbackName[0] != 0) {
    put(kEnter);
    put(fallbackName);
  }
  char16_t last[128];
  size_t k = 0;
  while (*p != 0 && *p != u'*' && k + 1 < 128) last[k++] = *p++;
  last[k] = 0;
  put(last);
  return 2;
}

void tmq_voice_StripLineSuffix(char16_t* text) {
  const size_t n = length16(text);
  if (n == 0) return;
  const char16_t c = text[n - 1];
  if (c == u'\u7DAB' || c == u'\u7DDA' || c == u'\u7EBF' || c == u'\u7F10') text[n - 1] = 0;
}

int tmq_voice_HasZipperMark(const TmqGuideObject* object) {
  return object != nullptr && contains16(object->viewCode, kZipper) ? 1 : 0;
}

int tmq_voice_RoadEndPrefix(TmqVoiceGuide* vg, const TmqGuideObject* object, int mode, int now, int follow,
                            TmqPhraseCode* out) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || object == nullptr || out == nullptr) return 0;
  const int t = type(*object);
  if (now || follow || t == 3 || t == 8 || !param422(w) || (object->tail & (1u << 29)) == 0 || mode != 1) return 0;
  *out = TmqPhraseCode{1, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(kRoadEnd)};
  return 1;
}

int tmq_voice_DriveTypePhrases(TmqVoiceGuide* vg, const TmqGuideObject* object, int now, int follow,
                               TmqPhraseCode* codes, int capacity) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || object == nullptr || codes == nullptr || capacity <= 0) return 0;
  Out out{codes, capacity, 0, static_cast<uint16_t>(text_mode(vg))};
  ObjectPhrases p{vg, w, *object, now != 0, follow != 0, out};
  return p.build() == 0 ? 0 : out.n;
}

int tmq_voice_LanePhrase(const TmqGuideObject* object) {
  constexpr int32_t kLanePhrase = 235;
  constexpr uint8_t kOntoRoute = 0x80, kRightLane = 4;
  if (object == nullptr || object->common.type != 0 || object->common.direction == 0 ||
      object->common.lanes.code == 0)
    return 0;
  const TmqGuideLanes& l = object->common.lanes;
  for (int i = 0; i < l.count && i < 16; ++i)
    if (l.lanes[i] & kOntoRoute) return (l.lanes[i] & 0x3F) == kRightLane ? kLanePhrase : 0;
  return 0;
}

int tmq_voice_DriveObjectPhrases(TmqVoiceGuide* vg, const TmqGuideObject* object, int now, int follow,
                                 TmqPhraseCode* codes, int capacity) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || object == nullptr || codes == nullptr || capacity <= 0) return 0;
  Out out{codes, capacity, 0, static_cast<uint16_t>(text_mode(vg))};
  // The lane to take, before the object's own phrases.
  if (!follow) {
    if (const int32_t lane = tmq_voice_LanePhrase(object)) out.id(lane);
  }
  if (out.left() > 0) out.n += tmq_voice_RoadEndPrefix(vg, object, out.mode, now, follow, codes + out.n);
  const int prefix = out.n;
  ObjectPhrases p{vg, w, *object, now != 0, follow != 0, out};
  if (p.build() == 0) return prefix;
  return out.n;
}

int tmq_voice_WalkObjectPhrases(TmqVoiceGuide* vg, const TmqGuideObject* object, int now, int follow,
                                TmqPhraseCode* codes, int capacity) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || object == nullptr || codes == nullptr || capacity <= 0) return 0;
  Out out{codes, capacity, 0, static_cast<uint16_t>(text_mode(vg))};
  out.n = tmq_voice_RoadEndPrefix(vg, object, out.mode, now, follow, codes);
  const int prefix = out.n;
  WalkPhrases p{{vg, w, *object, now != 0, follow != 0, out}};
  return p.walk_build() == 0 ? prefix : out.n;
}
