// The share dialogs: D01 shares a place, D02 the current route and D03 a
// search that found nothing, each as a link of the share service drawn as a
// QR code. They lie over the page that opened them and close on a press
// outside their button.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hmi/pages/system_pages/page_kit.h"
#include "hmi/pages/system_pages/text_codec.h"
#include "hmi/qr/qr_bitmap.h"
#include "ui/pages.h"

using namespace sys_page;

namespace {

// Turns a place, a route or a failed search into a link and paints it as a QR code in the widget
// imgQuickMark. Each page's init installs a draw handler and saves the background. When the image
// is drawn, the handler collects the data anew, a Link function writes the link and returns the
// module size that suits it, and draw_qr encodes and draws it. Links grow by appending to one
// terminated buffer, so it must be emptied before the first append. D01's place can come from a
// provider kept in the shared state.
constexpr int32_t kLinkBytes = 512;
constexpr int32_t kNameBytes = 256;
constexpr int32_t kAvoidedLinkLimit = 210;
constexpr int32_t kQrMargin = 2, kQrLevel = 2;
constexpr const char16_t* kNoDetails = u"暂时没有位置详细信息";
constexpr const char16_t* kNearbyOnly = u"...附近";
constexpr int32_t kDistrictLevel = 10;
constexpr int32_t kPlacePathUnits = 40;

const char* host() { return Services().linkHost != nullptr ? Services().linkHost : ""; }

// Appends the text's bytes, percent-encoded, within the capacity.
void append_encoded(char* out, int32_t capacity, const char16_t* name) {
  char utf8[kNameBytes];
  sys_text::ToUtf8(name, utf8, sizeof utf8);
  // Each byte becomes three characters: the 255 bytes that fit in utf8 need 765 and a terminator.
  char encoded[kNameBytes * 3 + 1];
  // PercentEncode writes nothing at all for an empty text, so the terminator has to be here
  // already.
  encoded[0] = 0;
  tmq_hmi_PercentEncode(utf8, encoded);
  // The text in out must be terminated and shorter than the capacity, or the subtraction below
  // would wrap around. What doesn't fit is cut.
  const size_t used = std::strlen(out);
  std::snprintf(out + used, static_cast<size_t>(capacity) - used, "%s", encoded);
}

// The attribute lets the compiler check the arguments from the fourth on against the format, the
// third parameter.
void append(char* out, int32_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void append(char* out, int32_t capacity, const char* format, ...) {
  const size_t used = std::strlen(out);
  // With room for the terminator alone, the text stays as it is.
  if (used + 1 >= static_cast<size_t>(capacity)) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out + used, static_cast<size_t>(capacity) - used, format, args);
  va_end(args);
}

// Neither text may be null here, unlike in Same. The loop stops at the first difference or at the
// end of a, and the units at that index decide.
bool same_text(const char16_t* a, const char16_t* b) {
  int i = 0;
  for (; a[i] != 0 && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

// The place D01 shows: the opener's point, else the browse centre with the
// name of the page below when that page shows the same point, else the
// position's description.
TmqSysPlace d01_place(bool checkPageBelow) {
  TmqSysPlace p{};
  TmqSysPagesState& s = State();
  if (s.pointProvider != nullptr && s.pointProvider(s.pointProviderValue, &p) == 0) return p;
  // A provider that returned nonzero may have written part of the place, so it is cleared before
  // the map centre is asked.
  p = TmqSysPlace{};
  Ask(Services().mapCentre, 0, &p);
  p.name[0] = 0;
  const char* below = NameBelowTop();
  TmqSysPlace shown{};
  // The name of the page below counts only if its point has exactly the same coordinates. d01_init
  // passes true and the QR drawing false, so above B6 the label takes the description while the
  // link may carry B6's own name.
  if ((!checkPageBelow || std::strcmp(below, "B6") != 0) && Ask(Services().pagePoint, -1, below, &shown) == 0 &&
      shown.x == p.x && shown.y == p.y && shown.name[0] != 0) {
    std::memcpy(p.name, shown.name, sizeof p.name);
  } else {
    Call(Services().describePosition, static_cast<const TmqSysPlace*>(&p), p.name, 32);
  }
  // A description of nothing but "...附近" names no place, so it counts as no name.
  if (same_text(p.name, kNearbyOnly)) p.name[0] = 0;
  return p;
}

// The buffer must hold at least ten characters, as code[9] is always written and limits the code
// to nine. A failed or missing service leaves an empty code.
void zcode_of(const TmqSysPlace& p, char* code) {
  code[0] = 0;
  if (Ask(Services().zcodeOf, -1, p.x, p.y, code) != 0) code[0] = 0;
  code[9] = 0;
}

void draw_qr(TmqUiHandle image, int32_t moduleSize, const char* link) {
  if (image == nullptr) return;
  TmqUiRect b{};
  image->GetBounds(image, &b);
  int side = 0;
  uint16_t* pixels = tmq_hmi_QrEncodeToBitmap(moduleSize, kQrMargin, kQrLevel, link, &side);
  if (pixels != nullptr && side > 0) {
    // Centres the square in the widget and then shrinks the widget to it: width 200 and side 150
    // move x by 25. At the next draw of the same size the offset is 0, so the image stays put.
    b.x = static_cast<int16_t>(b.x + (b.width - side) / 2);
    b.y = static_cast<int16_t>(b.y + (b.height - side) / 2);
    b.width = b.height = static_cast<int16_t>(side);
    image->SetBounds(image, &b);
    Call(Services().drawBitmap, static_cast<int32_t>(b.x), static_cast<int32_t>(b.y), static_cast<int32_t>(side),
         static_cast<const uint16_t*>(pixels));
  }
  // Runs after a failed encoding too. The pixels are released right after drawBitmap, so that
  // service must be done with them when it returns.
  tmq_hmi_QrClearCache();
  tmq_hmi_QrFreeBitmap(&pixels);
}

void set_qr_handler(TmqUiHandle page, TmqUiDrawFn draw) {
  TmqUiHandle image = tmq_ui_PageOps(page)->FindWidgetByName(page, "imgQuickMark");
  if (image != nullptr) tmq_ui_Ops(image)->SetDrawHandler(image, draw);
}

// Scheme 3 has a close button and its own label order; in the other schemes any press closes D01
// and D02.
bool other_build() { return State().scheme != 3; }

// ---- D01 ----
void d01_init(TmqUiHandle page) {
  // Two separate arrays, because Bind takes the number of entries from the array's type.
  if (other_build()) {
    static const BindEntry kWidgets[] = {{0, "imgMask", kHandler}};
    Bind(page, tmq_hmi_D01_OnCommand, kWidgets);
  } else {
    static const BindEntry kWidgets[] = {{0, "imgMask", kHandler}, {1, "btnClose", kHandler}};
    Bind(page, tmq_hmi_D01_OnCommand, kWidgets);
  }
  const TmqSysPlace p = d01_place(true);
  char code[16];
  zcode_of(p, code);
  const char* groups[] = {"lblZCode1", "lblZCode2", "lblZCode3"};
  for (int g = 0; g < 3; ++g) {
    char part[4] = {};
    // Shows the code in groups of three. The length test keeps the pointer inside a short code:
    // "12345" gives "123", "45" and an empty group.
    if (std::strlen(code) > static_cast<size_t>(g * 3)) std::snprintf(part, sizeof part, "%.3s", code + g * 3);
    char16_t wide[4];
    Widen(part, wide, 4);
    shared_ui::SetText(tmq_ui_PageOps(page)->FindWidgetByName(page, groups[g]), wide);
  }
  // Starts out zeroed, so without the path service it is an empty text; the extra unit is for the
  // terminator.
  char16_t path[kPlacePathUnits + 1] = {};
  const int32_t district = Ask(Services().districtOf, 0, p.x, p.y, kDistrictLevel);
  Call(Services().placePath, district, path, kPlacePathUnits);
  // The notice appears only when name and path are both empty. If just the name is missing, its
  // label stays blank and the path stands alone.
  const char16_t* name = p.name[0] == 0 && path[0] == 0 ? kNoDetails : p.name;
  auto find = [page](const char* n) { return tmq_ui_PageOps(page)->FindWidgetByName(page, n); };
  // The two labels swap roles between scheme 3 and the others.
  shared_ui::SetText(find(other_build() ? "lblAddress1" : "lblAddress"), name);
  shared_ui::SetText(find(other_build() ? "lblAddress" : "lblAddress1"), path);
  set_qr_handler(page, tmq_hmi_D01_DrawQrCode);
  SaveArea(page);
}

// A press outside the dialog's button closes it (any press in the other builds).
int32_t close_outside(const TmqUiEvent* e, const char* button) {
  if (!IsPress(e)) return 0;
  // Only a touch has a position to test, so a key press closes the dialog even in scheme 3.
  // Returning 0 leaves the touch on the button unconsumed.
  if (!other_build() && e->kind == TMQ_UI_EV_TOUCH && tmq_ui_HitWidget(0, button, e->x, e->y)) return 0;
  Back();
  return 1;
}

// Serves D02 as well, whose button has the same name.
int32_t d01_input(TmqUiHandle, const TmqUiEvent* e) { return close_outside(e, "btnClose"); }
void d01_exit(TmqUiHandle page) {
  // The provider lasts for one showing: without this, the next D01 would show the previous
  // opener's point.
  tmq_hmi_D01_SetPointProvider(nullptr, 0);
  RestoreArea(page);
}

// ---- D02 ----
void d02_init(TmqUiHandle page) {
  // In the other schemes nothing is bound, since any press closes the page.
  if (!other_build()) {
    static const BindEntry kWidgets[] = {{1, "btnClose", kHandler}};
    Bind(page, tmq_hmi_D01_OnCommand, kWidgets);
  }
  SaveArea(page);
  set_qr_handler(page, tmq_hmi_D02_DrawQrCode);
}

// ---- D03 ----
int32_t d03_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (IdOf(widget) == 1) Open("K2");
  return 0;
}
void d03_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnZCodeLocate", kHandler}};
  Bind(page, d03_command, kWidgets);
  if (State().keyFocus != 0 && !other_build()) Focus(page, "btnZCodeLocate");
  shared_ui::SetText(tmq_ui_PageOps(page)->FindWidgetByName(page, "lblNoResults"),
                     State().searchResult == 0 ? u"未查找到想要的结果" : u"查找无结果");
  set_qr_handler(page, tmq_hmi_D03_DrawQrCode);
  SaveArea(page);
}
// Back with the returning-page tag saying "D03." while the page below activates.
void d03_back() {
  // Holds exactly the four characters "D03." with no terminator; the tag is copied as bytes, not
  // as a string.
  char saved[4];
  std::memcpy(saved, State().returnTag, sizeof saved);
  std::memcpy(State().returnTag, tmq_hmi_D03_GetPageName(), sizeof saved);
  Back();
  // The old tag returns once Back is done, so only code that runs inside Back sees D03's.
  std::memcpy(State().returnTag, saved, sizeof saved);
}
void d03_activate(TmqUiHandle page) {
  RefreshCaches(page);
  Back();
}
int32_t d03_input(TmqUiHandle, const TmqUiEvent* e) {
  if (e == nullptr) return 0;
  const bool touch = e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_PRESS;
  // In scheme 3 the keys below 2 don't close the page; in the others every key does.
  const bool key = e->kind == TMQ_UI_EV_KEY && e->state == TMQ_UI_KEY_DOWN && (other_build() || e->key >= 2);
  if (!touch && !key) return 0;
  if (touch && tmq_ui_HitWidget(0, "btnZCodeLocate", e->x, e->y)) return 0;
  d03_back();
  return 1;
}

}  // namespace

