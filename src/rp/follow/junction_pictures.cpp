// Junction pictures: ids, layers and the composed bitmap.
#include "rp/follow/junction_pictures.h"

#include "core/context.h"
#include "core/core_block.h"
#include "core/port_api.h"
#include "core/routes.h"
#include "dal/aux_db.h"
#include "dal/data_path.h"
#include "dal/road_events.h"
#include "rp/follow/follow_state.h"

namespace {

// Finds the picture and arrow layers of the current junction view and either delivers one layer as
// stored or composes both into one bitmap. The source depends on the follow state: built-in
// pictures, or any picture while the catalog mode is nonzero, are read by id, the rest through the
// shared junction view. Each source has a preferred and a second kind, and the caller's fallback
// flag chooses where to start and reports a switch. Composing calls the single-layer read twice
// with one work buffer, under the core's draw lock.
constexpr int32_t kBadArgument = 22;
constexpr int32_t kNoMemory = 3;
constexpr int32_t kFirstPictureView = 3;
constexpr int32_t kBuiltInSource = 2;
// Storage kinds of a delivered picture: zlib-packed pixels arrive unpacked
// as RGB565; kinds 2 and 3 are an image file and a compressed image.
constexpr int16_t kStoredPixels = 0;
constexpr int16_t kStoredImageFile = 2;
constexpr int16_t kStoredCompressed = 3;
// Picture kinds of the sources: the preferred one is tried first.
constexpr int kPreferredKind = 0;
constexpr int kSecondKind = 1;
constexpr int32_t kOnlineParts = 4;

// Shared view record: handed out as a writable pointer and read here for the map data's layers, so
// it must be filled before a picture is read.
TmqJunctionView g_view{};
// Null until set; without it the composed bitmap cannot take image files and ends with the
// other-format code.
TmqImageToBitmapFn g_decoder = nullptr;

TmqHcFollowState* follow() { return tmq_hc_rp_GetRouteState(); }

bool picture_view(const TmqHcFollowState* s) {
  // View modes 0 to 2 have no picture; a missing state counts the same.
  return s != nullptr && tmq_hc_rp_ViewMode(s->guide) >= kFirstPictureView;
}

void reset_info(TmqPictureInfo* info, uint8_t* buffer, int32_t capacity) {
  tmq_dal_clear_picture_info(info);
  // Set after the clearing, so that it cannot undo them. Capacity goes in as the buffer's room and
  // is read afterwards as the delivered byte count.
  info->buffer = buffer;
  info->capacity = capacity;
}

// A picture by id: from the picture file, else from the data set's pictures
// of the area.
int read_by_id(int32_t picture, int32_t variant, bool preferred, int32_t area, uint8_t* buffer, int32_t capacity,
               TmqPictureInfo* info) {
  const int kind = preferred ? kPreferredKind : kSecondKind;
  reset_info(info, buffer, capacity);
  int rc = tmq_dal_load_picture(picture, kind, variant, info);
  if (rc == 0) return 0;
  // The failed attempt may have changed the info, so it is prepared again before the second
  // source.
  reset_info(info, buffer, capacity);
  return tmq_dal_get_picture(area, picture, variant, kind, info);
}

// A layer of the map data's junction view: the view's first kind is the
// preferred source, its other kinds the second.
int read_view(const TmqJunctionView& view, int type, bool preferred, uint8_t* buffer, int32_t capacity,
              TmqPictureInfo* info) {
  if (view.kind_count <= 0) return kTmqDalNoData;
  if (preferred) {
    reset_info(info, buffer, capacity);
    return tmq_dal_get_view_picture(&view, view.kind_ids[0], type, info);
  }
  int rc = kTmqDalNoData;
  // Tries kinds 1 onward until one succeeds, bounded by both the view's count and the array size.
  // A view with a single kind has no second source and yields no data; otherwise the last error is
  // returned.
  for (int k = 1; k < view.kind_count && k < kTmqJunctionViewKinds && rc != 0; ++k) {
    reset_info(info, buffer, capacity);
    rc = tmq_dal_get_view_picture(&view, view.kind_ids[k], type, info);
  }
  return rc;
}

TmqCore* core() { return tmq_hc_GetCore(); }

// Does nothing when the core, the lock or the function is missing. Leaving makes the matching
// tests, so the two calls stay paired.
void enter_draw_lock(TmqCore* c) {
  if (c != nullptr && c->drawLock != nullptr && c->portApi.enterLock != nullptr) c->portApi.enterLock(c->drawLock);
}
void leave_draw_lock(TmqCore* c) {
  if (c != nullptr && c->drawLock != nullptr && c->portApi.leaveLock != nullptr) c->portApi.leaveLock(c->drawLock);
}

}  // namespace

TmqJunctionView* tmq_hc_rp_GetJunctionView() { return &g_view; }
void tmq_hc_rp_SetImageDecoder(TmqImageToBitmapFn decoder) { g_decoder = decoder; }

