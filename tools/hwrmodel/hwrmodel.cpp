// hwrmodel: builds the handwriting recogniser's model from open sources and
// writes it as a C++ source file of the constant model data.
//
//   hwrmodel OUT.cpp UNIHAN_DIR FONT[:FACE]...
//
// The classes (class_layout.cpp) come from the GB character sets, Unihan's
// stroke counts and variants, the kana blocks and synthetic gestures; every
// class is trained from the glyphs of the given fonts, rendered, thinned and
// traced into pen strokes (glyph_strokes.cpp), two samples a font (one
// clean, one distorted). A class no font has a glyph for keeps code 0 and is
// never returned.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "class_layout.h"
#include "glyph_strokes.h"
#include "hwr/ink_features.h"
#include "model_training.h"

namespace {
using namespace hwrmodel;

constexpr int kSamplesPerFont = 2;
constexpr int kGestureSamples = 12;
constexpr int kThreads = 4;

// Passes one pen input through the hwr functions for storing input and computing features, and
// appends the result to out. Returns false and adds nothing when the input is too short or fewer
// than two pairs are stored.
bool AddSample(const std::vector<int16_t>& input, int32_t cls, std::vector<Sample>& out, hwr::FeatureWork& work) {
  if (input.size() < 4) return false;
  std::vector<int16_t> stored(2 * hwr::kMaxInputPairs);
  std::vector<int16_t> padded(input);
  // Filling up with -2 gives a reader of up to kMaxInputPairs pairs end markers instead of the end
  // of the buffer; a longer input keeps its length.
  padded.resize(std::max<size_t>(padded.size(), 2 * hwr::kMaxInputPairs), -2);
  const int32_t n = hwr::tmq_hwr_StoreInput(padded.data(), stored.data());
  if (n < 2) return false;
  hwr::InkGeometry g;
  // The trained data is null because it does not exist yet; only the stroke and zone tables are
  // supplied. The object is constant and its static initialisation is thread-safe, so the sampling
  // threads can share it.
  static const hwr::TmqHwrModel model{nullptr, hwr::kStrokeLow, hwr::kStrokeHigh, hwr::kScanDescriptors,
                                      hwr::kZoneDescriptors};
  hwr::tmq_hwr_FeaturesOf(model, stored.data(), n, work, g);
  Sample s;
  s.cls = cls;
  // The features are copied out because the caller reuses work for its next sample.
  std::memcpy(s.features, work.features, sizeof s.features);
  out.push_back(s);
  return true;
}

// The cast to long matches the %ld format for every element type, including the 8-bit ones. The
// comma after the last value is valid in a C++ initialiser.
template <typename T>
void WriteArray(std::FILE* f, const T* values, size_t n) {
  std::fputs("{", f);
  for (size_t i = 0; i < n; ++i) {
    std::fprintf(f, "%ld,", static_cast<long>(values[i]));
    if (i % 32 == 31) std::fputs("\n", f);
  }
  std::fputs("}", f);
}

// Both dimensions are deduced from the array itself, so the output always has the member's full
// size.
template <typename T, size_t R, size_t C>
void WriteMatrix(std::FILE* f, const T (&m)[R][C]) {
  std::fputs("{", f);
  for (size_t r = 0; r < R; ++r) {
    WriteArray(f, m[r], C);
    std::fputs(",\n", f);
  }
  std::fputs("}", f);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hwrmodel OUT.cpp UNIHAN_DIR FONT[:FACE]...\n");
    return 2;
  }
  // Without Unihan every Chinese class takes 10 strokes and has no variants;
  // without fonts only the gestures are trained.
  UnihanData unihan;
  if (!ReadUnihan(argv[2], unihan))
    std::fprintf(stderr, "hwrmodel: no Unihan files in %s; stroke counts estimated, no variants\n", argv[2]);
  std::vector<std::unique_ptr<GlyphFont>> fonts;
  for (int i = 3; i < argc; ++i) {
    std::string path = argv[i];
    int face = 0;
    // The last colon separates the face index: fonts.ttc:2 gives fonts.ttc and face 2. A path that
    // itself contains a colon therefore needs an explicit face, such as :0.
    if (const size_t colon = path.rfind(':'); colon != std::string::npos) {
      face = std::atoi(path.c_str() + colon + 1);
      path.resize(colon);
    }
    auto font = std::make_unique<GlyphFont>(path, face);
    if (font->ok()) fonts.push_back(std::move(font));
    else std::fprintf(stderr, "hwrmodel: %s not readable, skipped\n", path.c_str());
  }
  auto has = [&](uint32_t c) {
    for (const auto& f : fonts)
      if (f->has(c)) return true;
    return false;
  };
  // The first font that yields strokes decides the count. Stepping by two counts each -1, -1 pair
  // once, so three strokes give 3; the coordinate offset keeps points from being counted. Without
  // a traceable glyph the answer is 1.
  auto strokesOf = [&](uint32_t c) {
    for (const auto& f : fonts) {
      const std::vector<int16_t> in = GlyphInput(*f, c);
      if (in.empty()) continue;
      int n = 0;
      for (size_t i = 0; i < in.size(); i += 2) n += in[i] == -1;
      return n;
    }
    return 1;
  };
  const ClassLayout layout = BuildLayout(unihan, has, strokesOf);

