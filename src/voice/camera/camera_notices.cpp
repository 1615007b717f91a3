/*
 * Detects the form of CAMERA.QVD, opens it as a zone or grid table, and sends updates, drawing and
 * version queries to the camera source that applies. One global source set holds the tables, the
 * route camera list, the options and the text buffer; initialisation fills it and shutdown frees
 * it. An update takes a position fix and a set of host hooks, and hands back phrases through the
 * caller's array. Kind filtering, ranking by priority and the wording of notices and numbers are
 * here as well.
 */
#include "voice/camera/camera_notices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "dal/base.h"
#include "util/byte_io.h"
#include "voice/camera/camera_format.h"
#include "voice/camera/camera_table.h"
#include "voice/camera/notice_text.h"
#include "voice/camera/route_cameras.h"
#include "voice/camera/zone_cells.h"
#include "voice/camera/zone_notices.h"

namespace cf = camera_file;

namespace {

// The table, zone and route states point back to this object, and phrase texts point into its
// noticeText buffer.
TmqNoticeSources g_sources;

// Lower number = more important; kinds 1..14.
constexpr int32_t kBuiltInPriority[kCameraKindCount] = {4, 1, 1, 1, 2, 3, 3, 3, 3, 3, 255, 255, 255, 1};

// This kind has a fixed sentence in text mode; the other kinds get their text from the host's
// phraseText hook.
constexpr int32_t kGreenLightKind = 11;
constexpr const char16_t* kGreenLightText = u"前方路口有冲绿灯电子警察[W]请小心驾驶";
constexpr const char16_t* kPause = u"[W]";
constexpr const char16_t* kTruckWord = u"货车";
constexpr const char16_t* kCurrentSpeed = u"当前车速";
constexpr const char16_t* kOverSpeed = u"您已超速";

// A host without the hook counts as not being in text mode.
bool text_mode(const TmqCameraServices& svc) { return svc.isTextMode != nullptr && svc.isTextMode(svc.context) == 1; }

// The text of a phrase into `out` (empty when it has none).
void phrase_text(const TmqCameraServices& svc, int32_t id, char16_t* out, int32_t capacity) {
  // The buffer is terminated before and after the hook runs: a missing or failing hook leaves an
  // empty text, and one that fills the whole buffer still ends in a zero.
  out[0] = 0;
  if (svc.phraseText == nullptr || svc.phraseText(svc.context, id, out, capacity) < 0) out[0] = 0;
  out[capacity - 1] = 0;
}

bool kind_in(int32_t kind, std::initializer_list<int32_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The kind must already be checked against 1..kCameraKindCount, since kind - 1 indexes the table
// directly. A null table selects the built-in one, where kind 2 has priority 1 and kind 11 has
// 255.
int32_t priority_of(const int32_t* table, int32_t kind) {
  return (table != nullptr ? table : kBuiltInPriority)[kind - 1];
}

void rewrite_back_pointers(TmqNoticeSources* s) {
  if (s->cameraTable != nullptr) s->cameraTable->sources = s;
  if (s->zoneSource != nullptr) s->zoneSource->sources = s;
  if (s->routeCameras != nullptr) s->routeCameras->sources = s;
}

}  // namespace

// The size check comes first because both tests read at fixed offsets within the header. A zone
// tag with a form version other than 201407 is not taken as a zone table and falls through to the
// grid name test.
TmqCameraForm tmq_voice_CameraFormOf(const uint8_t* header, std::size_t size) {
  if (header == nullptr || size < cf::kHeaderSize) return TmqCameraForm::kNone;
  const ByteSpan h(header, size);
  if (std::memcmp(header, cf::kZoneTag, cf::kZoneTagLength) == 0 &&
      h.i32(cf::zone_header::kFormVersion) == cf::kZoneFormVersion)
    return TmqCameraForm::kZone;
  if (std::memcmp(header + cf::grid_header::kName, cf::kFileName, cf::grid_header::kNameLength) == 0)
    return TmqCameraForm::kGrid;
  return TmqCameraForm::kNone;
}

TmqNoticeSources* tmq_voice_GetNoticeSources() { return &g_sources; }

// The data root and the allocator pair are stored before the file is tried, so shutdown can fall
// back on the stored free even when no table was opened. Once the form is known, the open file is
// handed on to the zone or grid code.
void tmq_voice_OpenCameraTable(const char* dataRoot, void* (*alloc)(std::size_t), void (*free)(void*)) {
  TmqNoticeSources* s = &g_sources;
  if (dataRoot == nullptr || alloc == nullptr || free == nullptr) return;
  std::snprintf(s->dataRoot, sizeof s->dataRoot, "%s", dataRoot);
  s->alloc = alloc, s->free = free;
  const std::string path = std::string(s->dataRoot) + "\\" + cf::kFileName;
  TmqFile* f = tmq_file_open(path.c_str(), "rb");
  if (f == nullptr) return;
  uint8_t header[cf::kHeaderSize];
  if (tmq_file_read_at(f, 0, header, sizeof header) != static_cast<int64_t>(sizeof header)) {
    tmq_file_close(f);
    return;
  }
  switch (tmq_voice_CameraFormOf(header, sizeof header)) {
    case TmqCameraForm::kZone:
      if (tmq_voice_OpenZoneSource(s, f, header, alloc) != 0) tmq_voice_FreeZoneSource(s, free);
      return;
    case TmqCameraForm::kGrid: {
      void* block = alloc(sizeof(TmqCameraTableState));
      if (block == nullptr) {
        tmq_file_close(f);
        return;
      }
      // Built in place in host memory, so shutdown has to run the destructor itself before it
      // frees the block.
      auto* t = new (block) TmqCameraTableState{};
      std::memcpy(t->dataRoot, s->dataRoot, sizeof t->dataRoot);
      // The state is attached before the init runs and stays attached whatever that returns, which
      // lets tmq_voice_ReopenCameraTable init it again.
      s->cameraTable = t;
      tmq_voice_InitCameraTable(t, s, f, header);
      tmq_voice_ResetCameraTable(t);
      return;
    }
    case TmqCameraForm::kNone:
      tmq_file_close(f);
      return;
  }
}

// The route camera list does not depend on the table file: with its creation flag set it is made
// even if CAMERA.QVD could not be opened.
void tmq_voice_InitCameraNotices(const char* dataRoot, void* (*alloc)(std::size_t), void (*free)(void*),
                                 uint32_t creationFlags) {
  tmq_voice_OpenCameraTable(dataRoot, alloc, free);
  if ((creationFlags & kCreateRouteCameraList) == 0 || alloc == nullptr) return;
  if (void* block = alloc(sizeof(TmqRouteCameraState))) {
    g_sources.routeCameras = new (block) TmqRouteCameraState{};
    g_sources.routeCameras->sources = &g_sources;
  }
}

// A null free falls back on the one stored at opening. The source set is reset only when all three
// source pointers are null, so a pointer to a block that was not freed is kept.
void tmq_voice_ShutdownCameraNotices(void (*free)(void*)) {
  TmqNoticeSources* s = &g_sources;
  if (free == nullptr) free = s->free;
  if (free != nullptr) {
    tmq_voice_FreeZoneSource(s, free);
    if (s->routeCameras != nullptr) {
      s->routeCameras->~TmqRouteCameraState();
      free(s->routeCameras);
      s->routeCameras = nullptr;
    }
    if (s->cameraTable != nullptr) {
      // The file is closed first because its handle is part of the state destroyed next.
      tmq_voice_CloseCameraFile(s->cameraTable);
      s->cameraTable->~TmqCameraTableState();
      free(s->cameraTable);
      s->cameraTable = nullptr;
    }
  }
  // Options, texts and paths start over with the next engine.
  if (s->cameraTable == nullptr && s->zoneSource == nullptr && s->routeCameras == nullptr) *s = TmqNoticeSources{};
}

void tmq_voice_ResetCameraSources() {
  tmq_voice_ResetCameraTable(g_sources.cameraTable);
  tmq_voice_ResetRouteAnnouncement(g_sources.routeCameras);
}

// Null options return 22 and leave the earlier ones in force.
int tmq_voice_SetCameraOptions(const void* /*core*/, const TmqCameraOptions* options) {
  if (options == nullptr) return 22;
  g_sources.kindPriority = options->kindPriority;
  g_sources.optionWord = options->optionWord;
  rewrite_back_pointers(&g_sources);
  return 0;
}

// Negative means kind A is more important: with the built-in table kinds 2 and 5 give 1 - 2 = -1.
// A result of 0 is either a tie or a kind out of range.
int32_t tmq_voice_CompareCameraKinds(const int32_t* table, int32_t kindA, int32_t kindB) {
  if (kindA < 1 || kindA > kCameraKindCount || kindB < 1 || kindB > kCameraKindCount) return 0;
  return priority_of(table, kindA) - priority_of(table, kindB);
}

// Returns 1 to keep the notice, 0 to drop it, and -1 for the kinds that are held back while
// allKinds is 0.
int tmq_voice_FilterCameraKind(const TmqCameraNotice* notice, const TmqCameraFix& fix, const TmqCameraServices& svc,
                               int32_t* classCache, int32_t* attrCache, int16_t allKinds) {
  if (notice == nullptr) return 0;
  const int32_t kind = notice->kind, limit = notice->limit;
  if (allKinds == 0 && kind_in(kind, {1, 8, 9, 11, 12, 13})) return -1;
  if (kind < 1 || kind > kCameraKindCount) return 0;
  int32_t roadClass = -1, attribute = -1;
  // The cache counts only when both values are known. A failed lookup stores -1 in it, so the next
  // call asks the host again.
  if (classCache != nullptr && attrCache != nullptr && *classCache != -1 && *attrCache != -1) {
    roadClass = *classCache, attribute = *attrCache;
  } else {
    if (fix.auxFlag) return 0;
    if (svc.linkClass == nullptr || svc.linkClass(svc.context, fix.linkIndex, fix.cellId, &roadClass, &attribute) != 0)
      roadClass = attribute = -1;
    if (classCache != nullptr) *classCache = roadClass;
    if (attrCache != nullptr) *attrCache = attribute;
  }
  // With a match class, low limits are dropped by road: a kind 2 notice with limit 50 is dropped
  // on road class 0 but kept on class 1, while limit 30 is dropped on both. After a failed lookup
  // the class is -1, so the road class tests do not apply.
  if (fix.matchClass != 0) {
    if ((roadClass == 0 || attribute == 3) && kind_in(kind, {1, 9, 10, 13})) return 0;
    if (roadClass == 0 && limit >= 1 && limit <= 50) return 0;
    if (limit >= 1 && limit <= 30) return 0;
    if (kind == 1 && limit > 90) return 0;
  }
  // Applies with or without a match class. Limits 30 to 169 pass for these kinds, and so does a
  // limit of 0 or less.
  if (kind_in(kind, {2, 3, 4}) && ((limit >= 1 && limit <= 29) || limit > 169)) return 0;
  return 1;
}

// Limits are rounded down to tens, and the phrase ids do not run on from one range to the next: 60
// and 65 give 210, 90 gives 286, 120 gives 215. Below 10 or above 169 there is no phrase and the
// result is -1.
int32_t tmq_voice_LimitPhrase(int32_t limit) {
  if (limit >= 10 && limit <= 39) return 270 + (limit - 10) / 10;
  if (limit >= 40 && limit <= 89) return 208 + (limit - 40) / 10;
  if (limit >= 90 && limit <= 99) return 286;
  if (limit >= 100 && limit <= 129) return 213 + (limit - 100) / 10;
  if (limit >= 130 && limit <= 139) return 287;
  if (limit >= 140 && limit <= 169) return 216 + (limit - 140) / 10;
  return -1;
}

// Returns the number of entries to use: normally a kind phrase and a limit phrase, in text mode
// one entry with the joined text. That text is in the shared noticeText buffer, so the next build
// overwrites it.
int32_t tmq_voice_BuildCameraNotice(const TmqCameraNotice* notice, TmqCameraPhrase* phrases, int32_t capacity,
                                    int32_t /*distance*/, int32_t speed, int truck, const TmqCameraServices& svc) {
  TmqNoticeText text(g_sources.noticeText, kNoticeTextLength);
  if (notice == nullptr || phrases == nullptr || capacity <= 0 || svc.routeFlags == nullptr) return 0;
  const bool tm = text_mode(svc);
  const uint16_t mode = tm ? 1 : 0;
  const auto entry = [&](int32_t id) {
    TmqCameraPhrase p;
    p.mode = mode;
    p.itemKind = mode;
    p.id = id;
    return p;
  };
  phrases[0] = entry(notice->kind + kCameraKindPhraseBase);
  if (tm) {
    if (notice->kind == kGreenLightKind) {
      text << kGreenLightText;
    } else {
      char16_t t[kNoticeTextLength];
      phrase_text(svc, notice->kind + kCameraKindPhraseBase, t, kNoticeTextLength);
      text << t;
    }
  }
  if (capacity == 1) return 1;
  const int32_t L = notice->limit;
  const int32_t limitPhrase = tmq_voice_LimitPhrase(L);
  // A limit without a phrase leaves the kind to be announced alone.
  if (limitPhrase < 0) {
    if (!text.empty()) phrases[0].text = g_sources.noticeText;
    return 1;
  }
  phrases[1] = entry(limitPhrase);
  // The text is empty outside text mode, and also when the host has no text for the kind; both
  // phrase ids are then returned.
  if (text.empty()) return 2;
  text << kPause;
  if (truck != 0) text << kTruckWord;
  char16_t t[kNoticeTextLength];
  phrase_text(svc, limitPhrase, t, kNoticeTextLength);
  text << t;
  // Speed is in thousandths of the limit's unit. With limit 60 the current speed is added from
  // 55000 on, and the over-speed words above 60000 if the route flags ask for them.
  if (speed > 0 && L > 0 && int64_t{speed} >= int64_t{L - 5} * 1000) {
    char16_t words[64];
    tmq_voice_NumberToWords(speed, words, 64, 1);
    char16_t part[kNoticeTextLength];
    TmqNoticeText p(part, kNoticeTextLength);
    p << kCurrentSpeed;
    p << words;
    if (svc.routeFlags != nullptr && (svc.routeFlags(svc.context) & kRouteFlagOverSpeedWords) != 0 && int64_t{speed} > int64_t{L} * 1000) {
      p << kPause;
      p << kOverSpeed;
    }
    text << kPause;
    text << part;
  }
  // The joined text already contains the limit, so only the first entry counts although the second
  // was filled.
  phrases[0].text = g_sources.noticeText;
  return 1;
}

// Lends the notice its truck limit, and kind 4 in place of 14, for the length of the build, then
// restores both. The notice is therefore written to during the call.
int32_t tmq_voice_BuildTruckCameraNotice(TmqCameraNotice* notice, TmqCameraPhrase* phrases, int32_t capacity,
                                         int32_t distance, int32_t speed, const TmqCameraServices& svc) {
  if (notice == nullptr) return 0;
  const int32_t limit = notice->limit, kind = notice->kind;
  notice->limit = notice->truckLimit;
  if (notice->kind == 14) notice->kind = 4;
  const int32_t n = tmq_voice_BuildCameraNotice(notice, phrases, capacity, distance, speed, 1, svc);
  notice->limit = limit, notice->kind = kind;
  return n;
}

// Returns -1 when there is nothing to announce. The phrase count is cleared before any early
// return, so the caller never sees an old one.
int tmq_voice_UpdateCameraNotices(const TmqCameraFix& fix, const TmqCameraServices& svc, TmqCameraNotice* noticeOut,
                                  const uint32_t* options, TmqCameraPhrase* phrases, int32_t capacity,
                                  int32_t* phraseCount) {
  if (phraseCount != nullptr) *phraseCount = 0;
  if (options == nullptr || (options[0] & kOptionCameraNotices) == 0) return -1;
  if (fix.runMode == 2 && fix.matchedSpeed <= 0) return -1;
  const bool catalogue = svc.catalogMode != nullptr && svc.catalogMode(svc.context) == 1;
  // In catalogue mode with a route the tables are passed over in favour of the route's own list.
  // That list is also tried when no table is open, but in both cases only with match class 1.
  if (!(catalogue && fix.routePresent)) {
    if (g_sources.zoneSource != nullptr)
      return tmq_voice_UpdateZoneNotices(g_sources.zoneSource, fix, svc, noticeOut, options, phrases, capacity,
                                         phraseCount) == kZoneNoticeChosen
                 ? 0
                 : -1;
    if (g_sources.cameraTable != nullptr)
      return tmq_voice_UpdateTableCameras(g_sources.cameraTable, fix, svc, noticeOut, options, phrases, capacity,
                                          phraseCount);
  }
  if (fix.matchClass == 1 && g_sources.routeCameras != nullptr)
    return tmq_voice_UpdateRouteCameras(g_sources.routeCameras, fix, svc, noticeOut, options, phrases, capacity,
                                        phraseCount);
  return -1;
}

// Catalogue mode alone selects the route cameras here; unlike an update, drawing does not ask
// whether a route is present.
void tmq_voice_DrawCameras(const TmqCameraServices& svc, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                           const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy, int32_t margin,
                           void* tag) {
  if (svc.catalogMode != nullptr && svc.catalogMode(svc.context) == 1) {
    tmq_voice_DrawRouteCameras(g_sources.routeCameras, draw, project, mapRect, clipRect, dx, dy, margin, tag);
    return;
  }
  if (g_sources.zoneSource != nullptr) {
    tmq_voice_DrawZoneNotices(g_sources.zoneSource, draw, project, mapRect, clipRect, dx, dy, margin, tag);
    return;
  }
  tmq_voice_DrawTableCameras(g_sources.cameraTable, draw, project, mapRect, clipRect, dx, dy, margin, tag);
}

// Returns 22 for a null out and 1 when no table is open, in which case out is left untouched.
int tmq_voice_GetCameraDataVersion(uint32_t* out) {
  if (out == nullptr) return 22;
  if (g_sources.zoneSource != nullptr) {
    *out = g_sources.zoneSource->dataVersion;
    return 0;
  }
  if (g_sources.cameraTable != nullptr) {
    *out = ByteSpan(g_sources.cameraTable->header, cf::kHeaderSize).u32(cf::grid_header::kDataVersion);
    return 0;
  }
  return 1;
}

// Concerns the grid table only. Its state object stays allocated, so the table can be reopened
// later.
int tmq_voice_CloseCameraTable() {
  tmq_voice_CloseCameraFile(g_sources.cameraTable);
  return kCameraNoState;
}

int tmq_voice_ReopenCameraTable() {
  TmqCameraTableState* t = g_sources.cameraTable;
  if (t == nullptr) return kCameraNoState;
  std::memcpy(t->dataRoot, g_sources.dataRoot, sizeof t->dataRoot);
  // Without a file and header to take over, the init has only the data root copied above to go by.
  const int rc = tmq_voice_InitCameraTable(t, &g_sources, nullptr, nullptr);
  tmq_voice_ResetCameraTable(t);
  return rc;
}

// Mode 1 adds 米 or 公里, and mode 2 switches off the 两 forms below. Zero gets 米 in every mode but 0,
// and negative values are treated as zero.
int32_t tmq_voice_NumberToWords(int32_t v, char16_t* out, int32_t capacity, int unitMode) {
  if (out == nullptr || capacity <= 0) return 0;
  static const char16_t* const kDigit[] = {u"零", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
  TmqNoticeText t(out, capacity);
  if (v < 0) v = 0;
  const auto unit = [&](bool km) {
    if (unitMode == 1) t << (km ? u"公里" : u"米");
  };
  if (v == 0) {
    t << u"零";
    if (unitMode != 0) t << u"米";
    return t.size();
  }
  if (unitMode != 2 && v == 2) {
    t << u"两";
    unit(false);
    return t.size();
  }
  // Covers values whose tenth would be 0: 2050 gives 两公里, while 2100 goes on to the general case
  // and gives 二点一公里.
  if (unitMode != 2 && v >= 2000 && v <= 2099) {
    t << u"两";
    unit(true);
    return t.size();
  }
  // Below 10000 one decimal is kept and the rest cut off, so 3480 gives 三点四公里; from 10000 on only
  // whole kilometres are said.
  if (v >= 1000) {
    const int32_t k = v / 1000;
    if (k < 10) {
      t << kDigit[k];
      const int32_t tenth = (v % 1000) / 100;
      if (tenth != 0) {
        t << u"点";
        t << kDigit[tenth];
      }
    } else {
      // The cap at 9 keeps the index inside kDigit from 1000000 up. For 105000, k is 105 and the
      // empty tens place is read as 零: 一百零五公里. A leading 一 is left out only without hundreds, so
      // 15000 gives 十五公里.
      const int32_t h = std::min(k / 100, 9), tens = (k / 10) % 10, u = k % 10;
      if (h > 0) {
        t << kDigit[h];
        t << u"百";
      }
      if (tens == 1 && h == 0) {
        t << u"十";
      } else if (tens != 0) {
        t << kDigit[tens];
        t << u"十";
      } else if (u != 0 && h > 0) {
        t << u"零";
      }
      if (u != 0) t << kDigit[u];
    }
    unit(true);
    return t.size();
  }
  // From 100 up the last digit is dropped, so 355 gives 三百五十米; below 100 it is kept, and 15 gives
  // 十五米.
  const int32_t h = v / 100, tens = (v / 10) % 10, u = v % 10;
  if (h > 0) {
    t << kDigit[h];
    t << u"百";
    if (tens != 0) {
      t << kDigit[tens];
      t << u"十";
    }
  } else if (tens == 0) {
    t << kDigit[u];
  } else {
    if (tens != 1) t << kDigit[tens];
    t << u"十";
    if (u != 0) t << kDigit[u];
  }
  unit(false);
  return t.size();
}
