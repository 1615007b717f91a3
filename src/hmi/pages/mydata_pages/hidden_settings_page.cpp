// The hidden settings page M4, opened by the keyword search's service code:
// the twelve groups of the debug menu, each row showing its chosen option and
// stepping to the next when selected. Returning applies the choices of the
// GPS, volume, log and satellite groups to the configuration in memory, the
// closure export once per run and the reduction option; Home applies nothing.
#include <cstring>

#include "hmi/pages/mydata_pages/mydata_kit.h"
#include "util/byte_io.h"

using namespace my_page;

namespace {

enum : int { kGroupReception = 0, kGroupVolume = 1, kGroupLog = 2, kGroupSatellites = 7, kGroupClosures = 9,
             kGroupReduction = 11 };

TmqDebugOptions* table() { return Ask(Svc().debugOptions, static_cast<TmqDebugOptions*>(nullptr)); }

int32_t value_of(int group) { return tmq_hmi_DebugOptionValue(table(), group); }

// The group's option of that value becomes its choice; without one the choice stays.
void choose_value(int group, int32_t value) {
  TmqDebugOptions* t = table();
  if (t == nullptr || group >= t->groupCount) return;
  TmqDebugGroup& g = t->group[group];
  for (int32_t i = 0; i < g.count && i < kHmiDebugOptions; ++i)
    if (g.option[i].value == value) {
      g.selected = i;
      return;
    }
}

int32_t m4_count() {
  const TmqDebugOptions* t = table();
  return t != nullptr ? t->groupCount : 0;
}

void apply() {
  uint8_t* c = Config();
  if (c != nullptr) {
    c[mydata_field::kGpsLog] = static_cast<uint8_t>(value_of(kGroupLog));
    c[mydata_field::kGpsReception] = static_cast<uint8_t>(value_of(kGroupReception));
  }
  Call(Svc().pluginNotify);
  if (c != nullptr) {
    wr_i32(c + mydata_field::kVolumeMode, value_of(kGroupVolume) & 0xFF);
    c[mydata_field::kSatelliteSystem] = static_cast<uint8_t>(value_of(kGroupSatellites));
  }
  TmqMyDataState& s = My();
  if (s.closureExported == 0 && value_of(kGroupClosures) != 0) {
    s.closureExported = 1;
    if (Ask(Svc().fileInDataRoot, 0, "closure.qvd") == 1) {
      Call(Svc().exportClosures);
      Home();
      return;
    }
  }
  if (TmqDebugOptions* t = table()) t->redrawCounter = 0;
  Call(Svc().setOption2, 0, static_cast<intptr_t>(value_of(kGroupReduction)));
  Back();
}

int32_t m4_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  const int32_t id = IdOf(w);
  if (id == 1) apply();
  if (id == 2) Home();
  return 0;
}

void m4_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler}, {2, "btnExit", kHandler}, {kMyListId, "lstDistricts", kNoHandler}};
  Bind(page, m4_command, kWidgets);
  SetupList(kMyListId, m4_count, tmq_hmi_M4_Row, tmq_hmi_M4_Select);
  if (const uint8_t* c = Config()) {
    const ByteSpan config(c, mydata_field::kVolumeMode + 4);
    choose_value(kGroupReception, c[mydata_field::kGpsReception]);
    choose_value(kGroupVolume, config.i32(mydata_field::kVolumeMode));
    choose_value(kGroupLog, c[mydata_field::kGpsLog]);
    choose_value(kGroupSatellites, c[mydata_field::kSatelliteSystem]);
  }
  Focus(page, "btnReturn");
}

}  // namespace

int32_t tmq_hmi_M4_Row(int32_t index, TmqUiHandle row) {
  const TmqDebugOptions* t = table();
  char16_t text[kHmiDebugTextChars + 1] = {};
  if (t == nullptr || index < 0 || index >= t->groupCount ||
      tmq_hmi_GetDebugOptionText(t, index, t->group[index].selected, text) != 0)
    return 0;
  ChildText(row, "lblGrouping", text);
  return 1;
}

int32_t tmq_hmi_M4_Select(TmqUiHandle, TmqUiHandle, int32_t index) {
  TmqDebugOptions* t = table();
  if (t == nullptr || index < 0 || index >= t->groupCount) return 0;
  tmq_hmi_SelectDebugOption(t, index, &t->group[index].selected);
  RedrawList(kMyListId);
  return 0;
}

void tmq_hmi_JoinHiddenSettingsPage() {
  JoinPage(kMyEntryM4, NamedPage<"M4.lay">(m4_init, Activate, NoInput, NoDraw, NoStep, NoStep), m4_command);
}
