// The recogniser's operations: context set-up, the call settings, input
// copy, recognition, the gesture keys and the result block.
#include <algorithm>
#include <cstring>

#include "hwr/hwr.h"
#include "hwr/hwr_context.h"
#include "platform/window.h"

namespace hwr {
namespace {
// Sets up a caller-owned context and runs each recognition call from raw points to a flat block of
// 16-bit results. Init fills in thresholds, model, settings and the learned table, and sets the
// magic that Recognize demands; Close clears it. A call applies its settings, stores the input,
// classifies it, tidies the candidates and copies them out. The counters are then reset, while the
// last Han code stays in the context between calls.
constexpr uint16_t kDefaultMask = 511, kDefaultOptions = 33;

int32_t ReferenceSize(int32_t screenWidth) {
  if (screenWidth <= 320) return 50;
  if (screenWidth <= 640) return 70;
  if (screenWidth <= 800) return 88;
  return 110;
}

void ClearCallState(TmqHwrContext& x) {
  x.worstScore = kOpenScore;
  x.count = 0;
  x.strokeCount = 0;
  x.inputCount = 0;
  x.rulePointCount = 0;
  x.work.feat.pointCount = 0;
}

// Variant, learned-entry mask and the extended class mask of a call.
void ApplySettings(TmqHwrContext& x, uint16_t mask, uint16_t options) {
  // The order of the tests sets precedence: 0x10 beats everything, a lone 0x08 beats 0x20, and
  // 0x20 beats 0x04 with or without 0x08. The default 33 is 0x21 and so gives variant 4.
  x.options = options;
  x.callMask = mask;
  x.halfWidth = (options & kHalfWidth) != 0;
  const uint16_t bits = options & 0x0C;
  uint16_t added = 0;
  if (options & 0x10) {
    x.variant = 3, x.learnedMask = 12, added = 0x3A00;
  } else if (bits == 8) {
    x.variant = 1, x.learnedMask = 8;
  } else if (options & 0x20) {
    x.variant = 4, x.learnedMask = 8, added = 0x0200;
  } else if (bits == 12) {
    x.variant = 2, x.learnedMask = 12, added = 0x2200;
  } else if (bits == 4) {
    x.variant = 0, x.learnedMask = 4, added = 0x2200;
  } else {
    x.variant = 1, x.learnedMask = 8;
  }
  // The extra classes join only when the caller asked for main Han; callMask keeps the mask as
  // passed.
  x.classMask = (mask & kHanMain) != 0 ? static_cast<uint16_t>(mask | added) : mask;
}

uint16_t GestureKey(uint16_t code) {
  switch (code) {
    case 13: return kKeyEnter;
    case 8: return kKeyBackspace;
    case 32: return kKeySpace;
    case 16: return kKeyDelete;
    default: return 0;
  }
}
}  // namespace

// Tests and the model tool may fix the reference size.
void tmq_hwr_SetReferenceSize(TmqHwrContext& x, int32_t c) {
  // Integer division rounds down: c = 50 gives c03 = 15, c012 = 6, c006 = 3 and c25 = 2. The
  // smallest ones are held at 1 so that a tiny c cannot make them zero.
  Thresholds& t = x.th;
  t.c = c;
  t.c12 = 12 * c / 10;
  t.c03 = 3 * c / 10;
  t.c036 = 36 * c / 100;
  t.c05 = c / 2;
  t.c06 = 6 * c / 10;
  t.c07 = 7 * c / 10;
  t.c084 = 84 * c / 100;
  t.c5 = c / 5;
  t.c25 = std::max(c / 25, 1);
  t.c006 = std::max(6 * c / 100, 1);
  t.c012 = std::max(12 * c / 100, 1);
}
}  // namespace hwr

using namespace hwr;

uint32_t tmq_hwr_GetContextSize() { return sizeof(TmqHwrContext); }

int32_t tmq_hwr_Init(void* context, uint8_t* learnedTable) {
  if (context == nullptr) return 0;
  TmqHwrContext& x = *Ctx(context);
  ClearCallState(x);
  tmq_hwr_SetReferenceSize(x, ReferenceSize(plat::GetSystemMetrics(plat::SM_CXSCREEN)));
  x.model = &tmq_hwr_BuiltInModel();
  x.limit = kCandidateLimit;
  ApplySettings(x, kDefaultMask, kDefaultOptions);
  x.previousHan = 0;
  x.learned = learnedTable;
  x.learnedCount = 0;
  x.learnedLength = 0;
  x.magic = kContextMagic;
  // Attached last, when the table pointer, the zeroed counts and the magic are all in place.
  tmq_hwr_AttachLearnedTable(context);
  return 1;
}

int32_t tmq_hwr_Open(void* context, uint8_t* learnedTable) {
  return tmq_hwr_Init(context, learnedTable) <= 0 ? -1 : 0;
}

// Frees nothing, since the memory is the caller's; later Recognize calls on it return null.
int32_t tmq_hwr_Close(void* context) {
  if (context != nullptr) Ctx(context)->magic = 0;
  return 0;
}

const uint16_t* tmq_hwr_Recognize(void* context, uint16_t classMask, uint16_t options, const int16_t* points) {
  if (context == nullptr || Ctx(context)->magic != kContextMagic) return nullptr;
  TmqHwrContext& x = *Ctx(context);
  uint16_t* result = x.work.result;
  // The block lives in the context, so the next call overwrites it. It is cleared before the
  // points are checked, so a call with null points wipes it too.
  std::memset(result, 0, sizeof x.work.result);
  if (points == nullptr) return nullptr;
  ApplySettings(x, classMask, options);
  x.inputCount = tmq_hwr_StoreInput(points, x.input);
  tmq_hwr_Classify(x);
  // A gesture that maps to a key becomes the sole result and skips the clean-up.
  if (x.count > 0 && (x.list[0].bits & kGesture) != 0 && GestureKey(x.list[0].code) != 0) {
    x.list[0].code = GestureKey(x.list[0].code);
    x.count = 1;
  } else {
    tmq_hwr_FinalCleanup(x);
    tmq_hwr_DropRepeatedCodes(x);
    if (x.count == 0 && (x.classMask & kHanMain) != 0) {
      // With Han requested and nothing found, a placeholder is reported and previousHan keeps its
      // value.
      x.list[0] = Candidate{kNoMatchHan, 40, -1, static_cast<int16_t>((x.classMask & kLatinLower) ? kHanSecond : kHanCommon),
                            -1};
      x.count = 1;
    } else {
      x.previousHan = x.count > 0 && (x.list[0].bits & kHanMain) != 0 ? x.list[0].code : 0;
    }
  }
  const int32_t n = std::min(x.count, x.limit);
  result[0] = static_cast<uint16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    result[kResultCodesAt + i] = x.list[i].code;
    result[kResultClassAt + i] = static_cast<uint16_t>(x.list[i].bits);
    // A built-in candidate's learned index of -1 comes out as 65535.
    result[kResultLearnedAt + i] = static_cast<uint16_t>(x.list[i].learned);
    result[kResultScoreAt + i] = static_cast<uint16_t>(x.list[i].score);
  }
  // Reset only now, because the copy above needs the count.
  ClearCallState(x);
  return result;
}

const TmqHwrModel& hwr::tmq_hwr_BuiltInModel() {
  // Built on first use and kept until the program ends, so contexts can hold its address.
  static const TmqHwrModel model{&kHwrTrained, kStrokeLow, kStrokeHigh, kScanDescriptors, kZoneDescriptors};
  return model;
}
