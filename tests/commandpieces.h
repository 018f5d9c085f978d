// commandpieces.h: a command template with its values, for the tests of
// the quoting rules.
#pragma once

#include <string>
#include <vector>

#include "platform/dosservices.h"

// The template split at each "@V@", the value standing there.
inline std::vector<DosCommandPiece> Pieces(const std::string& commandTemplate,
                                           const std::string& value) {
  std::vector<DosCommandPiece> pieces(1);
  for (size_t at = 0; at < commandTemplate.size();) {
    if (commandTemplate.compare(at, 3, "@V@") == 0) {
      pieces.push_back({value, true});
      pieces.emplace_back();
      at += 3;
    } else {
      pieces.back().Text += commandTemplate[at++];
    }
  }
  return pieces;
}
