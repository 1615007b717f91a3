// The voice package "VOICEWAVE.VPK" and phrase resolution: a phrase id becomes
// a recorded clip of the package or a UTF-16 text (from the package's phrase
// record, the built-in texts or the extra texts), which a host hook may
// rewrite.
#include <cstring>

#include "core/context.h"
#include "core/core_block.h"
#include "core/port_api.h"
#include "util/byte_io.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

constexpr const char* kPackageName = "VOICEWAVE.VPK";
constexpr size_t kPathSize = 128;

// Package header.
constexpr int32_t kHdrPackageWord = 48;
// The header's set count follows directly after the word at 48, which lets OpenPackage read both
// with one 8-byte read. The set entries begin at 56, so entry 2 lies at 56 + 2 * 24 = 104.
constexpr int32_t kHdrSetCount = 52;
constexpr int32_t kHdrSets = 56;
// Voice-set entry.
constexpr int32_t kSetEntrySize = 24;
constexpr int32_t kSetId = 0;
constexpr int32_t kSetPhraseCount = 8;
constexpr int32_t kSetIndexOffset = 12;
// Phrase record.
constexpr int32_t kPhraseSize = 76;
// Field offsets within one record. The text is the last field: 12 + 32 * 2 = 76 bytes, the record
// size, so a text of 32 units has no room for a terminator.
constexpr int32_t kPhraseKind = 0;
constexpr int32_t kPhraseClipOffset = 4;
constexpr int32_t kPhraseClipLength = 8;
constexpr int32_t kPhraseText = 12;
constexpr int32_t kPhraseTextChars = 32;
// Says what a record offers. For a record with both text and clip, the kind the caller asks for
// decides which one is delivered.
enum : int32_t { kRecordTextAndClip = 0, kRecordClipOnly = 1, kRecordTextOnly = 2 };
// Clip (a canonical WAV file).
constexpr int32_t kWavHeader = 44;
constexpr int32_t kWavDataSize = 40;

// Ids below this one take their texts from the built-in table; from it on
// from the extra texts.
constexpr int32_t kFirstExtraId = 367;

