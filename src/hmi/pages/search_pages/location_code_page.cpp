// The location-code page K1: the nine-character code of the vehicle and of
// the point the map looks at, with the place name and district of each; the
// driver adds either point to the address book or removes it again, shares
// a code, or opens the code keyboard.
#include <cstring>

#include "hmi/pages/search_pages/search_kit.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace search_kit;

namespace {

// Shows the codes and place names of the vehicle and a reference point, and keeps the address-book
// buttons in step with the book. Refresh fetches both points and writes them into three lines of
// boxes, one for the reference point and two for the vehicle. ReadLine goes the other way, from a
// line's boxes to a place, and serves adding, removing and the share dialog. The inBook words
// decide whether a press adds or removes. Add and share ids both run in line order, so one offset
// selects the button, the boxes and the word.
enum : int32_t {
  kReturn = 1,
  kExit = 2,
  kZCode = 3,
  kZCode1 = 4,
  kAdd1 = 5,
  kAdd2 = 6,
  kAdd3 = 7,
  kShare1 = 8,
  kShare2 = 9,
  kShare3 = 10,
};
constexpr uint32_t kInBookPicture = 52990, kNotInBookPicture = 53100;
constexpr uint32_t kFixPicture = 56490, kNoFixPicture = 57760;
constexpr int32_t kTextAdded = 138, kTextNotAdded = 139, kTextRemoved = 140;
constexpr int32_t kEventBook = 4;
constexpr int32_t kPathUnits = 40, kSiteUnits = 128, kDescribeUnits = 40, kEntryNameUnits = 20;
constexpr int kCodeChars = 9;
constexpr const char* kNoCode = "100000000";

// Row 0 belongs to the reference point, rows 1 and 2 to the vehicle. The rows follow the order of
// kShare1 to kShare3, since ReadLine picks one with line - kShare1. The names skip edtZCode7, so
// they cannot be computed from an index.
const char* const kBoxes[3][3] = {
    {"edtZCode1", "edtZCode2", "edtZCode3"},
    {"edtZCode4", "edtZCode5", "edtZCode6"},
    {"edtZCode8", "edtZCode9", "edtZCode10"},
};

// Splits the code into three groups of three: 987654321 goes into the boxes as 987, 654 and 321.
// The fourth unit of part stays 0 and ends the text.
void show_code(const int32_t* point, const char* const* boxes) {
  char code[16] = {};
  if (Ask(svc().encodeZcode, -1, point, static_cast<char*>(code)) != 0) code[0] = 0;
  for (int g = 0; g < 3; ++g) {
    char16_t part[4] = {};
    for (int i = 0; i < 3 && code[3 * g + i] != 0; ++i) part[i] = static_cast<char16_t>(code[3 * g + i]);
    SetText(boxes[g], part);
  }
}

void describe(const int32_t* point, char16_t* out, int32_t units) {
  Copy(out, units, u"");
  Call(svc().describe, point, out, units);
}

// The reference point's name: the page below's point when it is exactly
// there, else the place description.
void reference_name(const int32_t* at, char16_t* out, int32_t units) {
  int32_t p[2] = {};
  char16_t name[kSearchNameUnits + 1] = {};
  if (Ask(svc().pagePoint, 0, NameBelowTop(), static_cast<int32_t*>(p), static_cast<char16_t*>(name)) == 1 &&
      p[0] == at[0] && p[1] == at[1] && name[0] != 0) {
    Copy(out, units, name);
    return;
  }
  describe(at, out, units);
}

// The right edge counts as part of the text, hence the 1: edges 0 and 47 give 48. A failed
// measurement gives 0.
int32_t text_width(const char16_t* text, int32_t font) {
  TmqRect16 m{0, 0, 0, 0};
  return tmq_ui_MeasureText(text, font, &m) == 0 ? m.right - m.left + 1 : 0;
}

// The site text fitted into the label: "path name" cut to leave room for
// " 附近", or the path alone in the whole width; the fitted part is the
// label's highlight.
void fit_site(TmqUiHandle label, const char16_t* path, const char16_t* name, char16_t* out, int32_t units) {
  constexpr int32_t kDefaultFont = 24;
  constexpr uint32_t kHighlightRow = 6;
  uint8_t style[4] = {};
  TmqUiRect b{};
  if (label != nullptr && tmq_ui_IsTextElement(label)) {
    reinterpret_cast<TmqTextElementOps*>(label)->GetTextStyle(label, style);
    label->GetBounds(label, &b);
  }
  const int32_t font = label != nullptr && style[2] != 0 ? style[2] : kDefaultFont;
  // A name that is missing, empty or starts with a full stop counts as none; the path then stands
  // without the suffix and gets the whole width.
  const bool named = name != nullptr && name[0] != 0 && name[0] != u'.';
  char16_t full[kSiteUnits + 1] = {};
  Copy(full, kSiteUnits + 1, path);
  if (named) {
    Append(full, kSiteUnits + 1, u" ");
    Append(full, kSiteUnits + 1, name);
  }
  char16_t fitted[kSiteUnits + 1] = {};
  // The suffix is measured before the cut, so the fitting shortens the path and name instead of
  // it. A label 300 wide with a suffix of 72 leaves 228, and the area's right edge becomes 227.
  const int32_t room = b.width - (named ? text_width(u" 附近", font) : 0);
  const TmqRect16 area{0, 0, static_cast<int16_t>(room > 1 ? room - 1 : 0), static_cast<int16_t>(font)};
  if (label == nullptr || b.width <= 0 || tmq_ui_FitText(3, full, font, &area, fitted, kSiteUnits + 1) == nullptr)
    Copy(fitted, kSiteUnits + 1, full);
  Copy(out, units, fitted);
  if (named) Append(out, units, u" 附近");
  if (label != nullptr && tmq_ui_TypeOf(label) == TMQ_CTL_LABEL)
    reinterpret_cast<TmqLabelOps*>(label)->SetHighlight(label, fitted, tmq_ui_SavedWidgetColour(kHighlightRow, tmq_ui_GetSavedTextColour(kHighlightRow, 0)));
}

// The site label's text, with the locate label shown when a place text exists.
void show_site(const int32_t* at, const char16_t* name, const char* const* sites, const char* const* locates) {
  char16_t path[kPathUnits + 1] = {};
  const int32_t district = Ask(svc().districtAt, 0, at);
  Call(svc().placePath, district, static_cast<char16_t*>(path), kPathUnits + 1);
  char16_t text[kSiteUnits + 1] = {};
  const bool known = path[0] != 0;
  if (known)
    fit_site(W(sites[0]), path, name, text, kSiteUnits + 1);
  else
    Copy(text, kSiteUnits + 1, u"暂时没有位置详细信息");
  // The text was fitted to the first site label only, so further labels in the list need at least
  // its width and the same font. Both lists must end with a null pointer.
  for (int i = 0; sites[i] != nullptr; ++i) SetText(sites[i], text);
  for (int i = 0; locates[i] != nullptr; ++i) Show(locates[i], known);
}

// Picture and inBook word change together, because OnCommand reads the word, not the picture, to
// choose between adding and removing.
void set_book(const char* button, int32_t word, bool found) {
  shared_ui::SetPicture(W(button), found ? kInBookPicture : kNotInBookPicture);
  ho().inBook[word] = found ? 1 : 0;
}

// The point is zeroed first, so one that is not filled in stays 0, 0, which
// UpdateAddressBookButtons treats as no point.
void centre(int32_t kind, int32_t* point) {
  point[0] = point[1] = 0;
  Ask(svc().centre, -1, kind, point);
}

void refresh_buttons() {
  int32_t v[2], r[2];
  centre(kSearchCentreVehicle, v);
  centre(kSearchCentreByMode, r);
  tmq_hmi_K1_UpdateAddressBookButtons(v, nullptr, r, nullptr);
}

// The line's point from the map: line 1 the map centre, the others the vehicle.
void line_point(int32_t line, int32_t* point) {
  centre(line == kShare1 ? kSearchCentreBrowse : kSearchCentreVehicle, point);
}

int32_t read_line(int32_t line, TmqSearchPlace* out) { return tmq_hmi_K1_ReadLine(line, out); }

void show_tip(int32_t text) {
  Call(svc().showTip, text != 0 ? Ask(svc().loadString, static_cast<const char16_t*>(u""), text) : u"");
}

}  // namespace

