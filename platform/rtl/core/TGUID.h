#pragma once

#include <cstdint>

#include "String.h"

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};
};

// Fills AGuid with a random (version 4, RFC 4122 variant) GUID from the operating system's
// random source. Returns 0 on success and a negative code when the source fails, leaving AGuid
// all zero.
int CreateGUID(TGUID& AGuid);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": 38 characters, upper-case hex.
String GUIDToString(const TGUID& AGuid);
