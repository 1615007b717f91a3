// The read scope of the data engine's cell fetch.
#include "dal/data_path/cell_scope.h"

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/work_area_setup.h"

namespace {

struct Scope {
  int depth = 0;
  TmqDalScopedCell cells[kTmqDalScopeCells] = {};
};

thread_local Scope t_scope;

void give_back(TmqDalScopedCell& c) {
  tmq_dal_release_cell_in(c.work, &c.cell);
  c = TmqDalScopedCell{};
}

}  // namespace

TmqDalCellScope::TmqDalCellScope() : outer_(t_scope.depth == 0) { ++t_scope.depth; }

TmqDalCellScope::~TmqDalCellScope() {
  --t_scope.depth;
  if (outer_) drop();
}

void TmqDalCellScope::drop() {
  for (TmqDalScopedCell& c : t_scope.cells)
    if (c.work != nullptr && c.users == 0) give_back(c);
}

int tmq_dal_scope_get_cell(int32_t id, int32_t kind, TmqDalCell* cell, int* slot) {
  *slot = -1;
  if (t_scope.depth == 0) return tmq_dal_get_cell(id, kind, cell);
  TmqDalWork* work = tmq_dal_current();
  int empty = -1, idle = -1;
  for (int i = 0; i < kTmqDalScopeCells; ++i) {
    TmqDalScopedCell& c = t_scope.cells[i];
    if (c.work == nullptr) {
      if (empty < 0) empty = i;
      continue;
    }
    if (c.work == work && c.id == id && c.kind == kind) {
      *cell = c.cell;
      ++c.users;
      *slot = i;
      return 0;
    }
    if (c.users == 0 && idle < 0) idle = i;
  }
  const int rc = tmq_dal_get_cell(id, kind, cell);
  if (rc != 0) return rc;
  // A full scope makes room by giving back an idle cell; with every kept cell in
  // use the caller holds this one itself.
  const int use = empty >= 0 ? empty : idle;
  if (use < 0) return 0;
  if (t_scope.cells[use].work != nullptr) give_back(t_scope.cells[use]);
  t_scope.cells[use] = TmqDalScopedCell{work, id, kind, 1, *cell};
  *slot = use;
  return 0;
}

void tmq_dal_scope_put_cell(int slot) {
  if (slot < 0 || slot >= kTmqDalScopeCells) return;
  TmqDalScopedCell& c = t_scope.cells[slot];
  if (c.users > 0) --c.users;
  // A reader that outlived the scope gives the cell back itself.
  if (c.users == 0 && c.work != nullptr && t_scope.depth == 0) give_back(c);
}