// Joins the data root and the package name, adding a backslash only if the root does not end in a
// separator: "D:\NAVI" becomes "D:\NAVI\VOICEWAVE.VPK". An empty root adds none, which leaves a
// relative name. The copying stops at 127 characters, so the terminator fits.
void build_path(char* path) {
  const TmqEngine* engine = tmq_hc_GetEngine();
  const char* root = engine != nullptr ? engine->dataRoot : "";
  const size_t root_len = strnlen(root, TMQ_PATH_FIELD - 1);
  size_t n = 0;
  for (; n < root_len && n < kPathSize - 1; ++n) path[n] = root[n];
  if (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/' && n < kPathSize - 1) path[n++] = '\\';
  for (const char* s = kPackageName; *s != 0 && n < kPathSize - 1; ++s) path[n++] = *s;
  path[n] = 0;
}

void* open_package() {
  char path[kPathSize];
  build_path(path);
  return tmq_port_FileOpen(path, "rb");
}

// Takes a 64-bit offset so that callers can compute positions from file data without overflow;
// what the port's 32-bit seek cannot express is refused. The data is read as one item, so a
// partial read counts as failure.
bool read_at(void* file, int64_t offset, void* out, size_t size) {
  if (file == nullptr || offset < 0 || offset > INT32_MAX) return false;
  if (tmq_port_FileSeek(file, static_cast<int32_t>(offset), 0) != 0) return false;
  return tmq_port_FileRead(out, size, 1, file) == 1;
}

// Leaves the position at the end of the file, so seek again before reading. -1 means that the seek
// failed.
int64_t file_size(void* file) {
  if (tmq_port_FileSeek(file, 0, 2) != 0) return -1;
  return tmq_port_FileTell(file);
}

// An empty span is the answer for an unknown id or an unloaded table, and callers test size for
// it. The span points into the loaded table, so it must not be kept across ClosePackage.
ByteSpan record(const TmqVoicePackage* p, int32_t id) {
  if (p->phrases == nullptr || id < 0 || id >= p->phraseCount) return ByteSpan();
  return ByteSpan(p->phrases + static_cast<size_t>(id) * kPhraseSize, kPhraseSize);
}

// Reads a whole clip at `offset` of `length` bytes into the buffer: its size
// (44 plus the data size of its header, bounded by the bytes read), or 0.
int32_t read_clip_at(void* file, int32_t offset, int32_t length, uint8_t* buffer, int32_t size) {
  // The length must be smaller than the buffer, not equal to it. The buffer needs at least 44
  // bytes with the header part cleared beforehand: a clip of length 0 reads nothing, finds a data
  // size of 0 and yields 44.
  if (length < 0 || length >= size) return 0;
  if (tmq_port_FileSeek(file, offset, 0) != 0) return 0;
  if (length > 0 && tmq_port_FileRead(buffer, static_cast<size_t>(length), 1, file) != 1) return 0;
  // A damaged clip may claim more samples than it holds: only what was read counts.
  const uint32_t data = rd_u32(buffer + kWavDataSize);
  // For a clip of 1044 bytes, 1000 are samples. A header claiming 5000 gives 44 + 1000 = 1044, one
  // claiming 800 gives 844. A clip shorter than its header counts as having no samples.
  const uint32_t present = length > kWavHeader ? static_cast<uint32_t>(length - kWavHeader) : 0;
  return kWavHeader + static_cast<int32_t>(data < present ? data : present);
}

// Phrase 3 (the chime) is read through a handle of its own, so that the shared
// handle's position is never moved under the speech thread.
int read_chime(uint8_t* buffer, int32_t* size, int32_t* kind) {
  if (buffer == nullptr || size == nullptr || *size < 128) return TMQ_VOICE_BAD_ARGUMENT;
  void* own = open_package();
  if (own == nullptr) return TMQ_VOICE_NOT_OPENABLE;
  std::memset(buffer, 0, kWavHeader);
  // Without a record or a readable clip, the call still succeeds and reports 44 bytes, the cleared
  // header. The caller's kind pointer must not be null, which GetPhrase ensures.
  int32_t result = kWavHeader;
  const TmqVoicePackage* p = tmq_voice_GetPackage();
  ByteSpan r = record(p, TMQ_PHRASE_CHIME);
  if (r.size != 0) {
    const int32_t got = read_clip_at(own, r.i32(kPhraseClipOffset), r.i32(kPhraseClipLength), buffer, *size);
    if (got != 0) result = got;
  }
  *size = result;
  *kind = TMQ_KIND_CLIP;
  tmq_port_FileClose(own);
  return 0;
}

int deliver_text(int32_t phrase, const char16_t* text, void* buffer, int32_t* size, const void** textOut,
                 int32_t* kind) {
  if (buffer != nullptr) {
    // size counts bytes, while the hook and the copy count UTF-16 units. A size of 20 gives 10
    // units: at most 9 characters and the terminator, and 18 is reported back, as the terminator
    // is left out.
    const int32_t capacity = size != nullptr ? *size / 2 : 0;
    auto* out = static_cast<char16_t*>(buffer);
    const TmqVoiceHostCallbacks* host = tmq_hc_voice_HostCallbacks();
    int32_t length = capacity;
    // The hook writes straight into the caller's buffer and reports its length in units. If it
    // returns 0, the original text is copied over whatever it may have written. Callers that pass
    // no buffer get a pointer to the text, without the hook being asked.
    if (host != nullptr && host->rewriteText != nullptr && host->rewriteText(phrase, text, out, &length) != 0) {
      if (size != nullptr) *size = length * 2;
    } else {
      int32_t n = 0;
      if (capacity > 0) {
        while (text[n] != 0 && n < capacity - 1) {
          out[n] = text[n];
          ++n;
        }
        out[n] = 0;
      }
      if (size != nullptr) *size = n * 2;
    }
  } else if (textOut != nullptr) {
    *textOut = text;
  }
  *kind = TMQ_KIND_TEXT;
  return 0;
}

}  // namespace

// Based on the module state, so the package can be reached with a core alone, even when its
// HMI-core state does not exist.
TmqVoicePackage* tmq_voice_GetPackage() {
  TmqVoiceQueue* q = tmq_voice_ModuleState();
  return q != nullptr ? &q->package : nullptr;
}

// Resets each field after releasing it, so a second call finds nothing left to do. OpenPackage
// relies on this to start from an empty package.
void tmq_voice_ClosePackage() {
  TmqVoicePackage* p = tmq_voice_GetPackage();
  if (p == nullptr) return;
  p->phraseCount = 0;
  if (p->phrases != nullptr) tmq_port_Free(p->phrases);
  p->phrases = nullptr;
  if (p->file != nullptr) tmq_port_FileClose(p->file);
  p->file = nullptr;
}

