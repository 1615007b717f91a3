// The exits-ahead page M81: the exits ahead on a highway route as a column of
// up to four slots (the farthest at the top), each with a check box that
// marks the exit to avoid; scrolling shows exits further ahead, and confirm
// plans the route around the marked ones.
#include <cstring>
#include <string>

#include "hmi/pages/settings_pages/settings_kit.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace set_page;
namespace ae = hmi_avoid_entry;

namespace {

// Shows a window of route exits in numbered slots and lets the user flag exits to be avoided.
// State().exits holds the window: level is the scroll step, first the index of the nearest exit
// shown, slots how many are filled, and marks the state of the three check boxes. FillSlots reads
// the exits and sets slots and marks; Refresh derives boxes and buttons from them, so it has to
// run after FillSlots. A toggled box writes its flag into the exit entry at once. Confirm copies
// the flags into State().marks by exit index and then plans the route.
enum : int32_t {
  kReturn = 1,
  kExit = 2,
  kAvoid1 = 3,
  kAvoid2 = 4,
  kAvoid3 = 5,
  kScrollUp = 6,
  kScrollDown = 7,
  kConfirm = 8,
  kManage = 9,
};
constexpr int32_t kStoreFull = 37;
constexpr int32_t kIconError = 16;
constexpr int32_t kTextStoreFull = 127, kTextPlanFailed = 147;
constexpr int32_t kPlanAvoid = 5, kPlanFlags = 3;
constexpr uint32_t kPictureService = 56510, kPictureExit = 56520;
constexpr uint32_t kSignIdCurrent = 100, kSignIdFirst = 101;

TmqSetExitsState& ex() { return State().exits; }

// Reads exit i: its status ('>' the last, '%' beyond the list, '/' none).
int32_t read_exit(int32_t i, uint8_t* entry) {
  // Callers reuse one buffer for several exits, so it is cleared first; otherwise a read that
  // fills nothing would leave the texts and flags of the previous exit.
  std::memset(entry, 0, kSetAvoidEntrySize);
  return Ask(Services().routeExit, static_cast<int32_t>('/'), i, entry);
}
// True for '=' and '>' as well as 0, so it tells only that the entry can be used. Code that asks
// whether more exits follow must compare the status with 0.
bool valid(int32_t status) { return status == 0 || status == '=' || status == '>'; }
bool avoided(const uint8_t* e) { return (rd_u32(e + ae::kFlags) & kAvoidAvoided) != 0; }

// Reads at most n UTF-16 units, stopping at a zero unit, and keeps what stands before the first
// '<'. A field that fills all n units needs no terminator.
std::u16string text_of(const uint8_t* e, size_t at, int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) {
    const char16_t c = static_cast<char16_t>(rd_u16(e + at + 2 * i));
    if (c == 0) break;
    s.push_back(c);
  }
  const size_t lt = s.find(u'<');
  return lt == std::u16string::npos ? s : s.substr(0, lt);
}

std::string slot_name(const char* format, int32_t n) {
  char name[40];
  std::snprintf(name, sizeof name, format, static_cast<int>(n));
  return name;
}
void show_slot_widget(const char* format, int32_t n, bool on) { sys_page::ShowNamed(slot_name(format, n).c_str(), on); }

// Slot k owns two road labels and two distance labels, numbered 2k-1 and 2k: slot 3 has lblRoad5,
// lblRoad6, lblkm5 and lblkm6. The check box is not touched here; Refresh sets it.
void hide_slot(int32_t k) {
  show_slot_widget("lblRoad%d", 2 * k - 1, false);
  show_slot_widget("lblRoad%d", 2 * k, false);
  show_slot_widget("lblkm%d", 2 * k - 1, false);
  show_slot_widget("lblkm%d", 2 * k, false);
  show_slot_widget("imgIC%d", k, false);
  show_slot_widget("imgRouteMiddle%d", k, false);
  show_slot_widget("imgStreetSigns%d", k, false);
}

}  // namespace