// Encodes every byte, plain letters too: "A" becomes "%41". The buffer needs three characters per
// byte and one more. A null or empty text returns 0 and leaves out untouched.
int32_t tmq_hmi_PercentEncode(const char* utf8, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  int32_t n = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(utf8 != nullptr ? utf8 : ""); *p != 0; ++p) {
    out[n++] = '%';
    out[n++] = kDigits[*p >> 4];
    out[n++] = kDigits[*p & 15];
  }
  if (n > 0) out[n] = 0;
  return n;
}

void tmq_hmi_D01_SetPointProvider(int32_t (*provider)(int32_t, TmqSysPlace*), int32_t value) {
  State().pointProvider = provider;
  State().pointProviderValue = value;
}
void tmq_hmi_D01_GetPointProvider(int32_t (**provider)(int32_t, TmqSysPlace*), int32_t* value) {
  if (provider != nullptr) *provider = State().pointProvider;
  if (value != nullptr) *value = State().pointProviderValue;
}
const char* tmq_hmi_D03_GetPageName() { return "D03.lay"; }

int32_t tmq_hmi_D01_Link(const char* zcode, int32_t scale, const char16_t* name, char* out, int32_t capacity) {
  out[0] = 0;
  append(out, capacity, "http://%s/?f=k&k=%s&z=%d&n=", host(), zcode, static_cast<int16_t>(scale));
  // Measured before the name is added, so the name's length has no effect on the module size
  // returned.
  const int32_t head = static_cast<int32_t>(std::strlen(out));
  append_encoded(out, capacity, name);
  return State().largeScreen != 0 || head < 44 ? 4 : 3;
}

