// Reading the runner's side of the journal: members of an event's fields.
#pragma once

#include <string>

namespace launcher {

// The value of a top-level member of a JSON object's inside (the fields of a
// journal event) when it is a string, unescaped to UTF-8; false when the member
// is absent, not a string, or the text is not well formed up to it.
bool JsonStringMember(const std::string& fields, const std::string& name, std::string* out);

}  // namespace launcher
