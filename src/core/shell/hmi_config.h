// The configuration record TmqHmiConfig and its enciphered container: found in
// the program folder (or named by the path file "NaviConfig.qvd"), checked,
// deciphered, normalised and kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/shell/config_fields.h"

// Load status of tmq_hmi_LoadConfig.
enum : int {
  TMQ_HMI_CONFIG_OK = 0,
  TMQ_HMI_CONFIG_NO_MEMORY = 1,
  TMQ_HMI_CONFIG_INVALID = 11,
};

// Allocates, loads and normalises the record: 0, 1 (no memory) or 11 (no valid
// container; the record stays allocated, zero but for the scheme fields).
int tmq_hmi_LoadConfig(const char* programFolder, const char* schemeName, int schemeSwitch);
// Frees the record; harmless without one.
void tmq_hmi_FreeConfig();
// The record (1648 bytes) or null before the load.
uint8_t* tmq_hmi_Config();

// Finds, checks and deciphers the container into the record: 0 or -1.
int tmq_hmi_LoadConfigFile(const char* programFolder, uint8_t* record);
// Reads and checks a whole container from an open file into the record: 0 or -1.
int tmq_hmi_ReadConfigContainer(FILE* file, uint8_t* record);
// The same over a container in memory (size bytes); the record receives the
// record-length bytes the header declares. 0 or -1.
int tmq_hmi_ParseConfigContainer(const uint8_t* data, size_t size, uint8_t* record);
// The path file "NaviConfig.qvd" of the program folder: its first line, at most
// capacity-1 bytes, terminated, without its line end. 1 when a path was read.
int tmq_hmi_ReadConfigPath(char* buffer, int capacity, const char* programFolder);
// The load's normalisation steps over a record (roots, colour depth, flags...).
void tmq_hmi_NormaliseConfig(uint8_t* record, const char* programFolder);

// Field access on the loaded record; 0 (or "") without one.
uint8_t tmq_hmi_CfgU8(int offset);
uint16_t tmq_hmi_CfgU16(int offset);
int16_t tmq_hmi_CfgI16(int offset);
int32_t tmq_hmi_CfgI32(int offset);
// A GBK text field of the record (always terminated inside its field).
const char* tmq_hmi_CfgText(int offset);