// Builds the name, a space, up to three sign names joined by ";", and the exit suffix. The sign
// count sits in bits 3 to 5 of the sign word and can be as high as 7, hence the second bound of 3.
// Without signs the suffix follows the name directly.
std::u16string tmq_hmi_M81_ExitText(const uint8_t* e) {
  std::u16string t = text_of(e, ae::kName, 20) + u" ";
  const int32_t signs = static_cast<int32_t>((rd_u32(e + ae::kSignWord) >> 3) & 7u);
  if (signs == 0) return t + u"出口";
  std::u16string joined;
  for (int32_t k = 0; k < signs && k < 3; ++k) {
    const std::u16string name = text_of(e, ae::kSignNames + 40 * static_cast<size_t>(k), 20);
    const std::u16string next = joined.empty() ? name : joined + u";" + name;
    // A sign name is taken whole or not at all: the first one that would bring the text to 61
    // units or more ends the list. The suffix is added afterwards and is not counted.
    if (t.size() + next.size() >= 61) break;
    joined = next;
  }
  return t + joined + u" 出口";
}

// Expects a valid entry and k from 1 to 4, and shows each widget that hide_slot hides, except for
// the second road label when one line is enough.
void tmq_hmi_M81_FillSlot(int32_t k, const uint8_t* e) {
  const std::u16string text = tmq_hmi_M81_ExitText(e);
  // fit is the number of units that go on the first line. The rest goes to the second label, so a
  // text of 14 units with fit 10 is split 10 and 4.
  const int32_t fit = Ask(Services().fitChars, static_cast<int32_t>(text.size()), text.c_str(),
                          static_cast<int32_t>(text.size()));
  const std::string first = slot_name("lblRoad%d", 2 * k - 1), second = slot_name("lblRoad%d", 2 * k);
  sys_page::SetTextNamed(first.c_str(), text.substr(0, static_cast<size_t>(fit)).c_str());
  sys_page::ShowNamed(first.c_str(), true);
  const bool twoLines = fit < static_cast<int32_t>(text.size());
  sys_page::SetTextNamed(second.c_str(), twoLines ? text.substr(static_cast<size_t>(fit)).c_str() : u"");
  sys_page::ShowNamed(second.c_str(), twoLines);
  const int32_t metres = rd_i32(e + ae::kDistance);
  char16_t distance[16];
  // From 1000 m on, the distance is in kilometres with one decimal, cut and not rounded: 1950
  // gives 1 and 950 / 100 = 9, so "1.9".
  if (metres < 1000)
    sys_page::Format(distance, 16, "%d", metres);
  else
    sys_page::Format(distance, 16, "%d.%d", metres / 1000, metres % 1000 / 100);
  sys_page::SetTextNamed(slot_name("lblkm%d", 2 * k - 1).c_str(), distance);
  sys_page::SetTextNamed(slot_name("lblkm%d", 2 * k).c_str(), metres < 1000 ? u"m" : u"km");
  show_slot_widget("lblkm%d", 2 * k - 1, true);
  show_slot_widget("lblkm%d", 2 * k, true);
  const uint32_t facility = (rd_u32(e + ae::kSignWord) >> 6) & 31u;
  SetPicture(sys_page::Named(slot_name("imgIC%d", k).c_str()), facility == 1 ? kPictureService : kPictureExit);
  show_slot_widget("imgIC%d", k, true);
  show_slot_widget("imgRouteMiddle%d", k, true);
  show_slot_widget("imgStreetSigns%d", k, true);
}

