// A read scope: while one is open on a thread, the cells that readers fetch
// through TmqDalHeldCell stay held until the scope closes, so a burst of small
// reads (a map-matching fix reads every nearby link several times) fetches and
// gives back each cell once. A cell is shared only while it is held; the scope
// keeps a few cells and gives back an idle one to make room.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

inline constexpr int kTmqDalScopeCells = 8;

struct TmqDalScopedCell {
  TmqDalWork* work;  // null: the slot is empty
  int32_t id, kind;
  int32_t users;  // TmqDalHeldCells reading it now
  TmqDalCell cell;
};

class TmqDalCellScope {
 public:
  TmqDalCellScope();
  ~TmqDalCellScope();
  TmqDalCellScope(const TmqDalCellScope&) = delete;
  TmqDalCellScope& operator=(const TmqDalCellScope&) = delete;
  // Gives back every idle cell kept (a reader that changes the data set calls it).
  void drop();

 private:
  bool outer_;
};

// Fetches the cell through the scope open on this thread: a copy of the kept
// cell and its slot (>= 0), or -1 in *slot when no scope is open or no slot is
// free (the caller then holds the cell itself).
int tmq_dal_scope_get_cell(int32_t id, int32_t kind, TmqDalCell* cell, int* slot);
// Ends one reader's use of a kept cell.
void tmq_dal_scope_put_cell(int slot);
