// The launcher's script parser: any bytes parse or are refused with a line
// number; what parses reads the same again from the commands' own texts.
#include <cstdlib>
#include <string>

#include "launcher/script_parse.h"

// Parses the input, checks the resulting commands, rebuilds a script from their texts and parses
// that, then compares the two command lists; a broken rule aborts, while a properly refused input
// just returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  script::Script s;
  std::string error;
  if (!script::parse(ByteSpan(data, size), &s, &error)) {
    // A refusal must leave no commands behind, and its message must start with a digit from 1 to
    // 9.
    if (error.empty() || error[0] < '1' || error[0] > '9' || !s.commands.empty()) std::abort();
    return 0;
  }
  std::string again;
  int last = 0;
  for (const script::Command& c : s.commands) {
    // Lines must rise strictly from 1, so two commands sharing a line abort.
    if (c.line <= last || c.text.empty()) std::abort();
    if (c.op == script::Op::key && c.vk == 0) std::abort();
    last = c.line;
    // The newline keeps neighbouring commands apart. Gaps between commands are not rebuilt, so
    // line is left out of the comparison below.
    again += c.text + "\n";
  }
  script::Script t;
  const auto* bytes = reinterpret_cast<const uint8_t*>(again.data());
  if (!script::parse(ByteSpan(bytes, again.size()), &t, &error)) std::abort();
  // Equal counts keep t.commands[i] in range in the loop.
  if (t.commands.size() != s.commands.size()) std::abort();
  for (size_t i = 0; i < s.commands.size(); ++i) {
    const script::Command &a = s.commands[i], &b = t.commands[i];
    if (a.op != b.op || a.x != b.x || a.y != b.y || a.x2 != b.x2 || a.y2 != b.y2 || a.ms != b.ms ||
        a.notches != b.notches || a.vk != b.vk || a.name != b.name || a.pattern != b.pattern ||
        a.has_rect != b.has_rect || a.rect.x != b.rect.x || a.rect.w != b.rect.w || a.speed != b.speed ||
        a.lat != b.lat || a.lon != b.lon || a.metres != b.metres || a.min_m != b.min_m || a.max_m != b.max_m)
      std::abort();
  }
  return 0;
}