const char* tmq_hmi_K1_GetLayoutName() { return "K1.lay"; }
const char* tmq_hmi_K1_GetPageName() { return TopIs("A1") ? "K1_A.lay" : "K1.lay"; }

void tmq_hmi_K1_SiteText(const char16_t* path, const char16_t* name, char16_t* out, int32_t units) {
  Copy(out, units, path);
  if (name != nullptr && name[0] != 0 && name[0] != u'.') {
    Append(out, units, u" ");
    Append(out, units, name);
    Append(out, units, u" 附近");
  }
}

void tmq_hmi_K1_OnInit(TmqUiHandle page) {
  const bool share = ConfigByte(kCfgQuickMark) != 0;
  // The table is built at run time because the share buttons are hidden when the configuration
  // byte is 0; they keep their handler flag either way.
  const BindEntry buttons[] = {
      {kReturn, "btnReturn", kHandler},
      {kExit, "btnExit", kHandler},
      {kZCode, "btnZCode", kHandler},
      {kZCode1, "btnZCode1", kHandler},
      {kAdd1, "btnAddAddrBook", kHandler},
      {kAdd2, "btnAddAddrBook1", kHandler},
      {kAdd3, "btnAddAddrBook2", kHandler},
      {kShare1, "btnQuickMark", static_cast<uint8_t>(share ? kHandler : kHandler | kHidden)},
      {kShare2, "btnQuickMark1", static_cast<uint8_t>(share ? kHandler : kHandler | kHidden)},
      {kShare3, "btnQuickMark2", static_cast<uint8_t>(share ? kHandler : kHandler | kHidden)},
  };
  Bind(page, tmq_hmi_K1_OnCommand, buttons);
  // The layer is chosen here alone; OnActivate refreshes the contents but does not look at the
  // browse mode again.
  const bool browsing = Ask(svc().browseMode, 0) != 0;
  ShowLayer("ZCode", browsing);
  ShowLayer("ZCode1", !browsing);
  tmq_hmi_K1_Refresh();
  Focus(page, "btnReturn");
  Show("lblBGTips", false);
}

