// The UI texture manager.
#include "tile/ogl/texture/ui_textures.h"

#include <vector>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_rows.h"
#include "tile/ogl/model/texture_ref.h"

namespace {

// Caches UI pictures as GL textures in the slots of the state's uiTextures record and keeps their
// total size under a byte budget. tmq_gl_GetUITextureIdx is the main path: it looks for the key,
// then for a slot of the same kind that is large enough to overwrite, and only then makes room and
// creates a texture. tmq_gl_InitUITexManager has to run first, because it sets the budget that
// requests are measured against. bytesInUse must stay the sum of the slots' bytes, so a change to
// one goes with a change to the other. Calls that touch textures need the GL context current.
constexpr const char* kSource = "tmq_gl_UITexManager";
constexpr int32_t kBudgetLine = 61;
constexpr int32_t kMissingLine = 663;
constexpr int32_t kBudgetExceededLine = 697;
constexpr int32_t kNoSlotLine = 611;
constexpr int32_t kBudgetMargin = 1048576;
constexpr int32_t kWeightCost = 4096;
constexpr uint32_t kHostImageTarget = 0x30B1;
constexpr uint32_t kKeptFlags = 0xFC000002u;  // bits 1 and 26-31

// Returns false for an unknown kind and leaves both outputs untouched; callers then skip the GL
// upload. RGB565 shares its format with RGB and differs only in the type.
bool Layout(const TmqGlContext* c, uint8_t kind, uint32_t* format, uint32_t* type) {
  switch (kind) {
    case kGlUIRgb:
      *format = gl::Enum(c, gl_enum::kRgb), *type = gl::Enum(c, gl_enum::kUnsignedByte);
      return true;
    case kGlUIRgba:
      *format = gl::Enum(c, gl_enum::kRgba), *type = gl::Enum(c, gl_enum::kUnsignedByte);
      return true;
    case kGlUIRgb565:
      *format = gl::Enum(c, gl_enum::kRgb), *type = gl::Enum(c, gl_enum::kUnsignedShort565);
      return true;
    default:
      return false;
  }
}

// The copy buffer belongs to the caller, so rows placed in it stay alive until GL has read them.
const void* AlignedRows(const TmqGlUIImage* image, std::vector<uint8_t>* copy) {
  return tmq_gl_AlignedRows(image->pixels, image->width, image->height, tmq_gl_UIBytesPerPixel(image->kind), copy);
}

// pname and value are entries of gl_enum, translated here. The fixed-point call takes enum values
// as they are, not shifted to 16.16.
void TexParameter(TmqGlContext* c, uint32_t pname, uint32_t value) {
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  if (gl::HasTexParameterx(c))
    gl::TexParameterx(c, target, gl::Enum(c, pname), static_cast<int32_t>(gl::Enum(c, value)));
  else
    gl::TexParameteri(c, target, gl::Enum(c, pname), static_cast<int32_t>(gl::Enum(c, value)));
}

// Packs bit 0 as "has a texture", the weight from bit 2 and the kind from bit 10. RGBA (1) with
// weight 5 gives 1 + 20 + 1024 = 1045, plus whatever kept bits the old word had.
uint32_t SlotFlags(uint32_t old, uint8_t kind, uint8_t weight) {
  return (old & kKeptFlags) | kGlUISlotTexture | (static_cast<uint32_t>(weight) << kGlUIWeightShift) |
         (static_cast<uint32_t>(kind) << kGlUIKindShift);
}

// Empties a slot but leaves it in the table. Width, height and kind stay behind; bytes = 0 is what
// marks the slot as free.
void ReleaseSlot(TmqGlContext* c, int i) {
  TmqGlState* s = c->state;
  TmqGlUITexManager& m = s->uiTextures;
  TmqGlUITexSlot& slot = m.slots[i];
  gl::BindTexture(c, gl::Enum(c, gl_enum::kTexture2D), 0);
  if (s->sharedImages != 0 && m.hostImages[i] != 0 && c->releaseSharedImage != nullptr) {
    c->releaseSharedImage(c, 0, m.hostImages[i]);
    m.hostImages[i] = 0;
  }
  if (slot.texture != 0) tmq_gl_DeleteTexture(c, &slot.texture);
  // Must come before slot.bytes is cleared, or the budget would never get these bytes back.
  m.bytesInUse -= slot.bytes;
  slot.texture = 0;
  slot.key = 0;
  slot.flags &= ~kGlUISlotTexture;
  slot.bytes = 0;
  slot.useCount = 0;
}

// Writes a picture into a slot's existing texture and makes the slot its own. Width, height and
// bytes are left alone, since they describe the texture, which may be larger than the picture.
void Upload(TmqGlContext* c, int i, const TmqGlUIImage* image) {
  TmqGlState* s = c->state;
  TmqGlUITexManager& m = s->uiTextures;
  TmqGlUITexSlot& slot = m.slots[i];
  bool done = false;
  if (s->sharedImages != 0 && m.hostImages[i] != 0 && m.check != nullptr) {
    TmqGlTexRef record{};
    record.texture = static_cast<uint32_t>(m.hostImages[i]);
    record.cacheId = static_cast<uint32_t>(image->key);
    record.formatWord = tmq_gl_TexFormatWord(kGlUIHostImageRecord, image->width, image->height);
    record.byteSize = static_cast<uint32_t>(image->bytes > 0 ? image->bytes : 0);
    // A result of 0 means the check has dealt with the pixels, so the GL upload is skipped; any
    // other result falls back to it.
    done = m.check(&record, image->width, image->height, image) == 0;
  }
  if (!done) {
    gl::BindTexture(c, gl::Enum(c, gl_enum::kTexture2D), slot.texture);
    uint32_t format = 0, type = 0;
    std::vector<uint8_t> copy;
    if (Layout(c, image->kind, &format, &type))
      gl::TexSubImage2D(c, gl::Enum(c, gl_enum::kTexture2D), 0, 0, 0, image->width, image->height, format, type,
                        AlignedRows(image, &copy));
  }
  slot.flags = SlotFlags(slot.flags, image->kind, image->weight);
  slot.key = image->key;
  slot.useCount = 1;
}

}  // namespace

