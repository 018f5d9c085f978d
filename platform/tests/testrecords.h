// testrecords.h: the records that the tests of record files write: 13
// bytes, as in the index file, each "NAME" and its number, padded with zeros.
#pragma once

#include <cstdint>
#include <string>

constexpr int kSize = 13;

inline std::string Record(int n) {
  std::string record = "NAME" + std::to_string(n);
  record.resize(kSize, '\0');
  return record;
}

inline const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}
