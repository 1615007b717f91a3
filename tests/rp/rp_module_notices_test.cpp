// The route event notice: its text from the phrase texts and the per-kind
// counts, and the switches it needs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/module_hooks.h"
#include "rp/module/online_plan.h"
#include "rp/module/route_notices.h"
#include "rp/module/route_options.h"
#include "rp_module_fixture.h"
#include "util/byte_io.h"

namespace {

using rp_module_test::ModuleState;

// Phrase texts of a voice package in text form: "<id>"; 341 has none.
const char16_t* phrase_text(int32_t id) {
  static std::map<int32_t, std::u16string> texts;
  if (id == kPhraseEventCount) return nullptr;
  std::u16string& t = texts[id];
  if (t.empty()) {
    t += u'<';
    for (char c : std::to_string(id)) t += static_cast<char16_t>(c);
    t += u">";
  }
  return t.c_str();
}

TEST(RpEventNotice, TextsByFirstKind) {
  const int16_t counts[kRouteEventKinds] = {4, 7, 12, 1, 0, 0, 0, 0};
  struct Case {
    int32_t k;
    bool flagged;
    int32_t capacity;
    std::u16string text;
  };
  const Case cases[] = {
      {0, false, 256, u"<342>"},
      {1, true, 256, u"<343>"},
      {2, false, 256, u"[n2]7<344><352>"},  // the count of kind 2; 341 has no text
      {3, true, 256, u"[n2]12<345><351><352>"},
      {8, false, 256, u"[n2]0<350><352>"},
      {3, false, 9, u"[n2]12<3"},  // cut to the buffer with its 0
  };
  for (const Case& c : cases) {
    char16_t out[256];
    const int32_t n = tmq_hc_rp_ComposeEventNotice(c.k, counts, c.flagged, phrase_text, out, c.capacity);
    EXPECT_EQ(std::u16string(out), c.text) << c.k;
    EXPECT_EQ(n, static_cast<int32_t>(c.text.size())) << c.k;
  }
  // Without phrase texts there is no notice, not even the markup and count.
  for (int32_t k : {0, 1, 3}) {
    char16_t out[256] = {u'x'};
    EXPECT_EQ(tmq_hc_rp_ComposeEventNotice(k, counts, true, nullptr, out, 256), 0) << k;
    EXPECT_EQ(out[0], 0) << k;
  }
}

// The notice needs bit 3 of the alternate vehicle's kind, then route
// following's notice switch, then a held route whose events can be counted;
// the phrase code is left alone on every refusal.
TEST(RpEventNotice, SwitchesAndRefusals) {
  ModuleState module;
  TmqModuleHooks saved = *tmq_hc_Hooks();
  static uint32_t prompt_word = 0;
  tmq_hc_Hooks()->routeOptionWords = [](uint32_t words[5]) {
    for (int k = 0; k < 5; ++k) words[k] = 0;
    words[3] = prompt_word;
    return 0;
  };
  TmqRpPhraseCode code;
  code.mode = kPhraseModeAny;
  code.value = kPhraseReplanned;
  EXPECT_EQ(tmq_hc_rp_BuildEventNotice(nullptr), kRpmBadArgument);
  EXPECT_EQ(tmq_hc_rp_BuildEventNotice(&code), kNoticeNoVehicleBit);
  wr_u16(module.state.altVehicleRecord + online_request::kVehicleKind, 8);
  EXPECT_EQ(tmq_hc_rp_BuildEventNotice(&code), kNoticeSwitchedOff);
  prompt_word = kOptPromptEventNotice;
  EXPECT_EQ(tmq_hc_rp_BuildEventNotice(&code), kNoticeNoCount);  // no route held
  EXPECT_EQ(code.itemKind, kPhraseItemId);
  EXPECT_EQ(code.value, kPhraseReplanned);
  // Route following's start-up record leaves the notice off.
  tmq_hc_Hooks()->routeOptionWords = nullptr;
  EXPECT_EQ(tmq_hc_rp_GetOptionsRecord().optPrompt & kOptPromptEventNotice, 0u);
  EXPECT_EQ(tmq_hc_rp_BuildEventNotice(&code), kNoticeSwitchedOff);
  *tmq_hc_Hooks() = saved;
}

}  // namespace