// At level 0 the window has three slots and starts at the current exit; once scrolled it has four,
// and the "current road" widgets give way to those of slot 4. The nearest exit goes to the highest
// slot number. Besides the widgets it sets slots, marks, front and after, which Refresh and
// DrawSign read.
void tmq_hmi_M81_FillSlots() {
  TmqSetExitsState& x = ex();
  const bool scrolled = x.level > 0;
  sys_page::ShowNamed("lblRoadName4", scrolled);
  sys_page::ShowNamed("imgRouteAfter", scrolled);
  sys_page::ShowNamed("imgIC4", scrolled);
  for (const char* n : {"lblCurrentRoadName", "imgCurrentRoadName", "imgnavigation", "imgStreetSigns5"})
    sys_page::ShowNamed(n, !scrolled);
  uint8_t e[kSetAvoidEntrySize];
  if (!scrolled) {
    const int32_t status = read_exit(0, e);
    std::u16string road = valid(status) ? text_of(e, ae::kName, 20) : u"";
    sys_page::SetTextNamed("lblCurrentRoadName", road.empty() ? u"当前车标" : road.c_str());
    hide_slot(4);
  }
  // The loop lowers x.slots when the list ends early, but slot numbers must still count from the
  // full window. With two exits at level 0, exit 0 goes to slot 3, exit 1 to slot 2, slot 1 is
  // hidden and x.slots ends as 2.
  const int32_t slots = x.slots;
  int32_t status = 0;
  for (int32_t i = 0; i < slots; ++i) {
    status = read_exit(x.first + i, e);
    // The exit at i = 0 has no check box: it is the current one at level 0, or the one carried
    // over from the previous window when scrolled.
    if (valid(status) && i >= 1) {
      const uint8_t mark = avoided(e) ? 1 : 0;
      if (scrolled)
        x.marks[3 - i] = mark;  // i = 1, 2, 3 -> M3, M2, M1
      else if (i <= 2)
        x.marks[2 - i] = mark;  // i = 1, 2 -> M2, M1
    }
    if (status == '>') x.slots = i + 1;
    if (status == '%') x.slots = i;
    if (status == '/') x.slots = 0;
    if (valid(status))
      tmq_hmi_M81_FillSlot(slots - i, e);
    else
      hide_slot(slots - i);
    // The failed slot itself is already hidden; the farther ones are hidden here because the loop
    // ends without reading them.
    if (!valid(status) && status != 0) {
      for (int32_t j = i + 1; j < slots; ++j) hide_slot(slots - j);
      break;
    }
  }
  // status is that of the last exit read, so 0 means that the window is full and its farthest exit
  // is not the end of the list.
  sys_page::EnableNamed("btnScrollUp", status == 0);
  sys_page::ShowNamed("imgRouteFront", status == 0);
  sys_page::EnableNamed("btnScrollDown", x.level > 0);
  // Looks one exit past the window, exit 3 at level 0, so that a mark outside the visible slots
  // still shows. The local slots is needed, as x.slots may have shrunk.
  x.front = valid(read_exit(x.first + slots, e)) && avoided(e) ? 1 : 0;
  x.after = scrolled && valid(read_exit(x.first, e)) && avoided(e) ? 1 : 0;
}

// Reads no exits, only the state, so it can run after a toggle without refilling the slots.
void tmq_hmi_M81_Refresh() {
  TmqSetExitsState& x = ex();
  sys_page::ShowNamed("imgStateFront", x.front != 0);
  sys_page::ShowNamed("imgStateAfter", x.after != 0);
  const bool scrolled = x.level > 0;
  for (int32_t k = 1; k <= 3; ++k) {
    const std::string box = slot_name("cbAvoid%d", k);
    bool enabled, checked;
    if (scrolled) {
      // Box k belongs to offset 4 - k in the window. With two slots filled only box 3 (offset 1)
      // is enabled; boxes 2 and 1 have offsets 2 and 3.
      enabled = 4 - k < x.slots;
      checked = enabled && x.marks[k - 1] != 0;
    } else if (k == 3) {
      enabled = checked = false;
    } else {
      // With three slots the offset is 3 - k, so box 3 would be the current exit, which cannot be
      // marked.
      enabled = 3 - k < x.slots;
      checked = x.marks[k - 1] != 0;
    }
    sys_page::EnableNamed(box.c_str(), enabled);
    SetChecked(sys_page::Named(box.c_str()), checked);
    show_slot_widget("imgSelectRoadName%d", k, checked);
    show_slot_widget("imgStateMiddle%d", k, checked);
  }
  sys_page::EnableNamed("btnConfirm", x.changes > 0);
}

// Walks the list from exit 0, not only the visible window, and stops at the last exit, at an
// unusable status or after kSetMarks exits. taken then bounds the loop in ApplyMarks.
void tmq_hmi_M81_CollectMarks() {
  TmqSettingsPagesState& st = State();
  std::memset(st.marks, 0, sizeof st.marks);
  uint8_t e[kSetAvoidEntrySize];
  int32_t n = 0;
  while (n < kSetMarks) {
    const int32_t status = read_exit(n, e);
    if (!valid(status)) break;
    st.marks[n++] = avoided(e) ? 1 : 0;
    if (status == '>') break;
  }
  st.exits.taken = n;
}