int32_t tmq_hmi_D02_Link(const TmqSysRouteShare& r, char* out, int32_t capacity) {
  out[0] = 0;
  char code[16];
  // One buffer serves all the codes, so each must be appended before the next zcode_of overwrites
  // it.
  zcode_of(r.start, code);
  append(out, capacity, "http://%s/?f=d&saddr=%s", host(), code);
  zcode_of(r.destination, code);
  append(out, capacity, "&daddr=%s&type=zcode&n=", code);
  append_encoded(out, capacity, r.destination.name);
  if (r.viaCount > 0) {
    append(out, capacity, "&p=");
    bool first = true;
    // Looks at the first four via points and skips those without positive coordinates. The flag,
    // not the index, picks the separator, so a skipped first point leaves no leading semicolon.
    for (int32_t i = 0; i < r.viaCount && i < 4; ++i) {
      if (r.via[i].x <= 0 || r.via[i].y <= 0) continue;
      zcode_of(r.via[i], code);
      append(out, capacity, first ? "%s" : ";%s", code);
      first = false;
    }
  }
  append(out, capacity, "&c=%d", State().routePreference);
  const int32_t avoided = r.avoidedCount < 32 ? r.avoidedCount : 32;
  bool firstRoad = true;
  for (int32_t i = 0; i < avoided; ++i) {
    // Tested before each road, so the last one may pass the limit: at 208 characters ";1234567" is
    // still added, giving 216, and then the loop stops.
    if (static_cast<int32_t>(std::strlen(out)) > kAvoidedLinkLimit) break;
    append(out, capacity, firstRoad ? "&a=%d" : ";%d", r.avoidedRoads[i]);
    firstRoad = false;
  }
  char version[8] = {};
  // Seven bytes are copied raw; the zeroed eighth ends the string.
  std::memcpy(version, State().mapVersion, 7);
  append(out, capacity, "&ac=%d&fc=%d&ver=%s&hl=zh-cn", r.routeMode, r.routeOption, version);
  // A longer link needs more QR modules, so each is drawn smaller to keep the picture's size in
  // bounds.
  const bool shortLink = std::strlen(out) < 171;
  if (State().largeScreen != 0) return shortLink ? 4 : 3;
  return shortLink ? 3 : 2;
}