  // Samples, class by class on a few threads (each with its own fonts).
  std::vector<std::string> fontArgs(argv + 3, argv + argc);
  // Sized before the threads start and not resized while they run. Each class belongs to one
  // thread, so the inner vectors are filled without a lock.
  std::vector<std::vector<Sample>> perClass(hwr::kClassCount);
  auto sampleClasses = [&](int part) {
    // Rendering changes the state of a face, so the fonts opened above cannot be shared between
    // the threads.
    std::vector<std::unique_ptr<GlyphFont>> own;
    for (const std::string& arg : fontArgs) {
      std::string path = arg;
      int face = 0;
      if (const size_t colon = path.rfind(':'); colon != std::string::npos) {
        face = std::atoi(path.c_str() + colon + 1);
        path.resize(colon);
      }
      auto font = std::make_unique<GlyphFont>(path, face);
      if (font->ok()) own.push_back(std::move(font));
    }
    auto work = std::make_unique<hwr::FeatureWork>();
    // Part 1 takes classes 1, 5, 9 and so on, which spreads the stroke-count groups evenly over
    // the threads.
    for (int c = part; c < hwr::kClassCount; c += kThreads) {
      const uint32_t code = layout.source[static_cast<size_t>(c)];
      if (code == 0) continue;
      // The seed depends on the class alone, so the samples are the same whatever the number or
      // timing of the threads.
      std::mt19937 rng(static_cast<uint32_t>(c) * 7919u + 1u);
      std::vector<Sample>& out = perClass[static_cast<size_t>(c)];
      if (c >= hwr::kGroupStart[11]) {
        const auto shape = GestureShape(c - hwr::kGroupStart[11]);
        for (int s = 0; s < kGestureSamples; ++s) {
          Stroke stroke;
          for (size_t i = 0; i + 1 < shape.size(); ++i)
            for (int k = 0; k < 10; ++k) {
              const auto [x0, y0] = shape[i];
              const auto [x1, y1] = shape[i + 1];
              // Each segment gives its start and nine inner points; its end comes from the next
              // segment, or from the push after the loop. An edge from 0 to 100 yields 0, 10 and
              // so on to 90.
              stroke.points.push_back({x0 + (x1 - x0) * k / 10, y0 + (y1 - y0) * k / 10});
            }
          stroke.points.push_back(shape.back());
          Jitter j;
          j.rng = &rng;
          j.scale = 0.15;
          j.wobble = 3;
          // The shape is already in pad units, hence scale 1. The first sample is clean and the
          // other eleven are distorted more strongly than glyphs, as no fonts add variety here.
          AddSample(StrokesToInput({stroke}, 1, s == 0 ? Jitter{} : j), c, out, *work);
        }
      } else {
        for (const auto& f : own) {
          // The glyph is traced once per font and both samples are made from the same strokes; an
          // empty trace adds none.
          const std::vector<Stroke> strokes = GlyphStrokes(*f, code);
          for (int s = 0; s < kSamplesPerFont && !strokes.empty(); ++s) {
            Jitter j;
            if (s > 0) j.rng = &rng;
            AddSample(GlyphStrokesInput(strokes, j), c, out, *work);
          }
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) threads.emplace_back(sampleClasses, k);
  // All threads must finish before perClass is read.
  for (std::thread& th : threads) th.join();
  std::vector<Sample> samples;
  int trained = 0;
  std::vector<bool> sampled(hwr::kClassCount, false);
  for (int c = 0; c < hwr::kClassCount; ++c) {
    const std::vector<Sample>& v = perClass[static_cast<size_t>(c)];
    // Appending in class order keeps the samples of a class together; TrainProjection finds its
    // classes as runs of equal cls.
    samples.insert(samples.end(), v.begin(), v.end());
    sampled[static_cast<size_t>(c)] = !v.empty();
    trained += !v.empty();
  }
  perClass.clear();
  // Static storage keeps these large tables off the stack.
  static hwr::TmqHwrTrained t;
  std::memset(&t, 0, sizeof t);
  for (int g = 0; g < hwr::kGroupCount; ++g) {
    t.groupMask[g] = static_cast<int16_t>(hwr::kGroupBits[g]);
    t.bucketCount[g] = hwr::kGroupBuckets[g];
    std::memcpy(t.cumulative[g], layout.cumulative[g], sizeof t.cumulative[g]);
  }
  TrainProjection(samples, t);
  // This must follow TrainProjection, since the samples are projected with the weights, products
  // and bias it stores in t.
  TrainPrototypes(samples, t);
  // The byte counts come from the destination arrays, so the layout's vectors must hold at least
  // that many entries.
  std::memcpy(t.simplifiedCodes, layout.simplified.data(), sizeof t.simplifiedCodes);
  std::memcpy(t.tradToSimplified, layout.tradToSimplified.data(), sizeof t.tradToSimplified);
  std::memcpy(t.traditionalCodes, layout.traditional.data(), sizeof t.traditionalCodes);
  std::memcpy(t.pairsFirst, layout.pairsFirst, sizeof t.pairsFirst);
  std::memcpy(t.pairsSecond, layout.pairsSecond, sizeof t.pairsSecond);
  // Classes without a sample have no character.
  for (int c = 0; c < hwr::kClassCount; ++c)
    if (!sampled[static_cast<size_t>(c)]) {
      t.simplifiedCodes[c] = 0;
      if (c < hwr::kTradTableCount) t.traditionalCodes[c] = 0;
      // This table is indexed from kTradFirst, so class kTradFirst + 3 clears entry 3.
      if (c >= hwr::kTradFirst && c < hwr::kTradFirst + hwr::kTradCount) t.tradToSimplified[c - hwr::kTradFirst] = 0;
    }

  // The output is written beside its target and renamed at the end, so a failed run does not leave
  // a half-written source file under the final name.
  const std::string tmp = std::string(argv[1]) + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "hwrmodel: cannot write %s\n", tmp.c_str());
    return 1;
  }
  std::fprintf(f, "// Generated by tools/hwrmodel from %zu fonts: %d classes trained, %zu samples.\n",
               fonts.size(), trained, samples.size());
  std::fputs("#include \"hwr/hwr_model.h\"\n\nconst hwr::TmqHwrTrained hwr::kHwrTrained = {\n", f);
  // The initialiser names no members, so these writes must follow the member order of
  // hwr::TmqHwrTrained.
  WriteArray(f, t.groupMask, hwr::kGroupCount);
  std::fputs(",\n", f);
  WriteArray(f, t.bucketCount, hwr::kGroupCount);
  std::fputs(",\n", f);
  WriteMatrix(f, t.cumulative);
  std::fputs(",\n", f);
  WriteArray(f, t.bias, hwr::kSampleDims);
  std::fputs(",\n", f);
  WriteMatrix(f, t.product);
  std::fputs(",\n", f);
  WriteMatrix(f, t.weights1);
  std::fputs(",\n", f);
  WriteMatrix(f, t.weights2);
  std::fputs(",\n", f);
  WriteMatrix(f, t.prototypes);
  std::fputs(",\n", f);
  WriteArray(f, t.simplifiedCodes, hwr::kClassCount);
  std::fputs(",\n", f);
  WriteArray(f, t.tradToSimplified, hwr::kTradCount);
  std::fputs(",\n", f);
  WriteArray(f, t.traditionalCodes, hwr::kTradTableCount);
  std::fputs(",\n", f);
  WriteArray(f, t.pairsFirst, hwr::kPairCount + 1);
  std::fputs(",\n", f);
  WriteArray(f, t.pairsSecond, hwr::kPairCount + 1);
  std::fputs("};\n", f);
  // fclose comes first because it flushes the buffered output and may report a write error; the
  // rename then happens only for a completely written file.
  if (std::fclose(f) != 0 || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "hwrmodel: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("hwrmodel: %d classes trained from %zu samples\n", trained, samples.size());
  return 0;
}
