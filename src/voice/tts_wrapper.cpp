// The text-to-speech wrapper: loads the speech kit's resources from the
// program root folder, creates the kit instance with the speaker of the voice
// type, sets its parameters, and speaks texts into a caller's buffer as a WAV
// image or, in speech-thread mode, into the wave-out buffers.
#include <cstring>

#include "core/context.h"
#include "core/core_block.h"
#include "core/port_api.h"
#include "util/byte_io.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

// The only wrapper state, shared by all functions here, including the callbacks the kit calls.
TmqTtsState g_tts{};

constexpr int32_t kWavHeader = 44;
constexpr uint32_t kCacheBody = 1056768;
// A memory image carries its length in front of it, so that the kit's reads
// are bounded by what the file held.
constexpr size_t kImagePrefix = 8;

// A voice file and the speaker id that belongs to it. Without dictionary mode only the id is used,
// because the file is not loaded.
struct Speaker {
  const char* file;
  int32_t id;
};
Speaker speaker_of(int voiceType) {
  switch (voiceType) {
    case 1:
      return {"voice_xr.irf", 14};
    case 2:
      return {"voice_xl.irf", 22};
    case 3:
      return {"voice_xm.irf", 15};
    case 4:
      return {"voice_yf.irf", 4};
    default:
      return {"voice_yp.irf", 3};
  }
}

bool dictionary_mode() { return g_tts.speakerBufferSize > 0; }

// These stand in for kit callbacks that need only a fixed answer. Being variadic, they ignore
// whatever they are passed.
int32_t answer_one(...) { return 1; }
int32_t answer_zero(...) { return 0; }
using KitCallback = int32_t (*)(...);

void clear_descriptor(TmqTtsResource* r) { std::memset(r, 0, sizeof *r); }

void set_image_length(uint8_t* image, uint32_t length) { wr_u32(image - kImagePrefix, length); }
uint32_t image_length(const uint8_t* image) { return rd_u32(image - kImagePrefix); }

// The file stays open as the descriptor's handle, and the kit reads it through TtsReadFile. File
// and cache belong to the descriptor until close_descriptor.
int load_file_resource(TmqTtsResource* r, const char* name) {
  clear_descriptor(r);
  void* file = tmq_voice_OpenInFolder(g_tts.pathBlock, g_tts.folderLength, name);
  if (file == nullptr) return TMQ_VOICE_NOT_OPENABLE;
  const int32_t header = g_tts.settings != nullptr ? g_tts.settings->cacheHeaderSize : 1032;
  const size_t size = static_cast<size_t>(header > 0 ? header : 0) + kCacheBody;
  auto* cache = static_cast<uint8_t*>(tmq_port_Alloc(size));
  if (cache == nullptr) {
    tmq_port_FileClose(file);
    return TMQ_VOICE_OUT_OF_MEMORY;
  }
  std::memset(cache, 0, size);
  r->handle = file;
  r->read = tmq_voice_TtsReadFile;
  r->cache = cache;
  // The body follows the header: with the default of 1032, the allocation is 1057800 bytes and the
  // data starts at byte 1032.
  r->cacheData = cache + (header > 0 ? header : 0);
  r->cacheFigures[0] = 1024;
  r->cacheFigures[1] = 1024;
  r->cacheFigures[2] = 8;
  return 0;
}