void tmq_hmi_K1_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  tmq_hmi_K1_Refresh();
  Show("lblBGTips", false);
}

void tmq_hmi_K1_Refresh() {
  int32_t v[2], r[2];
  centre(kSearchCentreVehicle, v);
  show_code(v, kBoxes[2]);
  show_code(v, kBoxes[1]);
  centre(kSearchCentreByMode, r);
  show_code(r, kBoxes[0]);
  char16_t rName[kDescribeUnits + 1] = {}, vName[kDescribeUnits + 1] = {};
  reference_name(r, rName, kDescribeUnits + 1);
  static const char* const kRefSites[] = {"lblSiteName1", "lblSiteName3", nullptr};
  static const char* const kRefLocates[] = {"lblLocate", nullptr};
  show_site(r, rName, kRefSites, kRefLocates);
  describe(v, vName, kDescribeUnits + 1);
  static const char* const kVehicleSites[] = {"lblSiteName2", nullptr};
  static const char* const kVehicleLocates[] = {"lblLocate1", "lblLocate3", nullptr};
  show_site(v, vName, kVehicleSites, kVehicleLocates);
  const uint32_t fix = Ask(svc().fixValid, 0) != 0 ? kFixPicture : kNoFixPicture;
  shared_ui::SetPicture(W("imgnavigation"), fix);
  shared_ui::SetPicture(W("imgnavigation1"), fix);
  tmq_hmi_K1_UpdateAddressBookButtons(v, nullptr, r, nullptr);
}

// Looks both points up in the book by position and name. A point that is null or has a 0 in either
// coordinate leaves its buttons and inBook words as they were. A null name is replaced by the text
// Refresh would find for that point. Entry index 0 is a hit too, so the test is for 0 or more.
void tmq_hmi_K1_UpdateAddressBookButtons(const int32_t* v, const char16_t* vName, const int32_t* r,
                                         const char16_t* rName) {
  if (v != nullptr && v[0] != 0 && v[1] != 0) {
    char16_t name[kDescribeUnits + 1] = {};
    if (vName != nullptr)
      Copy(name, kDescribeUnits + 1, vName);
    else
      describe(v, name, kDescribeUnits + 1);
    const bool found = Ask(svc().findAddressEntry, -1, v, static_cast<const char16_t*>(name)) >= 0;
    set_book("btnAddAddrBook1", 1, found);
    set_book("btnAddAddrBook2", 2, found);
  }
  if (r != nullptr && r[0] != 0 && r[1] != 0) {
    char16_t name[kDescribeUnits + 1] = {};
    if (rName != nullptr)
      Copy(name, kDescribeUnits + 1, rName);
    else
      reference_name(r, name, kDescribeUnits + 1);
    const bool found = Ask(svc().findAddressEntry, -1, r, static_cast<const char16_t*>(name)) >= 0;
    set_book("btnAddAddrBook", 0, found);
  }
}

