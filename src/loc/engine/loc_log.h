// The positioning log sink: every positioning routine writes its diagnostic lines
// ("Time=%d,[routine] ...") here. By default the lines are discarded; a build or a
// test may install a writer. Positioning never depends on what the writer does.
#pragma once

using TmqLocLogWriter = void (*)(const char* line);

// Installs the writer (null: discard). Returns the previous one.
TmqLocLogWriter tmq_loc_SetLogWriter(TmqLocLogWriter writer);
// Formats the line for the installed writer; returns the format.
const char* tmq_loc_LogNull(const char* format, ...) __attribute__((format(printf, 1, 2)));
