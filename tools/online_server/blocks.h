// The online server's block answers (request code 2001): raster tiles of
// kind-16 quad keys, drawn from the server's own data set by the map
// renderer of tools/render and sent as PNG (the land colour left
// transparent, so the card's map shows through where the server has
// nothing), and the overlay features of kind-6 quad keys, as overlay
// blocks of the features file. Other keys are answered as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "answers.h"

namespace online_server {

// Opens the tile renderer on the data set with the style folder, and reads the
// overlay features file (empty: none). false with a message.
bool OpenBlocks(const std::string& data, const std::string& style, const std::string& overlay, std::string* error);
void CloseBlocks();
// The reply to one request record.
Reply AnswerBlocks(const uint8_t* body, size_t size);

}  // namespace online_server
