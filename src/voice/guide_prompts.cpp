// Voice's side of guidance's prompt-event table. Guidance does not know the
// voice record: these operations find it as the attached one, choose the
// walking or driving scheduler by the route's run mode, and keep the prompt
// start state of the record in step with guidance's restart flag, which the
// update and the restart write and the scheduler reads and writes.
#include "voice/guide_prompts.h"

#include "guide/guide_objects.h"
#include "guide/object_queries.h"
#include "guide/prompt_events.h"
#include "voice/approach_point.h"
#include "voice/object_phrases.h"
#include "voice/prompt_rules.h"
#include "voice/voice.h"

namespace {

TmqVoiceGuide g_guide;
bool g_attached = false;

constexpr int kPromptCapacity = 32;
// Prompt kinds of the voice queue.
constexpr int kKindGuidance = 2;
constexpr int kKindApproachPoint = 5;
constexpr int kKindNameChange = 12;
constexpr int32_t kPhraseNameChange = 184;

TmqVoiceGuide* attached() { return g_attached ? &g_guide : nullptr; }

// Guidance's restart flag is the prompt start state: taken in before the
// scheduler runs and handed back after it.
class StartState {
 public:
  explicit StartState(TmqVoiceGuide* vg) : w_(prompt_rules::work(vg)), vg_(vg) {
    if (w_ != nullptr) vg_->startState = w_->restart;
  }
  ~StartState() {
    if (w_ != nullptr) w_->restart = vg_->startState;
  }
  StartState(const StartState&) = delete;
  StartState& operator=(const StartState&) = delete;

 private:
  TmqGuideWork* w_;
  TmqVoiceGuide* vg_;
};

bool walking(TmqVoiceGuide* vg) {
  TmqGuideWork* w = prompt_rules::work(vg);
  return w != nullptr && prompt_rules::walking(w);
}

void schedule(int slot, int level) {
  TmqVoiceGuide* vg = attached();
  if (vg == nullptr) return;
  StartState s(vg);
  if (walking(vg))
    tmq_voice_WalkScheduleObjectPrompts(vg, slot, level);
  else
    tmq_voice_ScheduleObjectPrompts(vg, slot, level);
}
void retire(int slot) {
  TmqVoiceGuide* vg = attached();
  if (vg == nullptr) return;
  StartState s(vg);
  tmq_voice_RetireObjectEvents(vg, slot);
}
void remove(int slot) {
  TmqVoiceGuide* vg = attached();
  if (vg == nullptr) return;
  StartState s(vg);
  tmq_voice_RemoveEvents(vg, slot);
}
void clear() {
  TmqVoiceGuide* vg = attached();
  if (vg == nullptr) return;
  StartState s(vg);
  tmq_voice_ClearEvents(vg);
}
int is_marked(int slot, int subKind) {
  TmqVoiceGuide* vg = attached();
  return vg != nullptr ? tmq_voice_IsEventMarked(vg, slot, subKind) : 0;
}
int check_approach_point() {
  TmqVoiceGuide* vg = attached();
  return vg != nullptr ? tmq_voice_CheckApproachPoint(vg) : 0;
}
int32_t lead_distance(int32_t gap, int level) {
  return walking(attached()) ? prompt_rules::walk_lead_distance(gap, level) : tmq_voice_GetLeadDistance(gap, level);
}
int build_prompt(TmqPhraseCode* codes, int capacity, int repeat, int* slot) {
  TmqVoiceGuide* vg = attached();
  if (vg == nullptr) {
    if (slot != nullptr) *slot = -1;
    return 0;
  }
  return tmq_voice_BuildPrompt(vg, codes, capacity, repeat, slot);
}
void queue_due_prompt() { tmq_voice_QueueGuidePrompt(); }

// The queue kind of a prompt about the object in `slot`.
int prompt_kind(TmqGuideWork* w, int slot, const TmqPhraseCode* codes, int count) {
  if (slot >= 0 && slot < kGuideObjectSlots) {
    const TmqGuideObject& o = w->objects.slots[slot];
    if (prompt_rules::approach_object(o)) return kKindApproachPoint;
    if (prompt_rules::is(o, 8, 2)) return kKindNameChange;
  }
  if (count == 1 && codes[0].itemKind == TMQ_ITEM_PHRASE_ID && codes[0].value == kPhraseNameChange)
    return kKindNameChange;
  return kKindGuidance;
}

}  // namespace

int tmq_voice_AttachGuide(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return -1;
  g_guide = TmqVoiceGuide{};
  g_guide.guide = engine;
  if (tmq_voice_InitPromptTables(&g_guide) != 0) {
    g_guide = TmqVoiceGuide{};
    return -1;
  }
  g_attached = true;
  TmqGuidePromptEvents ev;
  ev.schedule = schedule;
  ev.retire = retire;
  ev.remove = remove;
  ev.clear = clear;
  ev.isMarked = is_marked;
  ev.checkApproachPoint = check_approach_point;
  ev.leadDistance = lead_distance;
  ev.buildPrompt = build_prompt;
  ev.queueDuePrompt = queue_due_prompt;
  ev.isTextMode = tmq_hc_voice_IsTextMode;
  tmq_gd_SetPromptEvents(&ev);
  tmq_voice_SetPromptGuide(&g_guide);
  return 0;
}

void tmq_voice_DetachGuide() {
  tmq_gd_SetPromptEvents(nullptr);
  tmq_voice_SetPromptGuide(nullptr);
  g_attached = false;
  g_guide = TmqVoiceGuide{};
}

TmqVoiceGuide* tmq_voice_AttachedGuide() { return attached(); }

int tmq_voice_QueueGuidePrompt() {
  TmqVoiceGuide* vg = attached();
  if (vg == nullptr || vg->guide == nullptr || vg->guide->work == nullptr) return 0;
  TmqPhraseCode codes[kPromptCapacity];
  int slot = -1;
  const int n = tmq_gd_BuildObjectPrompt(vg->guide, 0, kPromptCapacity, codes, &slot);
  if (n < 1 || tmq_hc_voice_IsMuted() != 0) return 0;
  const int kind = prompt_kind(vg->guide->work, slot, codes, n);
  if (!tmq_hc_voice_CanPlay(kind, 1)) return 0;
  return tmq_hc_voice_Enqueue(codes, n, kind) != 0 ? n : 0;
}
