// The engine's online request records as the local online server reads them
// (tools/online_server): the link's frame head and the request record of the
// type the head names. Input: the bytes of one request frame.
#include <string>

#include "answers.h"
#include "platform/online_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::OnlineFrameHead head;
  if (!plat::online_frame_parse_head(data, size, &head) || size - plat::kOnlineFrameHead < head.length) return 0;
  online_server::Request request;
  std::string why;
  online_server::ParseRequest(head.word, data + plat::kOnlineFrameHead, head.length, &request, &why);
  return 0;
}
