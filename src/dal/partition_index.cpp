// The partition index of "NAVISTS.QVD" and the partition files (partition form).
#include "dal/engine.h"
#include "dal/data_files.h"

bool tmq_dal_partition_index_setup(TmqDalWork*) { return false; }
int tmq_dal_partition_has_file(const TmqDalWork*, int, int32_t, int) { return 0; }
int tmq_dal_find_unit_in_index(TmqDalWork*, int32_t, int32_t, TmqDalUnitPlace* place) {
  *place = TmqDalUnitPlace{-1, 0, 0, 0};
  return kTmqDalNoData;
}
TmqFile* tmq_dal_open_partition_file(TmqDalWork*, int32_t, int) { return nullptr; }
