// The four builds' records and the rules computed from them.
#include "plugin/plugin_variant.h"

#ifndef TMQ_PLUGIN_VARIANT
// A build that names no variant gets record 0, the one with dead reckoning.
#define TMQ_PLUGIN_VARIANT 0
#endif

namespace {

// The rows stand in the order of the TmqPluginVariantKind values, because both lookups index by
// number. The initialisers are positional: a field added or moved in the struct must change in all
// four rows.
constexpr TmqPluginVariant kVariants[kPluginVariantCount] = {
    {TmqPluginVariantKind::kDeadReckoning, "VarnothSCH", "2205_20160704_110111", true, true, false, true,
     u"QZ_DAYNIGHT_MODE", true, true, true, true, true, TmqTopmostStore::kDrGlobal, false, true, false, false},
    {TmqPluginVariantKind::kG005, "V5D004G005SCH", "2674_20160628_093521", false, true, false, false,
     u"QZ_DAYNIGHT_MODE", false, true, false, false, true, TmqTopmostStore::kFlagByte5, false, false, true, true},
    {TmqPluginVariantKind::kG002, "V5D001G002SCH", "1388_20160628_093754", false, false, true, false,
     u"ZMT_NAVI_LIGHT", true, false, false, false, true, TmqTopmostStore::kNone, false, false, true, true},
    {TmqPluginVariantKind::kPlain, "VarnothSCH", "2623_20160628_093150", false, true, false, false,
     u"ZMT_NAVI_LIGHT", true, false, false, false, false, TmqTopmostStore::kNone, true, false, true, true},
};

// Stops the compile for a number outside 0 to 3, so tmq_plugin_Variant indexes without a test.
static_assert(TMQ_PLUGIN_VARIANT >= 0 && TMQ_PLUGIN_VARIANT < kPluginVariantCount, "unknown plug-in build");

constexpr uint32_t kDrCardPauseMs = 200;
constexpr uint32_t kCardPauseBaseMs = 1000;
constexpr int kReplayInputMode = 1;
constexpr uint32_t kStepTimeoutMs = 3500;
constexpr uint32_t kStepTimeoutFastMs = 1000;

}  // namespace

const TmqPluginVariant& tmq_plugin_Variant() { return kVariants[TMQ_PLUGIN_VARIANT]; }

// A kind outside the four records falls back to record 0.
const TmqPluginVariant& tmq_plugin_VariantOf(TmqPluginVariantKind kind) {
  const int i = static_cast<int>(kind);
  return kVariants[i >= 0 && i < kPluginVariantCount ? i : 0];
}

uint32_t tmq_plugin_CardReprobePauseMs(const TmqPluginVariant& variant, int32_t settingWord) {
  if (!variant.cardPauseByTensDigit) return kDrCardPauseMs;
  // A negative word turns the watch off; its digits still read as positive.
  const int64_t word = settingWord < 0 ? -static_cast<int64_t>(settingWord) : settingWord;
  // Gives 1000 to 10000 ms: word -3025 becomes 3025, its tens digit 2, the pause 3000. The 64-bit
  // word lets the lowest int32 value change sign without overflow.
  return kCardPauseBaseMs + kCardPauseBaseMs * static_cast<uint32_t>((word / 10) % 10);
}

bool tmq_plugin_SavesLocatorOnCardLoss(const TmqPluginVariant& variant) { return variant.deadReckoning; }

uint32_t tmq_plugin_PositionStepTimeoutMs(const TmqPluginVariant& variant, int inputMode, uint8_t protocolFlags) {
  if (!variant.stepAfterEveryPush) return inputMode == kReplayInputMode ? kStepTimeoutMs : 0;
  // Only the tens digit counts: flags 25 give 2 and so 1000 ms, while 15 and 110 both give 1 and
  // 3500 ms.
  return (protocolFlags / 10) % 10 > 1 ? kStepTimeoutFastMs : kStepTimeoutMs;
}