// Sets the avoid flag of each marked exit, or clears it when avoid is 0; exits without a mark keep
// their flag. The entry is read, changed and written back so that its other fields survive.
void tmq_hmi_M81_ApplyMarks(int32_t avoid) {
  TmqSettingsPagesState& st = State();
  uint8_t e[kSetAvoidEntrySize];
  for (int32_t i = 0; i < st.exits.taken && i < kSetMarks; ++i) {
    if (st.marks[i] == 0 || !valid(read_exit(i, e))) continue;
    uint32_t flags = rd_u32(e + ae::kFlags);
    flags = avoid != 0 ? flags | kAvoidAvoided : flags & ~kAvoidAvoided;
    wr_u32(e + ae::kFlags, flags);
    Ask(Services().setRouteExit, 0, i, static_cast<const uint8_t*>(e));
  }
}

int32_t tmq_hmi_M81_DrawSign(TmqUiHandle widget) {
  const int32_t id = sys_page::IdOf(widget);
  TmqSetExitsState& x = ex();
  int32_t index = 0;
  if (id != static_cast<int32_t>(kSignIdCurrent)) {
    // Inverts the slot order of FillSlots. Slot k has id 100 + k, so when scrolled slot 4 (104)
    // gives offset 0 and slot 1 (101) gives 3; at level 0 slot 3 gives 0. Offsets outside the
    // filled slots draw nothing.
    const int32_t offset = (x.level > 0 ? 104 : 103) - id;
    if (offset < 0 || offset >= x.slots) return 1;
    index = x.first + offset;
  }
  uint8_t e[kSetAvoidEntrySize];
  if (valid(read_exit(index, e))) {
    TmqUiRect r{};
    widget->GetBounds(widget, &r);
    const std::u16string number = text_of(e, ae::kNumber, 8);
    Call(Services().drawRoadSign, number.c_str(), static_cast<const TmqUiRect*>(&r));
  }
  return 1;
}

