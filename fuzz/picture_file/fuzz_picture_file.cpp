// Picture files "NAVIIMG%s.QVD" with the picture directory of the data set.
// Input: a bundle of a data set folder's picture files, normally "NAVIMAP.QVD"
// (the main package file holding the directory) and "NAVIIMG07S.QVD". The
// picture reader is started for the first set and for a set by screen size;
// every picture entry is read by index (unpacked and raw) and pictures are
// loaded by view id, kind and selector.
#include <string>
#include <vector>

#include "dal/aux_db/picture_files.h"
#include "dal/aux_db/pictures.h"
#include "dal_engine.h"
#include "fuzz_util.h"

namespace {

constexpr int32_t kMaxIndex = 64;

void ReadPictures(TmqDalWork* w) {
  std::vector<uint8_t> buffer(64 * 1024);
  uint8_t head[64];
  tmq_dal_read_picture_head(w, head, sizeof head);
  for (int32_t index = 0; index <= kMaxIndex; ++index) {
    uint8_t entry[kTmqPictureEntrySize];
    if (tmq_dal_get_picture_entry(index, entry) != 0 && index > 8) break;
    TmqPictureInfo info{};
    info.buffer = buffer.data();
    info.capacity = int32_t(buffer.size());
    tmq_dal_read_picture_data(w, index, &info);
    info.buffer = buffer.data();
    info.capacity = 100;
    tmq_dal_read_picture_data(w, index, &info);
    info.buffer = buffer.data();
    info.capacity = int32_t(buffer.size());
    tmq_dal_read_picture_raw(index, &info);
  }
  for (int32_t id : {1001, 1002, 1003, 1004, 0, -1})
    for (int kind : {10, 20, 0})
      for (int selector : {0, 2, 16}) {
        TmqPictureInfo info{};
        info.buffer = buffer.data();
        info.capacity = int32_t(buffer.size());
        tmq_dal_load_picture(id, kind, selector, &info);
        info.buffer = buffer.data();
        info.capacity = int32_t(buffer.size());
        tmq_dal_load_picture_record(id, kind, selector, &info);
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const std::string dir = fuzz::FreshDir("picture_file");
  fuzz::WriteBundle(dir, data, size);
  fuzz::DalEngine engine(dir);
  TmqDalWork* w = engine.work;
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  if (tmq_dal_init_picture_reader(0, 0) == 0) ReadPictures(w);
  if (tmq_dal_init_picture_reader(200, 150) == 0) ReadPictures(w);
  tmq_dal_close_picture_reader(w);
  return 0;
}
