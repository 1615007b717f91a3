// DES block cipher (all tables as published) in electronic-codebook mode over
// 8-byte blocks, with this system's bit numbering: DES bit k is bit (k-1)%8 of
// byte (k-1)/8 counted from the least significant bit, and each S-box value is
// laid into the round output least significant bit first.
#pragma once

#include <cstdint>

// Deciphers ceil(length / 8) blocks with the built-in key; 1 on success, 0 for
// a missing buffer or a zero length. Both buffers hold whole blocks.
int32_t tmq_des_Cipher(uint8_t* output, const uint8_t* input, int32_t length);
int32_t tmq_des_CipherWithKey(uint8_t* output, const uint8_t* input, int32_t length, const uint8_t* key);
// The enciphering direction, for the tools that write enciphered files.
int32_t tmq_des_EncipherWithKey(uint8_t* output, const uint8_t* input, int32_t length, const uint8_t* key);
int32_t tmq_des_Encipher(uint8_t* output, const uint8_t* input, int32_t length);

// The key setting behind tmq_des_Cipher: null restores the built-in default.
void tmq_des_SetBuiltinKey(const uint8_t* key);
void tmq_des_GetBuiltinKey(uint8_t key[8]);

// Textbook DES of one block (FIPS 46-3 bit numbering), for checking the
// tables against published test vectors.
void tmq_des_TextbookBlock(uint8_t out[8], const uint8_t in[8], const uint8_t key[8], int decipher);
