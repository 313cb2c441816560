// Little-endian coding of the numbers in the sound files, in one place. Every multi-byte number in
// an EWS, WAV or TAPE file is stored least significant byte first, whatever the machine's own
// order; the four-byte ids ("RIFF", "PARM", "TAPE") are compared byte for byte, case and blanks
// included.
#ifndef LOOPMIX_FORMATS_LITTLE_ENDIAN_H_
#define LOOPMIX_FORMATS_LITTLE_ENDIAN_H_

#include <cstdint>
#include <cstring>

// Every chunk id and magic is four bytes.
inline constexpr uint32_t ID_SIZE = 4;

inline void encodeLE16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

inline void encodeLE32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t decodeLE16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

inline uint32_t decodeLE32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// True when the four bytes at `in` spell id ("fmt ", with its blank).
inline bool matchesId(const uint8_t* in, const char* id) {
  return std::memcmp(in, id, ID_SIZE) == 0;
}

// The 32-bit value whose little-endian bytes spell id, as an id is written among other numbers.
constexpr uint32_t idValue(const char* id) {
  return static_cast<uint32_t>(static_cast<unsigned char>(id[0])) |
         (static_cast<uint32_t>(static_cast<unsigned char>(id[1])) << 8) |
         (static_cast<uint32_t>(static_cast<unsigned char>(id[2])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(id[3])) << 24);
}

#endif  // LOOPMIX_FORMATS_LITTLE_ENDIAN_H_