int32_t tmq_hc_rp_GetPictureIds(int32_t* picture, int32_t* arrow, int32_t* area) {
  const TmqHcFollowState* s = follow();
  if (!picture_view(s)) return kPictureNoView;
  // Only a map data view outside the catalog mode takes its arrow from the junction view;
  // otherwise the follow state's variant holds. The reading function splits its sources by the
  // same condition.
  const bool mapView = s->picture.viewSource != kBuiltInSource && tmq_hc_GetCatalogMode() == 0;
  if (picture != nullptr) *picture = s->picture.pictureId;
  if (arrow != nullptr) *arrow = mapView ? g_view.arrow_index : s->picture.arrowVariant;
  if (area != nullptr) *area = s->pictureKey[0];
  return 0;
}

int32_t tmq_hc_rp_ReadPicture(uint8_t* buffer, int32_t* size, int32_t layer, int32_t* fallback, int32_t* format,
                              int32_t* width, int32_t* height) {
  if (buffer == nullptr || size == nullptr || fallback == nullptr || format == nullptr || *size <= 0)
    return kBadArgument;
  const TmqHcFollowState* s = follow();
  if (!picture_view(s)) return kPictureNoView;
  // The room is kept apart because size is overwritten with the delivered byte count.
  const int32_t capacity = *size;
  TmqPictureInfo info{};
  int rc;
  // A zero flag allows both sources, preferred first. A nonzero flag goes straight to the second
  // and gets no retry.
  const bool firstTry = *fallback == 0;
  if (s->picture.viewSource == kBuiltInSource || tmq_hc_GetCatalogMode() != 0) {
    const int32_t area = s->pictureKey[0];
    if (layer == 0) {
      rc = read_by_id(s->picture.pictureId, 0, firstTry, area, buffer, capacity, &info);
      if (rc != 0 && firstTry) {
        rc = read_by_id(s->picture.pictureId, 0, false, area, buffer, capacity, &info);
        if (rc == 0) *fallback = 1;
      }
    } else {
      // Variant 0 means the picture has no arrow. Arrow layers by id are always read from the
      // second kind, whatever the flag says, and leave the flag alone.
      if (s->picture.arrowVariant == 0) return kPictureNoArrow;
      rc = read_by_id(s->picture.pictureId, s->picture.arrowVariant, false, area, buffer, capacity, &info);
    }
  } else {
    // The view numbers its layers from 1: type 1 is the picture, type 2 the arrow.
    const int type = layer == 0 ? 1 : 2;
    rc = read_view(g_view, type, firstTry, buffer, capacity, &info);
    if (rc != 0 && firstTry) {
      rc = read_view(g_view, type, false, buffer, capacity, &info);
      if (rc == 0) *fallback = 1;
    }
  }
  if (rc != 0) return rc;
  if (width != nullptr) *width = info.width;
  if (height != nullptr) *height = info.height;
  if (info.width <= 0 || info.height <= 0) return kPictureBadData;
  // RGB565 takes two bytes per pixel, so 400 by 240 needs 192000 bytes.
  const int32_t pixels = static_cast<int32_t>(info.width) * info.height * 2;
  switch (info.kind) {
    case kStoredPixels:
      // Pixels that do not fill the picture (or did not fit the buffer) are
      // bad data, not a picture.
      if (pixels > info.capacity || pixels > capacity) return kPictureBadData;
      *format = kPictureFormatRaw;
      *size = pixels;
      return 0;
    case kStoredCompressed:
      *format = kPictureFormatCompressed;
      *size = info.capacity;
      return 0;
    case kStoredImageFile:
      *format = kPictureFormatImageFile;
      *size = info.capacity;
      return 0;
    default:
      return kPictureBadData;
  }
}

