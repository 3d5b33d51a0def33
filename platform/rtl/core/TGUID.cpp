/*
 * Draws random GUIDs and formats them as text, most significant byte first, so the digits follow
 * the order of the random bytes on any machine.
 */
#include "TGUID.h"

#include "OsServices.h"

int CreateGUID(TGUID& AGuid) {
  std::uint8_t bytes[16];
  if (!os::RandomBytes(bytes, sizeof bytes)) {
    AGuid = TGUID{};
    return -1;
  }
  // Sets the high half to 4 and keeps the low half: 0xB7 becomes 0x47, so D3 prints with a leading
  // 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  AGuid.D1 = static_cast<std::uint32_t>(bytes[0]) << 24 |
             static_cast<std::uint32_t>(bytes[1]) << 16 |
             static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  AGuid.D2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  AGuid.D3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) AGuid.D4[i] = bytes[8 + i];
  return 0;
}

String GUIDToString(const TGUID& AGuid) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String text;
  text.reserve(38);
  const auto put = [&text](std::uint32_t AValue, int ADigits) {
    // Starts at the highest digit and keeps leading zeros: 0x1F with 4 digits gives 001F.
    for (int shift = (ADigits - 1) * 4; shift >= 0; shift -= 4)
      text += kHex[(AValue >> shift) & 0xF];
  };
  text += u'{';
  put(AGuid.D1, 8);
  text += u'-';
  put(AGuid.D2, 4);
  text += u'-';
  put(AGuid.D3, 4);
  text += u'-';
  put(AGuid.D4[0], 2);
  put(AGuid.D4[1], 2);
  text += u'-';
  for (int i = 2; i < 8; ++i) put(AGuid.D4[i], 2);
  text += u'}';
  return text;
}
