// A head-unit plug-in for tests: records every call through a journal the test
// hands in, and answers what the test configured (default 0).
#include <map>

#include "platform/export.h"

struct TmqContext;

namespace {
using Journal = void (*)(char tag, const char* what, int stage);
Journal g_journal = nullptr;
std::map<int, int> g_answers;
int g_initAnswer = 0;

#ifdef REC_OUTSIDE
constexpr char kTag = 'N';
#else
constexpr char kTag = 'P';
#endif

void Note(const char* what, int stage) {
  if (g_journal) g_journal(kTag, what, stage);
}
}  // namespace

// answers: pairs (stage, answer), count pairs.
NAVI_EXPORT void rec_Configure(Journal journal, const int* pairs, int count, int initAnswer) {
  g_journal = journal;
  g_answers.clear();
  for (int i = 0; i < count; ++i) g_answers[pairs[2 * i]] = pairs[2 * i + 1];
  g_initAnswer = initAnswer;
}

#ifdef REC_OUTSIDE
#define REC_ENTRY(name) tmq_plugIn_##name
#else
#define REC_ENTRY(name) tmq_plugin_##name
#endif

NAVI_EXPORT int REC_ENTRY(Init)(TmqContext*) {
  Note("init", 0);
  return g_initAnswer;
}

#ifndef REC_MISSING_UNINIT
NAVI_EXPORT int REC_ENTRY(Uninit)(TmqContext*) {
  Note("uninit", 0);
  return 0;
}
#endif

NAVI_EXPORT int REC_ENTRY(OnCreateMode)(int, void*) { return 0; }

NAVI_EXPORT int REC_ENTRY(OnInitTask)(int stage, TmqContext*, void*) {
  Note("stage", stage);
  auto it = g_answers.find(stage);
  return it == g_answers.end() ? 0 : it->second;
}