// A memory resource: the whole file read into a fresh allocation, or, for the
// speaker, into the speaker buffer.
int load_resource_image(TmqTtsResource* r, const char* name, bool speaker) {
  clear_descriptor(r);
  void* file = tmq_voice_OpenInFolder(g_tts.pathBlock, g_tts.folderLength, name);
  if (file == nullptr) return TMQ_VOICE_NOT_OPENABLE;
  auto fail = [file](int code) {
    tmq_port_FileClose(file);
    return code;
  };
  if (tmq_port_FileSeek(file, 0, 2) != 0) return fail(TMQ_VOICE_SEEK_FAILED);
  const int32_t length = tmq_port_FileTell(file);
  if (length < 0) return fail(TMQ_VOICE_SEEK_FAILED);
  uint8_t* image = nullptr;
  if (speaker) {
    if (g_tts.speakerBuffer == nullptr || length > g_tts.speakerBufferSize) return fail(TMQ_VOICE_OUT_OF_MEMORY);
    // Clears the whole buffer, not just the new length, so a shorter speaker leaves nothing of the
    // one before it.
    std::memset(g_tts.speakerBuffer, 0, kImagePrefix + static_cast<size_t>(g_tts.speakerBufferSize));
    image = g_tts.speakerBuffer + kImagePrefix;
  } else {
    auto* block = static_cast<uint8_t*>(tmq_port_Alloc(kImagePrefix + static_cast<size_t>(length)));
    if (block == nullptr) return fail(TMQ_VOICE_OUT_OF_MEMORY);
    std::memset(block, 0, kImagePrefix + static_cast<size_t>(length));
    image = block + kImagePrefix;
  }
  auto drop = [&](int code) {
    // The speaker buffer outlives a failed load and is used again for the next voice; only a block
    // allocated here is freed.
    if (!speaker) tmq_port_Free(image - kImagePrefix);
    return fail(code);
  };
  if (tmq_port_FileSeek(file, 0, 0) != 0) return drop(TMQ_VOICE_SEEK_FAILED);
  // An empty file skips the read, which could not report one element read, and becomes an image of
  // length 0.
  if (length > 0 && tmq_port_FileRead(image, static_cast<size_t>(length), 1, file) != 1)
    return drop(TMQ_VOICE_NOT_READ);
  // Unlike a file resource, a memory image no longer needs its file.
  tmq_port_FileClose(file);
  set_image_length(image, static_cast<uint32_t>(length));
  r->handle = image;
  r->read = tmq_voice_TtsReadMemory;
  return 0;
}

// The read function tells what the handle is: an open file or an image, whose allocation begins 8
// bytes before it. An empty descriptor passes through unharmed, so partly loaded sets can be
// closed.
void close_descriptor(TmqTtsResource* r, bool speaker) {
  if (r->cache != nullptr) tmq_port_Free(r->cache);
  if (r->handle != nullptr) {
    if (r->read == tmq_voice_TtsReadFile) tmq_port_FileClose(r->handle);
    // The speaker's image lies in the speaker buffer, which is freed once, below.
    else if (!speaker)
      tmq_port_Free(static_cast<uint8_t*>(r->handle) - kImagePrefix);
  }
  clear_descriptor(r);
}

// Returns a loaded dictionary to its state before the kit used it, keeping handle and read
// function so that nothing is loaded again. The cache is cleared by the current cacheHeaderSize,
// which must therefore not change after loading.
void reset_descriptor(TmqTtsResource* r) {
  r->kitWord[0] = r->kitWord[1] = 0;
  if (r->read == tmq_voice_TtsReadFile) {
    if (r->cache != nullptr) {
      const int32_t header = g_tts.settings != nullptr ? g_tts.settings->cacheHeaderSize : 1032;
      std::memset(r->cache, 0, static_cast<size_t>(header > 0 ? header : 0) + kCacheBody);
    }
    r->cacheFigures[0] = 1024;
    r->cacheFigures[1] = 1024;
    r->cacheFigures[2] = 8;
  } else {
    r->cache = nullptr;
    r->cacheData = nullptr;
    r->cacheFigures[0] = r->cacheFigures[1] = r->cacheFigures[2] = 0;
  }
}

int load_dictionaries() {
  const int32_t heap = g_tts.settings != nullptr ? g_tts.settings->heapSize : 128000;
  // A size of zero or less still allocates one byte, so a null heap can only mean that the
  // allocation failed.
  g_tts.heap = static_cast<uint8_t*>(tmq_port_Alloc(heap > 0 ? static_cast<size_t>(heap) : 1));
  if (g_tts.heap == nullptr) return TMQ_VOICE_OUT_OF_MEMORY;
  std::memset(g_tts.heap, 0, heap > 0 ? static_cast<size_t>(heap) : 1);
  // Must be set before the next line, as dictionary_mode() reads it. A missing or non-positive
  // setting selects the single Resource.irf.
  g_tts.speakerBufferSize =
      g_tts.settings != nullptr && g_tts.settings->speakerBufferSize > 0 ? g_tts.settings->speakerBufferSize : 0;
  if (!dictionary_mode()) return load_file_resource(&g_tts.resources[0], "Resource.irf");
  g_tts.speakerBuffer =
      static_cast<uint8_t*>(tmq_port_Alloc(kImagePrefix + static_cast<size_t>(g_tts.speakerBufferSize)));
  if (g_tts.speakerBuffer == nullptr) return 0;
  if (int r = load_resource_image(&g_tts.resources[0], "dic1.irf", false); r != 0) return r;
  return load_file_resource(&g_tts.resources[1], "dic2.irf");
}