int32_t tmq_gl_UIBytesPerPixel(uint8_t kind) {
  return kind == kGlUIRgb ? 3 : kind == kGlUIRgba ? 4 : kind == kGlUIRgb565 ? 2 : 0;
}

int tmq_gl_SetUITextureCheck(TmqEngine* engine, TmqGlUITextureCheckFn check) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return TMQ_GL_MISSING;
  s->uiTextures.check = check;
  return TMQ_GL_OK;
}

// Gives 5 -> 8 and 8 -> 8, but 0 -> 2. The bound at 0x80000000 stops the shift from reaching 0 and
// looping forever.
uint32_t tmq_gl_RoundUpPow2(uint32_t v) {
  if (v == 0) return 2;
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

int tmq_gl_InitUITexManager(TmqGlState* s) {
  if (s == nullptr) return TMQ_GL_MISSING;
  uint32_t w = static_cast<uint32_t>(s->surfaceWidth > 0 ? s->surfaceWidth : 0);
  uint32_t h = static_cast<uint32_t>(s->surfaceHeight > 0 ? s->surfaceHeight : 0);
  if (s->npotAllowed == 0) w = tmq_gl_RoundUpPow2(w), h = tmq_gl_RoundUpPow2(h);
  // Six bytes for each surface pixel, counted in 64 bits. An 800x480 surface without free texture
  // sizes counts as 1024x512 and asks for 3145728 bytes; the texture budget must then exceed
  // 4194304, so that more than the margin remains.
  const int64_t budget = int64_t{w} * h * 6;
  if (budget + kBudgetMargin < int64_t{s->textures.budget}) {
    s->uiTextures.budget = static_cast<int32_t>(budget);
    s->textures.budget -= static_cast<uint32_t>(budget);
    return TMQ_GL_OK;
  }
  tmq_gl_SetError(s, TMQ_GL_FULL, kBudgetLine, "tmq_gl_InitUITexManager", kSource);
  return TMQ_GL_FULL;
}

// Key -1 never matches, so such a picture is uploaded anew at every request.
int tmq_gl_FindUITextureByKey(const TmqGlUITexManager* m, int32_t key) {
  if (key == -1) return -1;
  for (int i = 0; i < m->count; ++i)
    if (m->slots[i].key == key) return i;
  return -1;
}

int tmq_gl_FindReusableUITexture(const TmqGlUITexManager* m, uint8_t kind, int32_t w, int32_t h, int32_t bytes) {
  int best = -1;
  int64_t bestCost = 0;
  // Only a texture of the request's own layout is taken: the picture is
  // written into it with glTexSubImage2D in the request's format and type,
  // which GL refuses for a texture defined in another (an RGB picture of 5-6-5
  // into a texture of bytes, or the reverse), and the texture lock then
  // refuses the texture's new kind as well.
  for (int i = 0; i < m->count; ++i) {
    const TmqGlUITexSlot& s = m->slots[i];
    if (tmq_gl_UITextureKind(s.flags) != kind || s.width < w || s.height < h || s.bytes < bytes) continue;
    // Wasted bytes plus 4096 for each unit of weight; the lowest cost wins and the first slot wins
    // a tie. For a request of 16384 bytes, a slot of 32768 with weight 0 costs 16384 and beats an
    // exact fit with weight 5, which costs 20480.
    const int64_t cost = int64_t{s.bytes} - bytes + int64_t{(s.flags >> kGlUIWeightShift) & 0xFFu} * kWeightCost;
    if (best < 0 || cost < bestCost) best = i, bestCost = cost;
    if (cost == 0) break;
  }
  return best;
}

// The first pass looks for one slot that covers the request alone, so that few pictures are lost;
// the second releases filled slots in index order until the sum suffices. With 10 bytes free, 40
// needed and slots of 30 each, the second pass stops after one. Use counts play no part here.
int tmq_gl_FreeUITextureMemory(TmqGlContext* c, int32_t needed) {
  TmqGlUITexManager& m = c->state->uiTextures;
  int64_t free = int64_t{m.budget} - m.bytesInUse;
  if (free >= needed) return TMQ_GL_OK;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < m.count; ++i) {
      const int32_t bytes = m.slots[i].bytes;
      if (pass == 0 ? bytes < needed : bytes == 0) continue;
      ReleaseSlot(c, i);
      free += bytes;
      if (free >= needed) return TMQ_GL_OK;
    }
  return TMQ_GL_CREATE_FAILED;
}

