// The texture manager: a table of at most 256 textures kept sorted by byte
// size under the state's byte budget.
#include "tile/ogl/core/gl_textures.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_rows.h"
#include "tile/ogl/core/gl_texture_params.h"

namespace {

// Entries stay in ascending order of byte size, so a slot index holds only until the next add or
// eviction, while a texture's GL name stays the same as its entry moves. A bind request adds a
// texture while slot and budget allow, otherwise overwrites an idle one of equal shape, otherwise
// evicts and then adds. Bound and refreshed flags shield textures used in the current frame, and
// evicted names wait in the retired list. Clearing the bindings at the end of a frame drops the
// flags and deletes those names.
constexpr const char* kSource = "tmq_gl_TexManager";

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// GL format and type of a pixel format; false for formats that are not uploaded.
int32_t BytesPerPixel(uint32_t format) { return format == 0 ? 3 : format == 1 ? 4 : 2; }

bool Upload(const TmqGlContext* c, uint32_t format, uint32_t* glFormat, uint32_t* type) {
  static constexpr TmqGlPixels kLayouts[] = {TmqGlPixels::kRgb, TmqGlPixels::kRgba, TmqGlPixels::kRgb565};
  // Has to come before the lookup, since the format indexes the three-element layout table.
  if (format > 2) return false;
  tmq_gl_UploadFormat(c, kLayouts[format], glFormat, type);
  return true;
}

void TexParameter(TmqGlContext* c, uint32_t pname, int32_t value) { tmq_gl_TexParameter(c, pname, value, true); }

// Binds texture `name` and uploads the image's pixels, as a new image (`fresh`) or over the
// one it holds; returns the image's pixel format.
uint32_t BindAndUpload(TmqGlContext* c, uint32_t name, const TmqGlImageDesc* d, const void* pixels, bool fresh) {
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  gl::BindTexture(c, target, name);
  const uint32_t format = tmq_gl_ImageFormat(d);
  const int32_t w = tmq_gl_ImageWidth(d), h = tmq_gl_ImageHeight(d);
  uint32_t glFormat = 0, type = 0;
  if (!Upload(c, format, &glFormat, &type)) return format;
  // The upload may read from this buffer, so it has to live until the GL call below has returned.
  std::vector<uint8_t> rows;
  const void* aligned = tmq_gl_AlignedRows(pixels, w, h, BytesPerPixel(format), &rows);
  if (fresh)
    gl::TexImage2D(c, target, 0, static_cast<int32_t>(glFormat), w, h, 0, glFormat, type, aligned);
  else
    gl::TexSubImage2D(c, target, 0, 0, 0, w, h, glFormat, type, aligned);
  return format;
}

// The entry's size and source key are the image's.
void Describe(TmqGlTexEntry* e, const TmqGlImageDesc* d) {
  e->width = static_cast<uint16_t>(tmq_gl_ImageWidth(d));
  e->height = static_cast<uint16_t>(tmq_gl_ImageHeight(d));
  e->sourceKey = d->sourceKey;
}

// Modes 0 and 1 sample only the base level, so no mip chain is built for them.
bool Mipmapped(const TmqGlState* s) { return s->control.mipmapMode >= 2 && s->control.mipmapMode <= 6; }

// Removes entry i and the later entries move down. Its texture is retired, not
// deleted: a caller may hold its id to draw with later in this frame, and a
// deleted name would draw an empty texture, or another image once GL hands the
// name out again. false, nothing removed, when this frame has retired a whole
// table already.
bool Evict(TmqGlContext* c, int i) {
  TmqGlTexManager& m = c->state->textures;
  if (m.retiredCount >= kGlManagedTextures) return false;
  m.retired[m.retiredCount++] = m.entries[i].name;
  // The budget is credited at once, although GL keeps the texture until the retired names are
  // deleted.
  m.bytesInUse -= m.entries[i].size;
  // Closing the gap keeps the size order. With count 5 and i 1, three entries move down; for the
  // last entry nothing moves.
  std::memmove(&m.entries[i], &m.entries[i + 1], sizeof(TmqGlTexEntry) * static_cast<size_t>(m.count - i - 1));
  --m.count;
  m.entries[m.count] = TmqGlTexEntry{};
  return true;
}

// The retired textures deleted with one call.
void DeleteRetired(TmqGlContext* c) {
  TmqGlTexManager& m = c->state->textures;
  if (m.retiredCount > 0) gl::DeleteTextures(c, m.retiredCount, m.retired);
  m.retiredCount = 0;
}

}  // namespace

