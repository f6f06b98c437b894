#pragma once
// The layout of a design exported as a plug-in library, shared by the writer
// (DesignExport) and the plug-in core that reads it back (zarvo-design-core.so):
// the core's own bytes, then the scrambled, block-compressed design image,
// then the block's length as a 32-bit little-endian number.
// Plain constants only: the core includes this without the rest of the program.

#include <cstddef>
#include <cstdint>

namespace design_export {

inline constexpr size_t kMarkerSize = 10;
// The first marker stands before the design stream and ends every design
// stream written for an export (nested ones too); the second follows the file head.
inline constexpr char kFirstMarker[kMarkerSize + 1] = "zvDsgnStr\x01";
inline constexpr char kSecondMarker[kMarkerSize + 1] = "zvDsgnHd\x02\x7e";
// Each byte of the compressed image is stored as (b + kAddends[j mod 4]) mod 256.
inline constexpr uint8_t kAddends[4] = {0x5a, 0xc3, 0x17, 0x8e};

// The plug-in core, installed beside the program in lib/zarvo/.
inline constexpr char kCoreFileName[] = "zarvo-design-core.so";
inline constexpr char kCoreFolder[] = "lib/zarvo";

// Length of the trailing block length.
inline constexpr size_t kTrailerSize = 4;
// A block longer than this is refused by the core (a damaged length).
inline constexpr uint32_t kMaxBlockSize = 64u << 20;

inline constexpr uint8_t Scramble(uint8_t b, size_t j) { return static_cast<uint8_t>(b + kAddends[j % 4]); }
inline constexpr uint8_t Unscramble(uint8_t b, size_t j) { return static_cast<uint8_t>(b - kAddends[j % 4]); }

}  // namespace design_export
