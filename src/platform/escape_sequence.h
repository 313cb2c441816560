// How a terminal's bytes become keys: the Escape key sends a lone ESC byte, while arrow and
// function keys send an ESC followed right away by more bytes, and those must not count as Escape.
#ifndef LOOPMIX_PLATFORM_ESCAPE_SEQUENCE_H_
#define LOOPMIX_PLATFORM_ESCAPE_SEQUENCE_H_

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr uint8_t ESCAPE_BYTE = 0x1B;

// bytes[0] is an ESC and count > 0 bytes are waiting from it on. Returns 1 when that ESC is the
// Escape key: nothing waits behind it, or another ESC does (Escape pressed again). Otherwise the
// number of bytes of the key that it starts, which the caller drops whole:
//   ESC [ params final   (CSI: arrows ESC [ A, ESC [ 1 5 ~, ESC [ 1 ; 5 C)
//   ESC O params final   (SS3: ESC O P, ESC O 2 Q)
//   ESC [ [ x            (the Linux console's F1 to F5)
//   ESC x                (Alt with a key)
// A sequence cut short by the end of the waiting bytes takes them all.
size_t escapeSequenceLength(const uint8_t* bytes, size_t count);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_ESCAPE_SEQUENCE_H_
