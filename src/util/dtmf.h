// DTMF tone decoder over signed 16-bit mono PCM at 8 kHz: the digits 0 to 9,
// one per 100 ms window while a tone pair lasts.
#pragma once

#include <cstdint>

inline constexpr int kTmqDtmfBlock = 205;
inline constexpr int kTmqDtmfMaxDigits = 128;

// text must hold kTmqDtmfMaxDigits + 1 bytes. Returns 0.
int32_t tmq_port_DtmfDecode(const int16_t* samples, int32_t byte_count, char* text);
void tmq_port_DtmfScan(int32_t rate, int32_t sample_count, const int16_t* samples, int32_t largest,
                       int32_t smallest, int32_t digit_limit, char* text);
// The digit in the block of kTmqDtmfBlock samples at samples, or -1.
int32_t tmq_port_DtmfDetect(const int16_t* samples, int32_t largest, int32_t smallest);
