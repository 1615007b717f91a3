// The text input page M9: edits one short name with the search pages'
// keyboards and hands the finished text to the opener's return callback,
// which accepts it or keeps the page open. Leaving the page in any way puts
// the initial text back into the input state, so the search pages find no
// left-over text.
#include <cstring>

#include "hmi/input/input_state.h"
#include "hmi/input/keyboards.h"
#include "hmi/pages/settings_pages/settings_kit.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace set_page;

namespace {

// Ids given to the page's own buttons in init. The keyboard's OK key has a layout id of its own
// and is turned into kConfirm in the command handler.
enum : int32_t { kReturn = 1, kExit = 2, kConfirm = 3 };
constexpr uint32_t kKeyboardOk = 2012265, kSortButton = 2012277, kWidget2012280 = 2012280, kSortArrow = 2012281;
constexpr uint32_t kBox = 2012219, kBox2 = 2012221;
constexpr uint32_t kArrowClosedAlt = 50363;

struct LayerBinding {
  uint32_t id;
  const char* name;
};
const LayerBinding kLayers[] = {{2013023, "PinYin"},         {2013024, "PinYin1"},      {2013025, "123"},
                                {2013026, "Stokes"},         {2013021, "BSelector"},    {2013022, "SortSelector"},
                                {2013027, "HandWrite"},      {2013029, "DropDownMenu"}, {2013030, "HWDropDownMenu"}};

// Stops at limit without reading t[limit], so a text that fills its whole buffer needs no
// terminator.
int32_t length(const char16_t* t, int32_t limit) {
  int32_t n = 0;
  while (n < limit && t[n] != 0) ++n;
  return n;
}

// The input state's text := the request's initial text.
void reset_text() {
  hmi_input::TmqInputState& in = tmq_hmi_Input();
  // The whole buffer is cleared first, since the initial text may be shorter than what was typed.
  // The cursor then goes behind the last character: "Home" gives 4, an empty text 0.
  std::memset(in.text, 0, sizeof in.text);
  std::memcpy(in.text, State().request.initial, sizeof State().request.initial);
  in.text[hmi_input::kMaxChars] = 0;
  in.cursor = static_cast<int16_t>(length(in.text, hmi_input::kMaxChars));
}

void fixed_widgets() {
  shared_ui::Enable(shared_ui::WidgetById(kSortButton), false);
  shared_ui::Enable(shared_ui::WidgetById(kWidget2012280), false);
  SetPicture(shared_ui::WidgetById(kSortArrow), kArrowClosedAlt);
}

void init(TmqUiHandle page) {
  // The layer and widget caches are emptied before binding, so that lookups by id find this page's
  // widgets and not those of the page before it.
  tmq_ui_ClearLayerCache();
  for (const LayerBinding& l : kLayers) tmq_ui_BindLayer(l.id, page, l.name, 0);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindKeyboard(page, tmq_hmi_M9_OnCommand);
  static const BindEntry kWidgets[] = {
      {kReturn, "btnReturn", kHandler}, {kExit, "btnExit", kHandler}, {kConfirm, "btnConfirm", kHandler}};
  shared_ui::BindAll(page, tmq_hmi_M9_OnCommand, kWidgets);
  if (TmqUiHandle ok = shared_ui::WidgetById(kKeyboardOk)) {
    shared_ui::Enable(ok, true);
    tmq_ui_Ops(ok)->SetClickHandler(ok, tmq_hmi_M9_OnCommand);
  }
  fixed_widgets();
  tmq_hmi_M9_LoadText();
  sys_page::Focus(page, "btnReturn");
}

void activate(TmqUiHandle page) {
  sys_page::RefreshCaches(page);
  // Activation starts again from the request's initial text, so anything typed before the page is
  // activated again is dropped.
  tmq_hmi_M9_LoadText();
}

int32_t input(TmqUiHandle page, const TmqUiEvent* event) {
  return tmq_hmi_InputPopupOnInput(page, event) == 1 ? 1 : 0;
}

int32_t before_draw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  // Set again after the keyboards' own draw step, so that the disabled sort button and its closed
  // arrow are what gets drawn.
  fixed_widgets();
  return 0;
}

}  // namespace

// Must be called before the page opens, because init loads its text from this request. There is
// one request, and a new one replaces it entirely. The initial text is copied and cut at
// kTextInputChars; null means an empty text.
void tmq_hmi_SetTextInputRequest(int32_t kind, int32_t (*onDone)(const char16_t*, void*), const char16_t* initial) {
  TmqTextInputRequest& r = State().request;
  r = TmqTextInputRequest{};
  r.kind = kind;
  r.onDone = onDone;
  if (initial != nullptr)
    for (int32_t i = 0; i < kTextInputChars && initial[i] != 0; ++i) r.initial[i] = initial[i];
}

void tmq_hmi_M9_LoadText() {
  reset_text();
  const char16_t* text = tmq_hmi_Input().text;
  shared_ui::SetText(shared_ui::WidgetById(kBox), text);
  shared_ui::SetText(shared_ui::WidgetById(kBox2), text);
}

int32_t tmq_hmi_M9_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  int32_t id = sys_page::IdOf(widget);
  if (id == static_cast<int32_t>(kKeyboardOk)) id = kConfirm;
  // The keyboard sees each widget first, with its original id. A result of 0 means the key was
  // dealt with; any other, including the -1 used when no service is joined, goes on to the page's
  // buttons.
  if (Ask(Services().handleKeyboardKey, -1, widget) == 0) return 0;
  switch (id) {
    case kReturn:
      reset_text();
      sys_page::Back(2);
      break;
    case kExit:
      reset_text();
      sys_page::Home(3);
      break;
    case kConfirm: {
      TmqTextInputRequest& r = State().request;
      if (r.onDone == nullptr) break;
      hmi_input::TmqInputState& in = tmq_hmi_Input();
      // Confirming nothing keeps the old name.
      if (in.text[0] == 0) reset_text();
      // The callback gets its own terminated copy together with the live input state. A nonzero
      // answer keeps the page open with the typed text; 0 resets the input state and goes back.
      // Without a callback, confirming does nothing.
      char16_t text[hmi_input::kTextUnits] = {};
      std::memcpy(text, in.text, sizeof text);
      text[hmi_input::kMaxChars] = 0;
      if (r.onDone(text, &in) != 0) break;
      reset_text();
      sys_page::Back();
      break;
    }
    default:
      break;
  }
  return 0;
}

void tmq_hmi_JoinTextInputPage() {
  using namespace sys_page;
  JoinPage(kSetEntryM9, NamedPage<"M9.lay">(init, activate, input, before_draw, PlayAfterDraw, NoStep),
           tmq_hmi_M9_OnCommand);
}