int32_t tmq_hmi_D03_Link(const char16_t* keyword, int32_t district, char* out, int32_t capacity) {
  out[0] = 0;
  append(out, capacity, "http://%s/?f=s&n=", host());
  append_encoded(out, capacity, keyword);
  append(out, capacity, "&z=%d", district);
  // The keyword counts here, unlike in D01: a Chinese character of three UTF-8 bytes adds nine
  // characters.
  return std::strlen(out) < 61 ? 5 : 4;
}

int32_t tmq_hmi_D01_DrawQrCode(TmqUiHandle image) {
  // Worked out anew at each draw instead of being kept from the init.
  const TmqSysPlace p = d01_place(false);
  char code[16];
  zcode_of(p, code);
  char link[kLinkBytes];
  const int32_t size = tmq_hmi_D01_Link(code, Ask(Services().scaleLevel, 0), p.name, link, sizeof link);
  draw_qr(image, size, link);
  return 1;
}

int32_t tmq_hmi_D02_DrawQrCode(TmqUiHandle image) {
  TmqSysRouteShare route{};
  // Without the service the route stays zeroed, with no via points and no avoided roads.
  Ask(Services().routeShare, -1, &route);
  char link[kLinkBytes];
  const int32_t size = tmq_hmi_D02_Link(route, link, sizeof link);
  draw_qr(image, size, link);
  return 1;
}

int32_t tmq_hmi_D03_DrawQrCode(TmqUiHandle image) {
  char link[kLinkBytes];
  const int32_t size = tmq_hmi_D03_Link(State().keyword, State().searchDistrict, link, sizeof link);
  draw_qr(image, size, link);
  return 1;
}

// The mask (0) and the close button (1) do the same; D02 uses this handler too.
int32_t tmq_hmi_D01_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (id == 0 || id == 1) Back();
  return 0;
}

void tmq_hmi_JoinShareDialogs() {
  JoinPage(kSysEntryD01, NamedPage<"D01.lay">(d01_init, Activate, d01_input, RestoreAndRedraw, NoStep, d01_exit),
           tmq_hmi_D01_OnCommand);
  // D02 holds no point provider, so the plain restore at exit is enough.
  JoinPage(kSysEntryD02, NamedPage<"D02.lay">(d02_init, Activate, d01_input, RestoreBeforeDraw, NoStep, RestoreAtExit),
           tmq_hmi_D01_OnCommand);
  JoinPage(kSysEntryD03,
           PageOf(tmq_hmi_D03_GetPageName, d03_init, d03_activate, d03_input, RestoreAndRedraw, NoStep, RestoreAtExit,
                  tmq_hmi_D03_GetPageName),
           d03_command);
}