// Binary search over the sorted sizes. For sizes 16, 64, 64, 256 and a new size of 64, the range
// shrinks from 0..4 to 3..4 to 3..3, giving position 3. A result equal to count means append.
int tmq_gl_FindTextureInsertPos(const TmqGlContext* c, uint32_t size) {
  const TmqGlTexManager& m = c->state->textures;
  int lo = 0, hi = m.count;
  while (lo < hi) {  // first entry larger than size: after the entries of equal size
    const int mid = (lo + hi) / 2;
    if (m.entries[mid].size <= size)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Returns the new entry's index, or a negative result code. The request and its image must not be
// null; the bind function checks that before calling.
int tmq_gl_AddTexture(TmqGlContext* c, const TmqGlTexRequest* r, const void* pixels) {
  TmqGlState* s = c->state;
  TmqGlTexManager& m = s->textures;
  const TmqGlImageDesc* d = r->image;
  // The sum is taken in 64 bits because two 32-bit byte counts could wrap and pass the budget
  // test.
  if (m.count >= kGlManagedTextures || static_cast<uint64_t>(m.bytesInUse) + d->size > m.budget) {
    tmq_gl_SetError(s, TMQ_GL_FULL, __LINE__, "tmq_gl_AddTexture", kSource);
    return TMQ_GL_FULL;
  }
  const int p = tmq_gl_FindTextureInsertPos(c, d->size);
  // Opens a gap at p. The count test above guarantees a free slot at the end for the last entry to
  // move into.
  std::memmove(&m.entries[p + 1], &m.entries[p], sizeof(TmqGlTexEntry) * static_cast<size_t>(m.count - p));
  TmqGlTexEntry& e = m.entries[p];
  e = TmqGlTexEntry{};
  gl::GenTextures(c, 1, &e.name);
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  const uint32_t format = BindAndUpload(c, e.name, d, pixels, true);
  // GL reports a failed upload only through its error state, so a nonzero name alone does not
  // prove success.
  if (e.name == 0 || gl::GetError(c) != gl::Enum(c, gl_enum::kNoError)) {
    gl::BindTexture(c, target, 0);
    tmq_gl_DeleteTexture(c, &e.name);
    // Closes the gap again. Count and bytesInUse are raised only after success, so they need no
    // undoing here.
    std::memmove(&m.entries[p], &m.entries[p + 1], sizeof(TmqGlTexEntry) * static_cast<size_t>(m.count - p));
    m.entries[m.count] = TmqGlTexEntry{};
    tmq_gl_SetError(s, TMQ_GL_CREATE_FAILED, __LINE__, "tmq_gl_AddTexture", kSource);
    return TMQ_GL_CREATE_FAILED;
  }
  // These calls act on the bound texture, which is still the one BindAndUpload bound.
  TexParameter(c, gl_enum::kTextureMinFilter, r->minFilter);
  TexParameter(c, gl_enum::kTextureMagFilter, r->magFilter);
  // A wrap value of -1 leaves GL's own default in place.
  if (r->wrapS != -1) TexParameter(c, gl_enum::kTextureWrapS, r->wrapS);
  if (r->wrapT != -1) TexParameter(c, gl_enum::kTextureWrapT, r->wrapT);
  if (Mipmapped(s)) gl::GenerateMipmap(c, target);
  // The bound flag keeps this texture from being overwritten for another image within the same
  // frame.
  e.flags = kGlTexBound | (format << kGlTexFormatShift);
  Describe(&e, d);
  e.size = d->size;
  e.useCount = 0;  // a new texture starts unused, whatever its slot held before
  ++m.count;
  m.bytesInUse += d->size;
  return p;
}

int tmq_gl_UpdateTexture(TmqGlContext* c, int index, const TmqGlTexRequest* r, const void* pixels) {
  TmqGlState* s = c->state;
  TmqGlTexManager& m = s->textures;
  if (index < 0 || index >= m.count) {
    tmq_gl_SetError(s, TMQ_GL_OUT_OF_RANGE, __LINE__, "tmq_gl_UpdateTexture", kSource);
    return TMQ_GL_OUT_OF_RANGE;
  }
  TmqGlTexEntry& e = m.entries[index];
  const TmqGlImageDesc* d = r->image;
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  const uint32_t format = BindAndUpload(c, e.name, d, pixels, false);
  // The upload replaced level 0 only, so the smaller levels would still show the old image.
  if (Mipmapped(s)) gl::GenerateMipmap(c, target);
  // Replaces the 16-bit format field and keeps the other bits. The refreshed flag shields the
  // entry from both eviction routines until the bindings are cleared.
  e.flags = (e.flags & ~(0xFFFFu << kGlTexFormatShift)) | kGlTexBound | kGlTexRefreshed | (format << kGlTexFormatShift);
  Describe(&e, d);
  e.useCount = 1;
  return TMQ_GL_OK;
}

// Picks the least used idle entry whose pixels can be overwritten in place, or -1. Width, height
// and byte size must all match, so the overwrite disturbs neither the sort order nor bytesInUse.
int tmq_gl_FindReusableTexture(const TmqGlState* s, const TmqGlTexRequest* r) {
  const TmqGlTexManager& m = s->textures;
  const TmqGlImageDesc* d = r->image;
  const bool rgba = tmq_gl_ImageFormat(d) == 1;
  int best = -1;
  for (int i = 0; i < m.count; ++i) {
    const TmqGlTexEntry& e = m.entries[i];
    if ((e.flags & kGlTexBound) != 0 || (((e.flags >> kGlTexFormatShift) & 0xFFFFu) == 1) != rgba) continue;
    if (e.width != tmq_gl_ImageWidth(d) || e.height != tmq_gl_ImageHeight(d) || e.size != d->size) continue;
    // No count can be lower than zero, so the search can stop here.
    if (e.useCount == 0) return i;
    if (best < 0 || e.useCount < m.entries[best].useCount) best = i;
  }
  return best;
}

int tmq_gl_EvictTexturesForSize(TmqGlContext* c, uint32_t needed) {
  TmqGlTexManager& m = c->state->textures;
  // The first comparison prevents unsigned wrap: with a budget of 100 and 120 in use, the
  // difference would come out huge and look like ample room.
  auto enough = [&] { return m.budget >= m.bytesInUse && m.budget - m.bytesInUse >= needed; };
  if (enough()) return TMQ_GL_OK;
  // The first pass spares everything used in this frame; the second also gives up textures that
  // are bound but not refreshed.
  for (uint32_t skip : {kGlTexBound | kGlTexRefreshed, kGlTexRefreshed}) {
    // Going from the end frees the largest textures first, and a removal shifts only entries
    // already visited.
    for (int i = m.count - 1; i >= 0; --i) {
      if ((m.entries[i].flags & skip) != 0) continue;
      if (!Evict(c, i)) return TMQ_GL_CREATE_FAILED;
      if (enough()) return TMQ_GL_OK;
    }
  }
  // Entries evicted on the way stay evicted even when the room was not reached.
  return TMQ_GL_CREATE_FAILED;
}

// Frees one slot, and only when the table is full; bytes play no part here.
int tmq_gl_EvictLeastUsedTexture(TmqGlContext* c) {
  TmqGlTexManager& m = c->state->textures;
  if (m.count < kGlManagedTextures) return TMQ_GL_OK;
  int best = -1;
  for (int i = 0; i < m.count; ++i) {
    if ((m.entries[i].flags & kGlTexRefreshed) != 0) continue;
    if (best < 0 || m.entries[i].useCount < m.entries[best].useCount) best = i;
    if (m.entries[best].useCount == 0) break;
  }
  if (best < 0 || !Evict(c, best)) return TMQ_GL_CREATE_FAILED;
  return TMQ_GL_OK;
}

// A result of TMQ_GL_OK with an id of 0 means the image was not taken into the table. The source
// key is not looked up, so binding the same key twice can create two entries.
int tmq_gl_BindTexInManager(TmqGlContext* c, const TmqGlTexRequest* r, const void* pixels, uint32_t* outId) {
  TmqGlState* s = c->state;
  if (outId != nullptr) *outId = 0;
  if (pixels == nullptr || r == nullptr || r->image == nullptr || outId == nullptr) {
    tmq_gl_SetError(s, TMQ_GL_MISSING, __LINE__, "tmq_gl_BindTexInManager", kSource);
    return TMQ_GL_MISSING;
  }
  const TmqGlImageDesc* d = r->image;
  if (d->sourceKey <= 0) return TMQ_GL_OK;
  if (!PowerOfTwo(tmq_gl_ImageWidth(d)) || !PowerOfTwo(tmq_gl_ImageHeight(d))) return TMQ_GL_OK;
  TmqGlTexManager& m = s->textures;
  // Tested before any eviction, as otherwise the table could be emptied for an image that can
  // never fit.
  if (d->size > m.budget) {
    tmq_gl_SetError(s, TMQ_GL_FULL, __LINE__, "tmq_gl_BindTexInManager", kSource);
    return TMQ_GL_FULL;
  }
  if (m.count < kGlManagedTextures && static_cast<uint64_t>(m.bytesInUse) + d->size <= m.budget) {
    const int i = tmq_gl_AddTexture(c, r, pixels);
    if (i < 0) return i;
    *outId = m.entries[i].name;
    return TMQ_GL_OK;
  }
  // Overwriting keeps the GL name and needs no new slot or bytes, so it is tried before anything
  // is evicted.
  const int reuse = tmq_gl_FindReusableTexture(s, r);
  if (reuse >= 0) {
    const int rc = tmq_gl_UpdateTexture(c, reuse, r, pixels);
    if (rc != 0) return rc;
    *outId = m.entries[reuse].name;
    return TMQ_GL_OK;
  }
  int rc = tmq_gl_EvictTexturesForSize(c, d->size);
  // Enough bytes does not mean a free slot: 256 small textures can fill the table well under the
  // budget.
  if (rc == 0 && m.count >= kGlManagedTextures) rc = tmq_gl_EvictLeastUsedTexture(c);
  if (rc != 0) {
    tmq_gl_SetError(s, rc, __LINE__, "tmq_gl_BindTexInManager", kSource);
    return rc;
  }
  const int i = tmq_gl_AddTexture(c, r, pixels);
  if (i < 0) return i;
  ++m.entries[i].useCount;
  *outId = m.entries[i].name;
  return TMQ_GL_OK;
}

// Deletes at once, bound textures included, so no later drawing may use an id handed out before.
int tmq_gl_ReleaseAllTextures(TmqGlContext* c) {
  TmqGlTexManager& m = c->state->textures;
  for (int i = 0; i < m.count; ++i) {
    TmqGlTexEntry& e = m.entries[i];
    tmq_gl_DeleteTexture(c, &e.name);
    e.sourceKey = 0, e.size = 0, e.useCount = 0;
    e.flags = (e.flags & ~kGlTexBound) | kGlTexRefreshed;
  }
  m.count = 0;
  m.bytesInUse = 0;
  DeleteRetired(c);
  return TMQ_GL_OK;
}

int tmq_gl_ClearTextureBindings(TmqGlContext* c) {
  // Covers the whole array, not just the first count entries, so no stale flag remains in an
  // unused slot.
  for (TmqGlTexEntry& e : c->state->textures.entries) e.flags &= ~(kGlTexBound | kGlTexRefreshed);
  DeleteRetired(c);  // the frame's drawing is done with them
  return TMQ_GL_OK;
}

// Returns the first match or -1, and changes neither flags nor use count.
int tmq_gl_FindTextureBySource(const TmqGlContext* c, int32_t sourceKey) {
  const TmqGlTexManager& m = c->state->textures;
  for (int i = 0; i < m.count; ++i)
    if (m.entries[i].sourceKey == sourceKey) return i;
  return -1;
}