// Grows the table first and returns to released slots only once it is full. The clearing matters
// after tmq_gl_ReleaseUITextures, which leaves old records beyond the count.
int tmq_gl_TakeNewUITextureSlot(TmqGlUITexManager* m) {
  if (m->count < kGlUITextures) {
    m->slots[m->count] = TmqGlUITexSlot{};
    m->hostImages[m->count] = 0;
    return m->count++;
  }
  for (int i = 0; i < m->count; ++i)
    if (m->slots[i].bytes <= 0 && m->slots[i].texture == 0) return i;
  return -1;
}

// Last resort for a full table: an empty slot if there is one, otherwise the least used, whose
// picture is released.
int tmq_gl_GetLessCountUITextureIdx(TmqGlContext* c) {
  TmqGlUITexManager& m = c->state->uiTextures;
  for (int i = 0; i < m.count; ++i)
    if (m.slots[i].bytes == 0) return i;
  int found = -1;
  for (int i = 0; i < m.count; ++i) {
    if (found < 0 || m.slots[i].useCount < m.slots[found].useCount) found = i;
    if (m.slots[i].useCount == 0) break;
  }
  if (found >= 0) {
    ReleaseSlot(c, found);
    m.slots[found].useCount = 1;
  }
  return found;
}

int tmq_gl_GetUITextureIdx(TmqGlContext* c, const TmqGlUIImage* image) {
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  TmqGlState* s = c->state;
  TmqGlUITexManager& m = s->uiTextures;
  if (image == nullptr || image->pixels == nullptr || image->width <= 0 || image->height <= 0) {
    tmq_gl_SetError(s, TMQ_GL_MISSING, kMissingLine, "tmq_gl_GetUITextureIdx", kSource);
    return TMQ_GL_MISSING;
  }
  // A hit returns without looking at the pixels, so changed content needs a new key to become
  // visible.
  const int hit = tmq_gl_FindUITextureByKey(&m, image->key);
  if (hit >= 0) {
    ++m.slots[hit].useCount;
    return hit;
  }
  int32_t tw = image->width, th = image->height;
  if (s->npotAllowed == 0)
    tw = static_cast<int32_t>(tmq_gl_RoundUpPow2(static_cast<uint32_t>(tw))),
    th = static_cast<int32_t>(tmq_gl_RoundUpPow2(static_cast<uint32_t>(th)));
  // Measures the texture, not the picture: 100x50 RGBA padded to 128x64 takes 32768 bytes, not
  // 20000. The 64-bit product is compared with the budget before it is narrowed, so the cast below
  // cannot overflow.
  const int64_t needed64 = int64_t{tw} * th * tmq_gl_UIBytesPerPixel(image->kind);
  if (m.budget < needed64 || m.budget < image->bytes) {
    tmq_gl_SetError(s, TMQ_GL_FULL, kBudgetExceededLine, "tmq_gl_GetUITextureIdx", kSource);
    return TMQ_GL_FULL;
  }
  const int32_t needed = static_cast<int32_t>(needed64);
  // Overwriting comes before allocating: bytesInUse does not change, but the slot's former picture
  // has to be uploaded again when next asked for.
  const int reuse = tmq_gl_FindReusableUITexture(&m, image->kind, tw, th, needed);
  if (reuse >= 0) {
    Upload(c, reuse, image);
    return reuse;
  }
  if (int64_t{m.budget} < int64_t{needed} + m.bytesInUse) {
    const int freed = tmq_gl_FreeUITextureMemory(c, needed);
    if (freed != 0) return freed;
  }
  int i = tmq_gl_TakeNewUITextureSlot(&m);
  if (i < 0) i = tmq_gl_GetLessCountUITextureIdx(c);
  if (i < 0) {
    tmq_gl_SetError(s, TMQ_GL_BAD_VALUE, kNoSlotLine, "tmq_gl_GetUITextureIdx", kSource);
    return TMQ_GL_BAD_VALUE;
  }
  TmqGlUITexSlot& slot = m.slots[i];
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  gl::GenTextures(c, 1, &slot.texture);
  gl::BindTexture(c, target, slot.texture);
  uint32_t format = 0, type = 0;
  const bool exact = tw == image->width && th == image->height;
  // OpenGL ES wants the internal format equal to the format. A padded texture only gets its
  // storage here, as the picture's rows do not fit its width; Upload fills the corner later.
  if (Layout(c, image->kind, &format, &type))
    gl::TexImage2D(c, target, 0, static_cast<int32_t>(format), tw, th, 0, format, type,
                   exact ? image->pixels : nullptr);
  // Only level 0 exists, so the minifying filter must not be a mipmap one: GL's default would
  // leave the texture incomplete.
  const uint32_t filter = s->control.mipmapMode == 1 ? gl_enum::kLinear : gl_enum::kNearest;
  TexParameter(c, gl_enum::kTextureMinFilter, filter);
  TexParameter(c, gl_enum::kTextureMagFilter, filter);
  // OpenGL ES 2 samples textures of other than power-of-two size only with clamped edges.
  if (s->npotAllowed != 0) {
    TexParameter(c, gl_enum::kTextureWrapS, gl_enum::kClampToEdge);
    TexParameter(c, gl_enum::kTextureWrapT, gl_enum::kClampToEdge);
  }
  if (s->sharedImages != 0 && c->createSharedImage != nullptr)
    m.hostImages[i] = c->createSharedImage(c, 0, 0, kHostImageTarget, slot.texture, 0);
  slot.key = image->key;
  slot.width = static_cast<int16_t>(tw);
  slot.height = static_cast<int16_t>(th);
  slot.flags = SlotFlags(slot.flags, image->kind, image->weight);
  slot.useCount = 1;
  slot.bytes = needed;
  m.bytesInUse += needed;
  // An exact picture is already in place, but with shared images it still goes through Upload so
  // that the check sees it.
  if (!exact || s->sharedImages != 0) Upload(c, i, image);
  return i;
}

// Deletes the textures and forgets the slots, so indices handed out earlier no longer hold. The
// budget stays, and new requests can follow without another init.
int tmq_gl_ReleaseUITextures(TmqGlContext* c) {
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  TmqGlState* s = c->state;
  TmqGlUITexManager& m = s->uiTextures;
  gl::BindTexture(c, gl::Enum(c, gl_enum::kTexture2D), 0);
  for (int i = 0; i < m.count; ++i) {
    TmqGlUITexSlot& slot = m.slots[i];
    if (slot.texture != 0) {
      if (s->sharedImages != 0 && m.hostImages[i] != 0 && c->releaseSharedImage != nullptr)
        c->releaseSharedImage(c, 0, m.hostImages[i]);
      m.hostImages[i] = 0;
      tmq_gl_DeleteTexture(c, &slot.texture);
      slot.texture = 0;
    }
    m.bytesInUse -= slot.bytes;
  }
  m.count = 0;
  return TMQ_GL_OK;
}