bool speech_thread_mode() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr && (core->flags & TMQ_CORE_PRESET_ALLOWED) != 0;
}

// Every new instance needs this again, since parameters belong to the instance. outputMode must
// already be set, because it decides which function receives the samples.
void set_initial_params() {
  plat::TtsInstance k = g_tts.instance;
  const TmqVoiceSettings* s = g_tts.settings;
  plat::tts_SetParam(k, 512, 1);
  plat::tts_SetParam(k, 515, reinterpret_cast<intptr_t>(static_cast<KitCallback>(answer_one)));
  plat::tts_SetParam(
      k, 1025, reinterpret_cast<intptr_t>(g_tts.outputMode ? tmq_voice_TtsStreamOutput : tmq_voice_TtsCollectOutput));
  plat::tts_SetParam(k, 1026, 1);
  plat::tts_SetParam(k, 1027, reinterpret_cast<intptr_t>(static_cast<KitCallback>(answer_zero)));
  plat::tts_SetParam(k, 518, reinterpret_cast<intptr_t>(static_cast<KitCallback>(answer_zero)));
  plat::tts_SetParam(k, 0, reinterpret_cast<intptr_t>(static_cast<KitCallback>(answer_zero)));
  plat::tts_SetParam(k, 257, 1200);
  plat::tts_SetParam(k, 256, 1);
  plat::tts_SetParam(k, 258, 1);
  plat::tts_SetParam(k, 259, 0);
  plat::tts_SetParam(k, 1281, 1);
  plat::tts_SetParam(k, 1284, s != nullptr ? s->volume : 32767);
  plat::tts_SetParam(k, 1536, 0);
  plat::tts_SetParam(k, 1282, s != nullptr ? s->speed : 0);
  plat::tts_SetParam(k, 770, 1);
}

// pathBlock is set by TtsInit and cleared by TtsDestroy, so it also tells whether the wrapper is
// initialised.
bool ready() { return tmq_voice_ReadyCore() != nullptr && g_tts.pathBlock != nullptr; }

}  // namespace

TmqTtsState* tmq_voice_GetTtsState() { return &g_tts; }

// The whole path may have 128 characters plus the terminator; a longer one gives null rather than
// a cut name. For "Resource.irf" with its 12 characters, the folder can have at most 115. The
// caller owns the opened file.
void* tmq_voice_OpenInFolder(const char* folder, int32_t folderLength, const char* name) {
  if (folder == nullptr || name == nullptr) return nullptr;
  char path[129];
  int32_t n = 0;
  for (; n < folderLength && n < 128 && folder[n] != 0; ++n) path[n] = folder[n];
  if (n < 128) path[n++] = '\\';
  const size_t name_len = std::strlen(name);
  if (static_cast<size_t>(n) + name_len > 128) return nullptr;
  std::memcpy(path + n, name, name_len + 1);
  return tmq_port_FileOpen(path, "rb");
}

// Answers the kit with -1 for success and 0 for failure, as TtsReadMemory does.
int32_t tmq_voice_TtsReadFile(void* file, void* destination, uint32_t offset, uint32_t size) {
  if (file == nullptr || destination == nullptr) return 0;
  // The seek takes a signed offset, so anything above INT32_MAX is refused before the cast.
  if (offset > INT32_MAX || tmq_port_FileSeek(file, static_cast<int32_t>(offset), 0) != 0) return 0;
  // A short read is a failed read: the kit must not take unread bytes.
  return size == 0 || tmq_port_FileRead(destination, size, 1, file) == 1 ? -1 : 0;
}

int32_t tmq_voice_TtsReadMemory(void* image, void* destination, uint32_t offset, uint32_t size) {
  if (destination == nullptr || image == nullptr) return 0;
  const uint64_t length = image_length(static_cast<const uint8_t*>(image));
  // Added in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass the
  // check.
  if (uint64_t{offset} + size > length) return 0;
  std::memcpy(destination, static_cast<const uint8_t*>(image) + offset, size);
  return -1;
}