// Answers -1 for a line outside kShare1 to kShare3, a missing page or box, or a code that fails
// the checks. The place is written after the last check, so a failed call leaves it as it was.
int32_t tmq_hmi_K1_ReadLine(int32_t line, TmqSearchPlace* out) {
  if (line < kShare1 || line > kShare3 || out == nullptr) return -1;
  TmqUiHandle page = shared_ui::TopPage();
  TmqUiItem* top = page != nullptr ? tmq_ui_Item(page) : nullptr;
  if (top == nullptr) return -1;
  char topName[sizeof top->name + 1] = {};
  std::memcpy(topName, top->name, sizeof top->name);
  // The share dialog reads the line while it is on top of the page.
  if (std::strstr(topName, "K1") == nullptr) page = PageBelowTop();
  if (page == nullptr) return -1;
  char code[kCodeChars + 1] = {};
  int n = 0;
  for (const char* box : kBoxes[line - kShare1]) {
    TmqUiHandle w = tmq_ui_PageOps(page)->FindWidgetByName(page, box);
    if (w == nullptr) return -1;
    char16_t part[16] = {};
    reinterpret_cast<TmqTextElementOps*>(w)->GetText(w, part, sizeof part);
    for (int i = 0; part[i] != 0 && i < 16; ++i) {
      // A tenth character or one outside ASCII rejects the line; a shorter code is left to the
      // decoder to judge.
      if (n >= kCodeChars || part[i] >= 128) return -1;
      code[n++] = static_cast<char>(part[i]);
    }
  }
  code[n] = 0;
  int32_t point[2] = {};
  char again[16] = {};
  if (Ask(svc().decodeZcode, -1, static_cast<const char*>(code), static_cast<int32_t*>(point)) != 0 ||
      Ask(svc().encodeZcode, -1, static_cast<const int32_t*>(point), static_cast<char*>(again)) != 0)
    return -1;
  if (std::strcmp(again, kNoCode) == 0 || (again[0] >= '1' && again[0] <= '4')) return -1;
  // The decoded position served as a check of the code and is overwritten here: the place handed
  // out is the line's current point, not the one the boxes spell.
  line_point(line, point);
  *out = TmqSearchPlace{};
  out->x = point[0];
  out->y = point[1];
  describe(point, out->name, kSearchNameUnits);
  return 0;
}

// A line that cannot be read still goes to the service, with null for point and name. Only an
// answer of 0 lets the entry be added and the buttons be looked up again.
int32_t tmq_hmi_K1_AddToAddressBook(int32_t line) {
  TmqSearchPlace place{};
  int32_t result;
  if (tmq_hmi_K1_ReadLine(line, &place) == 0) {
    const int32_t point[2] = {place.x, place.y};
    result =
        Ask(svc().prepareAddressEntry, 1, static_cast<const int32_t*>(point), static_cast<const char16_t*>(place.name));
  } else {
    result =
        Ask(svc().prepareAddressEntry, 1, static_cast<const int32_t*>(nullptr), static_cast<const char16_t*>(nullptr));
  }
  if (result == 0) {
    Call(svc().addAddressEntry);
    refresh_buttons();
  }
  return result;
}

// Finds the entry by the place read from the line or, when that fails, by the line's point and its
// description in a buffer of 20 units. Returns the index the deleted entry had, which may be 0, so
// callers must test for a negative answer.
int32_t tmq_hmi_K1_RemoveFromAddressBook(int32_t line) {
  TmqSearchPlace place{};
  int32_t point[2];
  char16_t name[kSearchNameUnits + 1] = {};
  if (tmq_hmi_K1_ReadLine(line, &place) == 0) {
    point[0] = place.x, point[1] = place.y;
    Copy(name, kSearchNameUnits + 1, place.name);
  } else {
    line_point(line, point);
    describe(point, name, kEntryNameUnits + 1);
  }
  const int32_t index =
      Ask(svc().findAddressEntry, -1, static_cast<const int32_t*>(point), static_cast<const char16_t*>(name));
  if (index < 0) return -1;
  Call(svc().deleteAddressEntry, index);
  refresh_buttons();
  return index;
}

int32_t tmq_hmi_K1_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, kTransMapBack)) return 0;
  switch (id) {
    case kZCode:
    case kZCode1:
      Open("K2");
      break;
    case kAdd1:
    case kAdd2:
    case kAdd3: {
      // For kAdd2, id 6, word is 1 and line is 9, which is kShare2, so inBook[1] and the second
      // row of boxes are used. Reordering either group of ids would break this.
      const int32_t word = id - kAdd1;
      const int32_t line = kShare1 + word;
      const bool wasIn = ho().inBook[word] == 1;
      ho().inBook[word] = wasIn ? 0 : 1;
      if (wasIn) {
        if (tmq_hmi_K1_RemoveFromAddressBook(line) < 0) {
          show_tip(0);
        } else {
          Call(svc().eventHook, kEventBook, 1);
          show_tip(kTextRemoved);
        }
      } else if (tmq_hmi_K1_AddToAddressBook(line) == 0) {
        Call(svc().eventHook, kEventBook, 0);
        show_tip(kTextAdded);
      } else {
        show_tip(kTextNotAdded);
      }
      break;
    }
    case kShare1:
    case kShare2:
    case kShare3:
      // The service gets the reader function and the line id, not a finished place, and must have
      // them before D01 opens. ReadLine copes with the dialog on top by taking the page below it.
      Call(svc().setCodeSource, read_line, id);
      Open("D01");
      break;
    default:
      break;
  }
  return 0;
}
