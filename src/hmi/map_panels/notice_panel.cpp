// The road notice panel: the layer of a camera, a road sign or a section
// speed check, its icon by type, kind and limit, its progress bar and the
// unit of the distance readout.
#include "hmi/map_panels/panel_access.h"
#include "ui/controls.h"

using namespace map_panels;

namespace {

constexpr int32_t kSectionCheck = 4;
constexpr uint32_t kMetreUnit = 73580, kKilometreUnit = 73570;

struct SignIcon {
  int32_t kind;
  uint32_t icon;
};
// Searched for an exact kind; a kind not listed, such as 1007, ends with no icon.
constexpr SignIcon kSignIcons[] = {
    {1001, 7930}, {1002, 7930}, {1003, 7900}, {1004, 7910}, {1005, 7790}, {1006, 7970}, {1008, 7950},
    {1009, 7860}, {1010, 7960}, {1011, 7800}, {1012, 7840}, {1013, 7810}, {1014, 7820}, {1015, 7830},
    {1016, 7940}, {1017, 7870}, {1018, 7850}, {1019, 7880}, {1020, 8000},
};

// Kinds 1 to 4 and 14 add the limit's tens to a base, the other listed kinds have one fixed icon,
// and 0 means none.
uint32_t camera_icon(int32_t kind, int32_t limit) {
  // Kinds whose icon shows the limit in steps of ten (limits 0..169).
  uint32_t base = 0;
  switch (kind) {
    case 1:
      base = 7230;
      break;
    case 2:
      base = 7060;
      break;
    case 3:
      base = 7400;
      break;
    case 4:
    case 14:
      base = 7570;
      break;
    default:
      break;
  }
  if (base != 0) {
    if (limit < 0 || limit > 169) return 0;
    // The division drops the units: kind 1 with limit 60 or 65 gives 7230 + 60 = 7290.
    return base + 10 * static_cast<uint32_t>(limit / 10);
  }
  switch (kind) {
    case 5:
      return 7060;
    case 6:
      return 7760;
    case 7:
      return 7750;
    case 8:
      return 7770;
    case 9:
      return 7940;
    case 10:
      return 7740;
    case 11:
      return 7950;
    case 12:
      return 7960;
    case 13:
      return 7970;
    default:
      return 0;
  }
}

void set_progress(const char* name, const TmqGuideState& g) {
  // The bar grows as the distance shrinks: an approach of 500 with 200 left shows 300 of 500.
  SetBar(Named(name), NoticeApproach(g), NoticeApproach(g) - NoticeDistance(g));
}

// Without an icon, or with the popup up, the layer is actively hidden rather than left as it was.
// btnAddRoadCamera is only switched off here, not back on.
void show_notice_layer(uint32_t layer, uint32_t icon) {
  const bool shown = icon != 0 && Ask0(S().popupShown) == 0;
  ShowLayer(layer, shown);
  if (shown) shared_ui::ShowNamed("btnAddRoadCamera", false);
}

}  // namespace

uint32_t tmq_hmi_NoticeIcon(uint32_t flags, int32_t kind, int32_t limitAndSpeed) {
  const uint32_t type = flags & kNoticeSourceMask;
  // A speed value beside the limit puts the word out of the limits' range.
  if (type == kNoticeCamera || type == kNoticeUserCamera) return camera_icon(kind, limitAndSpeed);
  if (type == kNoticeObject)
    for (const SignIcon& s : kSignIcons)
      if (s.kind == kind) return s.icon;
  return 0;
}

// Returns the layer's id without showing it; show_notice_layer does that once the icon is known.
// The caller must follow up, since the default case hides the very layer it returns.
uint32_t tmq_hmi_SelectNoticeLayer(int32_t kind, int32_t subKind) {
  if (kind != kSectionCheck) {
    ShowLayer(TMQ_LAYER_SECTION, false);
    ShowLayer(TMQ_LAYER_SECTION2, false);
    return TMQ_LAYER_NOTICE;
  }
  switch (subKind) {
    case 1:
      ShowLayer(TMQ_LAYER_NOTICE, false);
      ShowLayer(TMQ_LAYER_SECTION2, false);
      return TMQ_LAYER_SECTION;
    case 2:
      ShowLayer(TMQ_LAYER_NOTICE, false);
      ShowLayer(TMQ_LAYER_SECTION, false);
      return TMQ_LAYER_SECTION2;
    case 3:
      ShowLayer(TMQ_LAYER_SECTION, false);
      return TMQ_LAYER_SECTION2;
    default:
      ShowLayer(TMQ_LAYER_NOTICE, false);
      return TMQ_LAYER_NOTICE;
  }
}

// Answers 1 only when the whole notice value gave an icon; the fallback at the end can show a
// layer and still answer 0.
int32_t tmq_hmi_UpdateNoticePanel(TmqUiHandle) {
  TmqGuideState* g = S().guide;
  if (g == nullptr) return 0;
  // The units digit alone counts, so 21 sends and 20 does not. This stands before the checks
  // below, so the notice goes out even when the layers are hidden.
  if (Cfg(panel_cfg::kStatusExport) % 10 != 0 && S().sendNotice != nullptr) S().sendNotice(g);
  const bool fullView = ViewKind(*g) == 3 && Ask0(S().routeViewFlag) == 1;
  if (fullView || NoticeType(*g) == kNoticeNone) {
    for (uint32_t id : {TMQ_LAYER_NOTICE, TMQ_LAYER_SECTION, TMQ_LAYER_SECTION2}) ShowLayer(id, false);
    return 0;
  }
  const int32_t kind = g->noticeKind, sub = NoticeSubKind(*g);
  const uint32_t layer = tmq_hmi_SelectNoticeLayer(kind, sub);
  if (Layer(layer) == nullptr) return 0;
  const uint32_t icon = tmq_hmi_NoticeIcon(g->noticeWord, kind, g->noticeValue);
  show_notice_layer(layer, icon);
  if (TmqUiHandle unit = Named("imgdistanceunit"))
    shared_ui::SetPicture(unit, NoticeDistance(*g) < 1000 ? kMetreUnit : kKilometreUnit);
  if (icon != 0) {
    if (kind == kSectionCheck) {
      shared_ui::ShowNamed("btnZCode", false);
      if (sub == 1) {
        shared_ui::SetPicture(Named("imgElectronicEye1"), icon);
        set_progress("pgbstartingpoint", *g);
      } else if (sub == 2) {
        shared_ui::SetPicture(Named("imgElectronicEye2"), icon);
      }
    } else {
      shared_ui::SetPicture(Named("imgElectronicEye"), icon);
      set_progress("pgbCamera", *g);
    }
    return 1;
  }
  // With limit 80 and speed 60 the whole value is 60 * 65536 + 80 = 3932240, past 169, so the
  // first lookup gave no icon and the layer was hidden. NoticeLimit keeps the low 16 bits, 80,
  // which gives 7570 + 80 = 7650 and shows the layer again unless the popup is up.
  if (kind == kSectionCheck && sub == 2) {
    // The limit alone picks the icon of a check whose speed is shown beside it.
    const uint32_t limitIcon = tmq_hmi_NoticeIcon(g->noticeWord, kind, NoticeLimit(*g));
    show_notice_layer(layer, limitIcon);
    if (limitIcon != 0 && Ask0(S().popupShown) == 0) shared_ui::ShowNamed("btnZCode", false);
    shared_ui::SetPicture(Named("imgElectronicEye2"), limitIcon);
  }
  return 0;
}
