/*
 * Reads and writes Windows bitmaps held in memory and routes picture decoding through one
 * replaceable decoder. DecodeNamedPicture filters by extension and passes the bytes to
 * DecodePicture, which calls the installed decoder or, when there is none, DecodeBmp. An installed
 * decoder replaces the built-in one completely, so bytes it refuses are not tried again. DecodeBmp
 * checks sizes and offsets before it reads pixels.
 */
#include "ui/PictureDecoder.h"

#include <algorithm>
#include <cctype>

namespace {

TPictureDecoder g_decoder;

// Larger pictures are refused before anything is allocated.
constexpr int64_t kMaxPixels = 64ll * 1024 * 1024;

// Reads little-endian without a bounds check, so callers must have checked the size. The cast
// through uint8_t stops bytes of 0x80 and above from being sign-extended.
uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

void PutU16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

}  // namespace

bool DecodeBmp(const std::string& b, TPicture& picture) {
  // 26 bytes cover the 14-byte file header and the smallest information header of 12 bytes.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t dataOffset = U32(b, 10);
  const uint32_t headerSize = U32(b, 14);
  int64_t width, height;
  uint32_t bpp, compression = 0, colorsUsed = 0;
  size_t paletteEntrySize = 4;
  // The short header has 16-bit sizes and three-byte palette entries, without the reserved fourth
  // byte.
  if (headerSize == 12) {
    width = U16(b, 18);
    height = static_cast<int16_t>(U16(b, 20));
    bpp = U16(b, 24);
    paletteEntrySize = 3;
  } else if (headerSize >= 40 && headerSize <= 1024 && b.size() >= 14 + static_cast<size_t>(headerSize)) {
    width = static_cast<int32_t>(U32(b, 18));
    height = static_cast<int32_t>(U32(b, 22));
    bpp = U16(b, 28);
    compression = U32(b, 30);
    colorsUsed = U32(b, 46);
  } else {
    return false;
  }
  // A negative height marks rows stored top first. The 64-bit type lets even the lowest 32-bit
  // value be negated.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // Bit fields are taken in the usual order of a 32-bit picture only.
  if (compression != 0 && !(compression == 3 && bpp == 32)) return false;

  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const uint32_t maxColors = 1u << bpp;
    // A count of zero, or one too large for the depth, means the full palette, for example 256
    // entries at 8 bits.
    const uint32_t count = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
    const size_t at = 14 + headerSize;
    if (at + count * paletteEntrySize > b.size()) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t p = at + i * paletteEntrySize;
      palette.push_back(0xFF000000u | static_cast<uint32_t>(static_cast<uint8_t>(b[p + 2])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(b[p + 1])) << 8 |
                        static_cast<uint8_t>(b[p]));
    }
  }
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 4 words or
  // 16 bytes.
  const uint64_t rowSize = ((static_cast<uint64_t>(bpp) * static_cast<uint64_t>(width) + 31) / 32) * 4;
  // The offset is tested first because the unsigned subtraction after it would otherwise wrap.
  if (dataOffset > b.size() || rowSize * static_cast<uint64_t>(height) > b.size() - dataOffset) return false;

  TPicture out;
  out.Width = static_cast<int>(width);
  out.Height = static_cast<int>(height);
  out.Pixels.resize(static_cast<size_t>(width * height));
  for (int64_t y = 0; y < height; ++y) {
    const size_t row = dataOffset + static_cast<size_t>(rowSize) * static_cast<size_t>(topDown ? y : height - 1 - y);
    uint32_t* dst = &out.Pixels[static_cast<size_t>(y * width)];
    for (int64_t x = 0; x < width; ++x) {
      uint32_t px;
      if (bpp >= 24) {
        const size_t p = row + static_cast<size_t>(x) * (bpp / 8);
        // Bytes are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored and the
        // result is opaque.
        px = 0xFF000000u | static_cast<uint32_t>(static_cast<uint8_t>(b[p + 2])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(b[p + 1])) << 8 | static_cast<uint8_t>(b[p]);
      } else {
        const uint64_t bit = static_cast<uint64_t>(x) * bpp;
        const uint8_t byte = static_cast<uint8_t>(b[row + static_cast<size_t>(bit / 8)]);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4 and a shift of
        // 0, which picks the low half of the byte.
        const uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past the palette is black, as viewers show it.
        px = index < palette.size() ? palette[index] : 0xFF000000u;
      }
      dst[x] = px;
    }
  }
  // The caller's picture changes only here, so a refused file leaves it as it was.
  picture = std::move(out);
  return true;
}

std::string EncodeBmp24(const TPicture& picture) {
  const uint32_t w = static_cast<uint32_t>(std::max(0, picture.Width));
  const uint32_t h = static_cast<uint32_t>(std::max(0, picture.Height));
  // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16, the last being padding.
  const uint32_t rowSize = (w * 3 + 3) & ~3u;
  std::string b = "BM";
  PutU32(b, 54 + rowSize * h);
  PutU32(b, 0);
  PutU32(b, 54);
  PutU32(b, 40);
  PutU32(b, w);
  PutU32(b, h);
  PutU16(b, 1);
  PutU16(b, 24);
  PutU32(b, 0);
  PutU32(b, rowSize * h);
  PutU32(b, 2835);
  PutU32(b, 2835);
  PutU32(b, 0);
  PutU32(b, 0);
  // The positive height written above means bottom row first. Testing before decrementing ends the
  // unsigned loop at row 0 and skips it for height 0.
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t px = picture.Pixels[y * w + x];
      b += static_cast<char>(px & 0xFF);
      b += static_cast<char>((px >> 8) & 0xFF);
      b += static_cast<char>((px >> 16) & 0xFF);
    }
    b.append(rowSize - w * 3, '\0');
  }
  return b;
}

void SetPictureDecoder(TPictureDecoder decoder) { g_decoder = std::move(decoder); }

bool DecodePicture(const std::string& bytes, TPicture& picture) {
  try {
    return g_decoder ? g_decoder(bytes, picture) : DecodeBmp(bytes, picture);
  } catch (...) {
    return false;
  }
}

bool IsKnownPictureName(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = fileName.substr(dot + 1);
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "bmp" || ext == "gif" || ext == "jpg" || ext == "jpeg" || ext == "png";
}

bool DecodeNamedPicture(const std::string& fileName, const std::vector<uint8_t>& bytes, TPicture& picture) {
  if (bytes.empty() || !IsKnownPictureName(fileName)) return false;
  return DecodePicture(std::string(bytes.begin(), bytes.end()), picture);
}