// Returns 0 once the voice set is found and its index loaded. On failures after the file was
// opened, the handle stays in the package with no table, so lookups find no record and ordinary
// phrases use the built-in or extra texts. The next open or close releases the handle.
int tmq_voice_OpenPackage(int16_t setId) {
  TmqVoicePackage* p = tmq_voice_GetPackage();
  if (p == nullptr) return -1;
  tmq_voice_ClosePackage();
  p->file = open_package();
  if (p->file == nullptr) return TMQ_VOICE_NOT_OPENABLE;
  uint8_t header[8];
  if (!read_at(p->file, kHdrPackageWord, header, sizeof header)) return -1;
  if (rd_u32(header) == 0) return -1;
  const int32_t sets = rd_i32(header + (kHdrSetCount - kHdrPackageWord));
  if (sets < 1) return -1;
  int32_t count = 0, index = 0;
  bool found = false;
  // Stops at the first entry with the wanted id. An entry that cannot be read ends the whole
  // attempt, so a damaged set count does not keep the loop running past the end of the file.
  for (int32_t i = 0; i < sets && !found; ++i) {
    uint8_t entry[kSetEntrySize];
    if (!read_at(p->file, kHdrSets + static_cast<int64_t>(i) * kSetEntrySize, entry, sizeof entry)) return -1;
    ByteSpan e(entry, sizeof entry);
    if (e.i32(kSetId) == static_cast<int32_t>(setId)) {
      found = true;
      count = e.i32(kSetPhraseCount);
      index = e.i32(kSetIndexOffset);
    }
  }
  if (!found) return -1;
  // A set without phrases is valid: the file stays open, no table is allocated and texts come from
  // elsewhere.
  if (count < 1) return 0;
  // The index must lie inside the file: a damaged count would otherwise load
  // records that were never read.
  const int64_t total = static_cast<int64_t>(count) * kPhraseSize;
  const int64_t end = file_size(p->file);
  // Compares in 64 bits: 100 phrases need 7600 bytes, so with the index at 1000 the file must hold
  // at least 8600.
  if (index < 0 || end < 0 || total > end - index) return -1;
  auto* table = static_cast<uint8_t*>(tmq_port_Alloc(static_cast<size_t>(total)));
  if (table == nullptr) return -1;
  // The read result below is not examined. Records it did not fill stay zero, which reads as
  // text-and-clip with an empty text, and GetPhrase answers those from the built-in or extra
  // texts.
  std::memset(table, 0, static_cast<size_t>(total));
  if (tmq_port_FileSeek(p->file, index, 0) == 0)
    tmq_port_FileRead(table, kPhraseSize, static_cast<size_t>(count), p->file);
  p->phrases = table;
  p->phraseCount = count;
  return 0;
}

// Only ever changes kind to clip. In the other cases the caller's value stays, so it must be set
// before the call.
void tmq_voice_GetPhraseKind(TmqVoicePackage* package, int32_t phrase, int32_t* kind) {
  if (kind == nullptr) return;
  if (phrase == 1 || phrase == 2 || phrase == TMQ_PHRASE_CHIME) {
    *kind = TMQ_KIND_CLIP;
    return;
  }
  if (package == nullptr) return;
  ByteSpan r = record(package, phrase);
  // A record with both text and clip does not count here, because the caller may still choose its
  // text.
  if (r.size != 0 && r.i32(kPhraseKind) == kRecordClipOnly) *kind = TMQ_KIND_CLIP;
}

int32_t tmq_voice_ReadClip(uint8_t* buffer, int32_t size, int32_t phrase) {
  if (buffer == nullptr || size <= kWavHeader) return 0;
  // Cleared before the lookups, so a return of 0 from here on does not leave an old header in the
  // buffer. The read itself moves the position of the shared package handle.
  std::memset(buffer, 0, kWavHeader);
  const TmqVoicePackage* p = tmq_voice_GetPackage();
  if (p == nullptr || p->file == nullptr) return 0;
  ByteSpan r = record(p, phrase);
  if (r.size == 0) return 0;
  return read_clip_at(p->file, r.i32(kPhraseClipOffset), r.i32(kPhraseClipLength), buffer, size);
}

