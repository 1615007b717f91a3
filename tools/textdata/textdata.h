// Writers of the text data tables: the pinyin table "NAVIPY.QVD" (from the
// Unihan readings), the stroke input table and the simplified/traditional
// pair tables (as C++ sources built into the engine).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace textdata {

// Reads a text file, plain or bzip2-compressed (by the ".bz2" suffix).
bool ReadTextFile(const std::string& path, std::string* out, std::string* error);

// Initial letters (upper case, no repeats) of every BMP character that has a
// Mandarin reading in Unihan_Readings.
bool ReadUnihanInitials(const std::string& readings_path, std::map<char16_t, std::string>* out, std::string* error);

// Writes the pinyin table file: characters with one initial go into the
// character table, the others into the multi-reading chains.
bool WritePinyinTable(const std::map<char16_t, std::string>& initials, const std::string& path, std::string* error);

// Writes the C++ source of the map compiler's built-in first initials: runs of
// consecutive characters, each with the string of their first initial letters.
bool WriteFirstInitialsSource(const std::map<char16_t, std::string>& initials, const std::string& path,
                              std::string* error);

// Stroke sequences (letters h i j k l) of the GB2312 characters from a stroke
// dictionary whose lines are "character<TAB>strokes" with strokes in h s p n z.
bool ReadStrokeDict(const std::string& path, std::map<char16_t, std::string>* out, std::string* error);
// Writes the C++ source of the built-in stroke table.
bool WriteStrokeSource(const std::map<char16_t, std::string>& strokes, const std::string& path, std::string* error);

// Simplified -> traditional and traditional -> simplified pairs from
// Unihan_Variants, keys in U+4E00..U+9FA5, one partner per key.
bool ReadVariantPairs(const std::string& variants_path, std::vector<std::pair<char16_t, char16_t>>* simp_to_trad,
                      std::vector<std::pair<char16_t, char16_t>>* trad_to_simp, std::string* error);
bool WriteVariantSource(const std::vector<std::pair<char16_t, char16_t>>& simp_to_trad,
                        const std::vector<std::pair<char16_t, char16_t>>& trad_to_simp, const std::string& path,
                        std::string* error);

// Writes bytes to path through a temporary file beside it, fsync and rename.
bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace textdata