int32_t tmq_hmi_M81_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqSetExitsState& x = ex();
  const int32_t id = sys_page::IdOf(widget);
  if (sys_page::ReturnOrExit(id, 2)) return 0;
  switch (id) {
    case kAvoid1:
    case kAvoid2:
    case kAvoid3: {
      const int32_t k = id - kAvoid1 + 1;
      x.marks[k - 1] = x.marks[k - 1] != 0 ? 0 : 1;
      // Counts toggles, not marked exits: ticking and clearing the same box gives 2, and
      // btnConfirm stays enabled.
      x.changes += 1;
      // Same mapping as in Refresh: at level 0 box 1 is exit first + 2, and when scrolled box 3 is
      // exit first + 1.
      const int32_t exit = x.first + (x.level > 0 ? 4 : 3) - k;
      uint8_t e[kSetAvoidEntrySize];
      read_exit(exit, e);
      uint32_t flags = rd_u32(e + ae::kFlags);
      wr_u32(e + ae::kFlags, x.marks[k - 1] != 0 ? flags | kAvoidAvoided : flags & ~kAvoidAvoided);
      if (Ask(Services().setRouteExit, 0, exit, static_cast<const uint8_t*>(e)) == kStoreFull) {
        tmq_ui_ShowMessageBox(kIconError, 0, 0, nullptr, Text(kTextStoreFull), 1, tmq_ui_GoBack, nullptr, nullptr,
                              nullptr);
        // Takes the toggle back in all three places: the flag in the exit entry, the box mark and
        // the change count.
        read_exit(exit, e);
        wr_u32(e + ae::kFlags, rd_u32(e + ae::kFlags) & ~kAvoidAvoided);
        Ask(Services().setRouteExit, 0, exit, static_cast<const uint8_t*>(e));
        x.marks[k - 1] = 0;
        x.changes -= 1;
      }
      tmq_hmi_M81_Refresh();
      break;
    }
    case kScrollUp:
      x.level += 1;
      // Windows overlap by one exit: 0 to 2 is followed by 2 to 5, then 5 to 8. The step uses the
      // old slot count, so it must come before slots is set to 4.
      x.first += x.slots - 1;
      x.slots = 4;
      tmq_hmi_M81_FillSlots();
      tmq_hmi_M81_Refresh();
      shared_ui::RedrawTop(1);
      break;
    case kScrollDown:
      if (x.level <= 0) break;
      x.level -= 1;
      // Here slots is set first, because the step back is that of the window being returned to:
      // from first = 5 to 2 with four slots, then to 0 with three.
      x.slots = x.level == 0 ? 3 : 4;
      x.first -= x.slots - 1;
      if (x.first < 0) x.first = 0;
      tmq_hmi_M81_FillSlots();
      tmq_hmi_M81_Refresh();
      shared_ui::RedrawTop(1);
      break;
    case kConfirm: {
      // Taken before planning, so that activate can set the flags again from these marks when the
      // page comes back.
      tmq_hmi_M81_CollectMarks();
      Call(Services().pendRouteExits);
      const int32_t r = Ask(Services().planRoute, 0, kPlanAvoid, kPlanFlags,
                            static_cast<int32_t>(Record()[hmi_settings::kRoutePreference]));
      // Result 126 counts as success here, like 0. Any other result drops the pending roads before
      // the message is shown.
      if (r != 0 && r != 126) {
        Call(Services().discardPendingRoads);
        tmq_ui_ShowMessageBox(kIconError, 0, 0, nullptr, Text(kTextPlanFailed), 1, tmq_ui_GoBack, nullptr, nullptr,
                              nullptr);
      } else {
        Ask(Services().openPage, 0, "B02");
      }
      Call(Services().killUiTimer);
      break;
    }
    case kManage:
      tmq_hmi_M81_CollectMarks();
      tmq_hmi_OpenSettingsEntry(kSetEntryM8);
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// The state is reset before FillSlots, which relies on level and first being 0 and slots being 3.
void init(TmqUiHandle page) {
  TmqSetExitsState& x = ex();
  x = TmqSetExitsState{};
  x.slots = 3;
  x.taken = 0;
  static const BindEntry kWidgets[] = {
      {kReturn, "btnReturn", kHandler},       {kExit, "btnExit", kHandler},           {kAvoid1, "cbAvoid1", kHandler},
      {kAvoid2, "cbAvoid2", kHandler},        {kAvoid3, "cbAvoid3", kHandler},        {kScrollUp, "btnScrollUp", kHandler},
      {kScrollDown, "btnScrollDown", kHandler}, {kConfirm, "btnConfirm", kHandler}, {kManage, "btnAvoidManage", kHandler}};
  shared_ui::BindAll(page, tmq_hmi_M81_OnCommand, kWidgets);
  tmq_hmi_M81_FillSlots();
  tmq_hmi_M81_Refresh();
  // Gives the sign pictures the ids that DrawSign decodes: 100 for imgStreetSigns5, and 101 to 104
  // for slots 1 to 4.
  for (int32_t k = 0; k <= 4; ++k) {
    TmqUiHandle sign = sys_page::Named(k == 0 ? "imgStreetSigns5" : slot_name("imgStreetSigns%d", k).c_str());
    if (sign == nullptr) continue;
    sign->SetUserValue(sign, k == 0 ? kSignIdCurrent : kSignIdFirst + static_cast<uint32_t>(k - 1));
    tmq_ui_Ops(sign)->SetDrawHandler(sign, tmq_hmi_M81_DrawSign);
  }
  sys_page::EnableNamed("btnAvoidManage", Ask(Services().avoidCount, 0) > 0);
  sys_page::EnableNamed("btnConfirm", false);
  sys_page::Focus(page, "btnReturn");
}

// The marks are written after the rebuildExits call, so that they go into the list it leaves. With
// taken at 0, as init sets it, nothing is written.
void activate(TmqUiHandle page) {
  sys_page::RefreshCaches(page);
  Call(Services().rebuildExits);
  tmq_hmi_M81_ApplyMarks(1);
}

}  // namespace

void tmq_hmi_JoinAvoidExitsPage() {
  using namespace sys_page;
  JoinPage(kSetEntryM81, NamedPage<"M81.lay">(init, activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_M81_OnCommand);
}
