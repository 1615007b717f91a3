// Prompt texts of the traffic module, built into a bounded UTF-16 buffer:
// phrase texts, provider texts converted from GBK, commas and the spoken
// distance ahead.
#pragma once

#include <cstdint>

#include "guide/traffic/traffic_module.h"

struct TrafficText {
  char16_t* at;
  int left;  // characters left, terminator excluded

  TrafficText(char16_t* buffer, int size) : at(buffer), left(size - 1) { *at = u'\0'; }
  void put(const char16_t* t) {
    if (t == nullptr) return;
    for (; *t && left > 0; ++t, --left) *at++ = *t;
    *at = u'\0';
  }
  void phrase(int32_t id) { put(tmq_hc_gd_TrafficSeams().phraseText(id)); }
  void gbk(const char* t) {
    if (t == nullptr || t[0] == '\0' || left <= 0) return;
    char16_t buffer[kTrafficPromptChars] = {};
    if (tmq_hc_gd_TrafficSeams().gbkToUtf16(t, buffer, kTrafficPromptChars - 1)) put(buffer);
  }
  void comma() { put(u"\uFF0C"); }
  // "Ahead" and the spoken distance with its comma.
  void ahead(int32_t metres) {
    phrase(kTrafficPhraseAhead);
    const int spoken = tmq_hc_gd_SpeakNumber(metres, at, left + 1);
    at += spoken;
    left -= spoken;
  }
};
