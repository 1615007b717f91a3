// The online server's answers: the engine's request records read into a
// request, and the replies the server gives from its own data set (opened
// through the engine's data and search engines, so the online answers come
// from another data set than the card's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace online_server {

struct Request {
  int32_t type = 0;     // 2004 search, 2006 point query, 2007 district table
  int32_t service = 0;  // the search's service code
  std::vector<int32_t> codes;
  int32_t x = 0, y = 0;
  int32_t value = 0;  // the search radius, or the point query's radius
  int32_t start = 1;  // first result wanted (from 1)
  int32_t page = 0;   // results wanted
  std::u16string keyword;
  int32_t kind = 0;  // point query kind
  std::vector<std::pair<int32_t, int32_t>> route;  // the route ahead of an along-route search
};
// Reads a request record of the type; false (with why) when it is not one.
bool ParseRequest(int32_t type, const uint8_t* body, size_t size, Request* out, std::string* why);

struct Reply {
  int32_t status = 0;
  std::vector<uint8_t> body;
  std::string summary;  // one line for the log
};
// Opens the data set the answers come from: false when it does not open.
bool OpenData(const std::string& folder);
void CloseData();
Reply Answer(const Request& request);

}  // namespace online_server
