// The data engine's one door to files. Everything the engine and its table store
// read or write goes through these few calls, so that moving to the platform
// layer's file services is a change in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TmqFile;

// Modes as the engine writes them: "rb", "r+b", "r+bc", "w+b", "w+bc", "wb".
// Backslashes in the path are folder separators. Null when the file does not open.
TmqFile* tmq_file_open(const char* path, const char* mode);
void tmq_file_close(TmqFile* file);
// Bytes read or written at the absolute offset; -1 on error.
int64_t tmq_file_read_at(TmqFile* file, int64_t offset, void* buffer, int64_t size);
int64_t tmq_file_write_at(TmqFile* file, int64_t offset, const void* buffer, int64_t size);
int64_t tmq_file_size(TmqFile* file);
int tmq_file_truncate(TmqFile* file, int64_t size);
int tmq_file_sync(TmqFile* file);
bool tmq_file_exists(const char* path);
// The last component of a path as the folder holds it (names match without
// regard to case); the path's own last component when nothing matches.
std::string tmq_file_held_name(const char* path);
// Names of the files in a folder that match a pattern: a path whose last
// component may hold '*' and '?', matched without regard to case; empty when
// the folder is missing.
std::vector<std::string> tmq_file_list(const char* pattern);
// The same for the folders in a folder.
std::vector<std::string> tmq_folder_list(const char* pattern);
// The same for files and folders alike, from one listing of the folder.
std::vector<std::string> tmq_entry_list(const char* pattern);