int32_t tmq_hc_rp_GetPictureBitmap(uint16_t* bitmap, int32_t* size, int32_t layer, int32_t* fallback, int32_t* format,
                                   int32_t* width, int32_t* height) {
  // Only layer 2 is composed; any other layer is passed on as a plain read with the caller's own
  // flag.
  if (layer != 2)
    return tmq_hc_rp_ReadPicture(reinterpret_cast<uint8_t*>(bitmap), size, layer, fallback, format, width, height);
  if (bitmap == nullptr || size == nullptr || fallback == nullptr || format == nullptr || width == nullptr ||
      height == nullptr || *size <= 0)
    return kBadArgument;
  TmqCore* c = core();
  if (c == nullptr || c->gfxApi.slot[kGfxSlotDecodeCompressed] == nullptr ||
      c->gfxApi.slot[kGfxSlotDrawBitmapBlend] == nullptr)
    return kPictureNoFacade;
  const auto decodeCompressed = reinterpret_cast<TmqGfxDecodeCompressedFn>(c->gfxApi.slot[kGfxSlotDecodeCompressed]);
  const auto drawBitmap = reinterpret_cast<TmqGfxDrawBitmapFn>(c->gfxApi.slot[kGfxSlotDrawBitmapBlend]);
  const TmqHcFollowState* s = follow();
  // The picture size must have been set beforehand, since it fixes both the work buffer and the
  // smallest bitmap accepted.
  if (s == nullptr || s->pictureWidth <= 0 || s->pictureHeight <= 0) return kBadArgument;
  const int32_t pw = s->pictureWidth, ph = s->pictureHeight;
  const int32_t needed = pw * ph * 2;
  // A bitmap of exactly the picture size holds the composed picture.
  if (*size < needed) return kBadArgument;
  auto* work = static_cast<uint8_t*>(tmq_dal_alloc(needed));
  if (work == nullptr) return kNoMemory;
  // No return may be added between here and the end, or the lock and the work buffer would be
  // kept.
  enter_draw_lock(c);
  // A copy of the flag, so that a change shows that the second source stepped in. Flag 0 with a
  // failed preferred read gives fb 1 and blend 1; a flag already 1 stays 1 and gives blend 0. The
  // caller's flag is not altered.
  int32_t fb = *fallback;
  int32_t workSize = needed, fmt = 0, w = 0, h = 0;
  int32_t rc = tmq_hc_rp_ReadPicture(work, &workSize, 0, &fb, &fmt, &w, &h);
  const int32_t blend = fb != *fallback ? 1 : 0;
  // The picture's own size must fit the caller's bitmap.
  if (rc == 0 && static_cast<int64_t>(w) * h * 2 > *size) rc = kPictureBadData;
  if (rc == 0) {
    if (fmt == kPictureFormatImageFile && g_decoder != nullptr) {
      // The decoder is given the configured picture size, so that size replaces the file's own for
      // the result.
      g_decoder(c, work, workSize, bitmap, pw, ph);
      w = pw;
      h = ph;
      if (blend != 0) {
        drawBitmap(bitmap, pw, ph, work, pw, ph, -1, 1);
        for (int32_t i = 0; i < pw * ph; ++i) bitmap[i] = static_cast<uint16_t>(work[2 * i] | (work[2 * i + 1] << 8));
      }
    } else if (fmt == kPictureFormatCompressed) {
      int32_t x = 0, y = 0;
      decodeCompressed(work, workSize, bitmap, w, h, &x, &y, blend);
    } else if (fmt == kPictureFormatRaw) {
      drawBitmap(work, w, h, bitmap, w, h, 255, blend);
    } else {
      rc = kPictureOtherFormat;
    }
  }
  if (rc == 0) {
    // The arrow starts again from the caller's flag, not from the picture's outcome, so each layer
    // picks its source itself. The work buffer can be reused because the picture is already in the
    // bitmap.
    int32_t fa = *fallback;
    int32_t arrowSize = needed, afmt = 0, aw = 0, ah = 0;
    if (tmq_hc_rp_ReadPicture(work, &arrowSize, 1, &fa, &afmt, &aw, &ah) != 0) {
      // Any failed arrow read ends up as this one code, including a picture that has no arrow.
      rc = kPictureArrowMissing;
    } else if (afmt == kPictureFormatImageFile && g_decoder != nullptr) {
      g_decoder(c, work, arrowSize, bitmap, pw, ph);
    } else if (afmt == kPictureFormatRaw && static_cast<int64_t>(aw) * ah * 2 <= *size) {
      drawBitmap(work, aw, ah, bitmap, aw, ah, 255, 0);
    } else {
      rc = kPictureOtherFormat;
    }
  }
  // A missing arrow still leaves a usable picture, so size, format and dimensions are filled in
  // along with the code. On other errors they stay as they were, though the bitmap may already be
  // written.
  if (rc == 0 || rc == kPictureArrowMissing) {
    *size = w * h * 2;
    *format = kPictureFormatRaw;
    *width = w;
    *height = h;
  }
  leave_draw_lock(c);
  tmq_dal_free(work);
  return rc;
}

int32_t tmq_hc_rp_RequestPictureData(int32_t arrowLayer, int32_t firstSet) {
  const TmqHcFollowState* s = follow();
  if (s == nullptr) return 0;
  // The picture layer is requested as variant 0, the same variant the read by id uses for it.
  const int32_t variant = arrowLayer != 0 ? s->picture.arrowVariant : 0;
  // Parts 0 to 3 are requested separately; one whose key cannot be made is skipped and the others
  // still go out. The result is 0 in every case, so success says nothing about delivery.
  for (int32_t part = 0; part < kOnlineParts; ++part) {
    TmqFeatureKey key{};
    if (tmq_dal_make_key1(s->picture.pictureId, variant, firstSet == 0 ? 1 : 0, part, &key) == 0)
      tmq_dal_request_online_data(&key);
  }
  return 0;
}
