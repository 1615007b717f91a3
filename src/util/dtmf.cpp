/*
 * Listens for telephone keypad tones by running eight Goertzel resonators over a block of samples
 * and reading which two ring. Decoding first measures the extremes of the whole recording, which
 * scale each block. The scan then moves in steps of 10 samples to the first block holding a digit,
 * and from there tests one block per tenth of a second.
 */
#include "util/dtmf.h"

#include <cmath>

namespace {

// Four row tones, then four column tones, both ascending; detection derives row and column from
// these positions.
constexpr double kFreqs[8] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};

// The 8000 is the sample rate, so the rate given to the scan changes only its step, not the tones
// looked for.
struct Coefficients {
  double c[8];
  Coefficients() {
    for (int i = 0; i < 8; ++i) c[i] = 2.0 * std::cos(2.0 * 3.141592653589793 * kFreqs[i] / 8000.0);
  }
};

const Coefficients& Coeffs() {
  static const Coefficients k;
  return k;
}

// Digit by (row 0..3, column 0..3); -1 where the pair names no digit.
constexpr int kDigits[4][4] = {{1, 2, 3, -1}, {4, 5, 6, -1}, {7, 8, 9, -1}, {-1, 0, -1, -1}};

}  // namespace

int32_t tmq_port_DtmfDetect(const int16_t* samples, int32_t largest, int32_t smallest) {
  if (!samples) return -1;
  const Coefficients& k = Coeffs();
  double q1[8] = {}, q2[8] = {};
  for (int n = 0; n < kTmqDtmfBlock; ++n) {
    const double s = samples[n];
    // Normalised sample; a zero divisor gives no signal (silence).
    double x = 0.0;
    // Each half wave is divided by its own extreme, so the power threshold doesn't depend on
    // loudness.
    if (s > 0) {
      if (largest != 0) x = s / largest;
    } else if (smallest != 0) {
      x = s / -static_cast<double>(smallest);
    }
    for (int i = 0; i < 8; ++i) {
      const double q0 = x + k.c[i] * q1[i] - q2[i];
      q2[i] = q1[i];
      q1[i] = q0;
    }
  }
  int present[2];
  int found = 0;
  for (int i = 0; i < 8; ++i) {
    // Squared strength of the tone: amplitude 0.5 gives about (0.5 * 205 / 2)^2, or 2600, so 100
    // asks for an amplitude near 0.1.
    const double power = q1[i] * q1[i] + q2[i] * q2[i] - k.c[i] * q1[i] * q2[i];
    if (power > 100.0) {
      if (found == 2) return -1;
      present[found++] = i;
    }
  }
  if (found != 2) return -1;
  const int row = present[0], col = present[1] - 4;
  // Indexes ascend, so two row tones make col negative and two column tones make row exceed 3. 770
  // with 1336 Hz is 1 and 5: row 1, column 1, digit 5.
  if (row > 3 || col < 0) return -1;
  return kDigits[row][col];
}

void tmq_port_DtmfScan(int32_t rate, int32_t sample_count, const int16_t* samples, int32_t largest,
                       int32_t smallest, int32_t digit_limit, char* text) {
  if (!text) return;
  text[0] = 0;
  if (!samples || rate <= 0 || sample_count < kTmqDtmfBlock) return;
  const int32_t step = rate / 10;
  if (step <= 0) return;
  const int32_t steps = sample_count / step;
  int32_t pos = 0;
  for (;; pos += 10) {
    if (pos + kTmqDtmfBlock > sample_count) return;
    if (tmq_port_DtmfDetect(samples + pos, largest, smallest) >= 0) break;
  }
  int32_t n = 0;
  if (step > 400) {
    // Windows without a digit are skipped, and a tone lasting three windows writes its digit three
    // times.
    for (int32_t taken = 0; pos + kTmqDtmfBlock < sample_count && taken <= steps; pos += step, ++taken) {
      const int32_t d = tmq_port_DtmfDetect(samples + pos, largest, smallest);
      if (d >= 0 && n < digit_limit) text[n++] = static_cast<char>('0' + d);
    }
  }
  text[n] = 0;
}

int32_t tmq_port_DtmfDecode(const int16_t* samples, int32_t byte_count, char* text) {
  if (!text) return 0;
  text[0] = 0;
  if (!samples || byte_count <= 0) return 0;
  const int32_t count = byte_count / 2;
  int32_t largest = -32768, smallest = 32767;
  for (int32_t i = 0; i < count; ++i) {
    if (samples[i] > largest) largest = samples[i];
    if (samples[i] < smallest) smallest = samples[i];
  }
  tmq_port_DtmfScan(8000, count, samples, largest, smallest, kTmqDtmfMaxDigits, text);
  return 0;
}