// The low byte of the format code is the rate in kHz, and a high byte of 2 means 16 bits. 0x0210
// gives 16000 Hz, 16 bits, 2 bytes per sample and 32000 bytes per second, always PCM with one
// channel.
void tmq_voice_BuildWavHeader(uint8_t* h, uint32_t sampleBytes, uint16_t formatCode) {
  const uint32_t rate = (formatCode & 0xFFu) * 1000u;
  const uint16_t bits = (formatCode >> 8) == 2 ? 16 : 8;
  const uint16_t align = bits == 16 ? 2 : 1;
  ByteWriter w(h, kWavHeader);
  w.bytes("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 8000 sample bytes give 8036. Without samples
  // it is 0.
  w.u32(sampleBytes != 0 ? sampleBytes + 36 : 0);
  w.bytes("WAVEfmt ", 8);
  w.u32(16);
  w.u16(1);
  w.u16(1);
  w.u32(rate);
  w.u32(align * rate);
  w.u16(align);
  w.u16(bits);
  w.bytes("data", 4);
  w.u32(sampleBytes);
}

int32_t tmq_voice_TtsCollectOutput(void*, uint32_t formatCode, const void* data, uint32_t length) {
  TmqTtsState* t = &g_tts;
  // output is null outside SynthToBuffer, so samples that arrive at any other time are ignored.
  if (t->output == nullptr || data == nullptr) return 0;
  // Samples go behind the space kept for the header, so a capacity of 1000 takes 956 bytes of
  // them. A piece that does not fit is left out whole.
  if (int64_t{kWavHeader} + t->collected + length <= t->capacity) {
    std::memcpy(t->output + kWavHeader + t->collected, data, length);
    t->collected += static_cast<int32_t>(length);
    t->formatCode = static_cast<uint16_t>(formatCode);
  }
  return 0;
}

// Passes samples straight on to the wave-out buffers; -1 reports a failed write to the kit.
int32_t tmq_voice_TtsStreamOutput(void*, uint32_t, const void* data, uint32_t length) {
  if (length > INT32_MAX) return -1;
  return tmq_voice_WaveWrite(data, static_cast<int32_t>(length)) != 0 ? -1 : 0;
}

// Serves both the first creation and a change of voice. Without dictionary mode an existing
// instance is kept and only its speaker id changes; in dictionary mode a new instance is built
// around the new speaker image.
int tmq_voice_TtsCreate(int voiceType) {
  if (!ready()) return TMQ_VOICE_NOT_READY;
  if (dictionary_mode() && g_tts.instance != nullptr) {
    // The old instance must end before its heap is wiped and its speaker image overwritten.
    plat::tts_Exit(g_tts.instance);
    g_tts.instance = nullptr;
    const int32_t heap = g_tts.settings != nullptr ? g_tts.settings->heapSize : 128000;
    if (g_tts.heap != nullptr && heap > 0) std::memset(g_tts.heap, 0, static_cast<size_t>(heap));
    reset_descriptor(&g_tts.resources[0]);
    reset_descriptor(&g_tts.resources[1]);
  }
  const Speaker sp = speaker_of(voiceType);
  int result = 0;
  if (dictionary_mode()) result = load_resource_image(&g_tts.resources[2], sp.file, true);
  if (g_tts.instance == nullptr && result == 0) {
    const int32_t heap = g_tts.settings != nullptr ? g_tts.settings->heapSize : 128000;
    plat::tts_Create(&g_tts.instance, g_tts.heap, static_cast<uint32_t>(heap > 0 ? heap : 0), nullptr, g_tts.resources,
                     dictionary_mode() ? 3 : 1, 0);
    if (g_tts.instance != nullptr) {
      g_tts.outputMode = speech_thread_mode() ? 1 : 0;
      set_initial_params();
    }
  }
  if (g_tts.instance != nullptr) plat::tts_SetParam(g_tts.instance, 1280, sp.id);
  return result;
}

// Keeps the pathBlock and settings pointers without copying, so both must stay valid until
// TtsDestroy. The state is overwritten, not released, so an earlier initialisation has to be
// destroyed first.
int tmq_voice_TtsInit(const char* pathBlock, uint16_t folderLength, int voiceType, TmqVoiceSettings* settings) {
  if (tmq_voice_ReadyCore() == nullptr || pathBlock == nullptr) return TMQ_VOICE_NOT_READY;
  g_tts = TmqTtsState{};
  g_tts.pathBlock = pathBlock;
  g_tts.folderLength = folderLength;
  g_tts.settings = settings;
  if (int r = load_dictionaries(); r != 0) {
    // Releases whatever was loaded before the failure and makes ready() false again.
    tmq_voice_TtsDestroy();
    return r;
  }
  return tmq_voice_TtsCreate(voiceType);
}

void tmq_voice_TtsDestroy() {
  // The kit goes first, as it works on the heap and resources released below.
  if (g_tts.instance != nullptr) plat::tts_Exit(g_tts.instance);
  g_tts.instance = nullptr;
  close_descriptor(&g_tts.resources[0], false);
  close_descriptor(&g_tts.resources[1], false);
  close_descriptor(&g_tts.resources[2], true);
  if (g_tts.heap != nullptr) tmq_port_Free(g_tts.heap);
  if (g_tts.speakerBuffer != nullptr) tmq_port_Free(g_tts.speakerBuffer);
  g_tts = TmqTtsState{};
}

// size brings in the capacity and takes back the bytes of the whole WAV image, or 0 on failure.
// The kit delivers samples through TtsCollectOutput during the call; an instance set up for
// streaming collects none, so the call returns -1.
int tmq_voice_SynthToBuffer(const char16_t* text, uint8_t* buffer, int32_t* size) {
  if (!ready()) {
    if (size != nullptr) *size = 0;
    return TMQ_VOICE_NOT_READY;
  }
  if (text == nullptr || buffer == nullptr || size == nullptr || *size < kWavHeader) {
    if (size != nullptr) *size = 0;
    return -1;
  }
  g_tts.output = buffer;
  g_tts.formatCode = 0;
  g_tts.collected = 0;
  g_tts.capacity = *size;
  std::memset(buffer, 0, kWavHeader);
  const uint32_t status = g_tts.instance != nullptr ? plat::tts_SynthText(g_tts.instance, text, -1) & 0xFFFF : 1;
  g_tts.output = nullptr;
  if (status == 0 && g_tts.collected > 4) {
    // Rounds down to a multiple of 4: 1003 collected bytes become 1000, and size becomes 1044.
    g_tts.collected &= ~3;
    tmq_voice_BuildWavHeader(buffer, static_cast<uint32_t>(g_tts.collected), g_tts.formatCode);
    *size = g_tts.collected + kWavHeader;
    return 0;
  }
  *size = 0;
  return -1;
}

// Where the samples go depends on the output function the instance was created with. play_items
// uses this to fill the wave-out buffers.
int tmq_voice_TtsSpeak(const char16_t* text) {
  if (!ready()) return TMQ_VOICE_NOT_READY;
  if (g_tts.instance == nullptr || text == nullptr) return -1;
  return (plat::tts_SynthText(g_tts.instance, text, -1) & 0xFFFF) == 0 ? 0 : -1;
}

// StopSpeech calls this to cut off a text that the speech thread may be speaking at that moment.
void tmq_voice_TtsStop() {
  if (g_tts.instance != nullptr) plat::tts_Stop(g_tts.instance);
}

int tmq_voice_SetTtsOption(intptr_t value) {
  if (!ready() || g_tts.instance == nullptr) return TMQ_VOICE_NOT_READY;
  return static_cast<int>(plat::tts_SetParam(g_tts.instance, 770, value) & 0xFFFF);
}

int tmq_voice_GetTtsOption() {
  if (!ready() || g_tts.instance == nullptr) return TMQ_VOICE_NOT_READY;
  intptr_t v = 0;
  // 65535 means the kit refused the query; otherwise the value itself is returned.
  if ((plat::tts_GetParam(g_tts.instance, 770, &v) & 0xFFFF) != 0) return 65535;
  return static_cast<int>(v);
}

// A value set here lasts only as long as the instance. In dictionary mode a change of voice
// creates a new one, which starts again from set_initial_params.
int tmq_voice_SetTtsParam(uint32_t id, intptr_t value) {
  if (!ready() || g_tts.instance == nullptr) return TMQ_VOICE_NOT_READY;
  return static_cast<int>(plat::tts_SetParam(g_tts.instance, id, value) & 0xFFFF);
}

int tmq_voice_GetTtsParam(uint32_t id, intptr_t* value) {
  if (!ready() || g_tts.instance == nullptr) return TMQ_VOICE_NOT_READY;
  return static_cast<int>(plat::tts_GetParam(g_tts.instance, id, value) & 0xFFFF);
}