// kind works both ways: on entry it states what the caller prefers, on return what was delivered.
// Texts pass through the package's single text buffer, so a pointer returned in textOut is good
// only until the next text is resolved.
int tmq_voice_GetPhrase(void* buffer, int32_t* size, const void** textOut, int32_t phrase, int32_t* kind) {
  if (phrase < 0) return TMQ_VOICE_NO_PHRASE;
  int32_t local_kind = TMQ_KIND_TEXT;
  if (kind == nullptr) kind = &local_kind;
  TmqVoicePackage* p = tmq_voice_GetPackage();
  if (p == nullptr) return TMQ_VOICE_NO_PHRASE;
  ByteSpan r = record(p, phrase);
  // Reads no clip data: it hands out the open file through textOut and the clip's 4-byte offset
  // through buffer, for a caller that streams the clip itself. There is no fallback to a text.
  if (*kind == TMQ_KIND_LOCATE) {
    if (r.size == 0) return TMQ_VOICE_NO_PHRASE;
    const int32_t offset = r.i32(kPhraseClipOffset);
    if (offset < 0) return TMQ_VOICE_NOT_READ;
    if (textOut != nullptr) *textOut = p->file;
    if (buffer != nullptr) std::memcpy(buffer, &offset, sizeof offset);
    return 0;
  }
  if (phrase == 1 || phrase == 2) {
    // Phrases 1 and 2 have no text to fall back on. The call returns 0 even if nothing could be
    // read, so the size, then 0, is what tells the caller.
    const int32_t got = tmq_voice_ReadClip(static_cast<uint8_t*>(buffer), size != nullptr ? *size : 0, phrase);
    if (size != nullptr) *size = got;
    *kind = TMQ_KIND_CLIP;
    return 0;
  }
  if (phrase == TMQ_PHRASE_CHIME) return read_chime(static_cast<uint8_t*>(buffer), size, kind);

  bool built_in = r.size == 0;
  int32_t record_kind = 0;
  if (!built_in) {
    record_kind = r.i32(kPhraseKind);
    const bool empty = r.u16(kPhraseText) == 0;
    // A record is passed over when it lacks what it should supply: an empty text for the two kinds
    // that carry one, even if a clip is present, or a clip-only record whose offset is 0 or less.
    built_in = (empty && (record_kind == kRecordTextAndClip || record_kind == kRecordTextOnly)) ||
               (record_kind == kRecordClipOnly && r.i32(kPhraseClipOffset) <= 0);
  }
  if (!built_in) {
    // Asking for a clip gets one unless the record is text-only; asking for anything else gets one
    // only if the record is clip-only. A text-and-clip record thus follows the caller's wish.
    const bool clip = *kind == TMQ_KIND_CLIP ? record_kind != kRecordTextOnly : record_kind == kRecordClipOnly;
    if (clip) {
      const int32_t got = tmq_voice_ReadClip(static_cast<uint8_t*>(buffer), size != nullptr ? *size : 0, phrase);
      if (size != nullptr) *size = got;
      *kind = TMQ_KIND_CLIP;
      return 0;
    }
    // The record's text, terminated (a text may fill its whole field).
    for (int32_t i = 0; i < kPhraseTextChars; ++i) p->text[i] = static_cast<char16_t>(r.u16(kPhraseText + 2 * i));
    p->text[kPhraseTextChars] = 0;
    return deliver_text(phrase, p->text, buffer, size, textOut, kind);
  }
  if (phrase < kFirstExtraId) {
    const char16_t* text = tmq_voice_BuiltInText(phrase);
    if (text == nullptr) return TMQ_VOICE_NO_PHRASE;
    size_t n = 0;
    // Copies at most 32 units and then terminates, so the package's text buffer must hold 33.
    for (; text[n] != 0 && n < kPhraseTextChars; ++n) p->text[n] = text[n];
    p->text[n] = 0;
  } else {
    int32_t capacity = kPhraseTextChars;
    if (tmq_voice_GetExtraPhrase(p->text, &capacity, phrase) != 0) return TMQ_VOICE_NO_PHRASE;
  }
  // Built-in and extra texts take the same way out as record texts, so the host's rewrite hook
  // applies to them too.
  return deliver_text(phrase, p->text, buffer, size, textOut, kind);
}
