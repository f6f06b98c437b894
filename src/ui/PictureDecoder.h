#pragma once
// The one picture decoder every model shares (skin styles, plug-in images,
// background pictures). Model code decodes file bytes in memory through it;
// the GUI installs a decoder that knows every format Qt reads, headless runs
// and tests keep the built-in bitmap reader.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A decoded picture: 0xAARRGGBB pixels, rows top first (the memory layout of
// QImage::Format_ARGB32, so a painter can wrap it without a copy).
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  uint32_t Pixel(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + x]; }
};

// Uncompressed Windows bitmaps (1, 4, 8, 24 and 32 bits a pixel). False for
// anything else, and for sizes or offsets that do not fit the bytes.
bool DecodeBmp(const std::string& bytes, TPicture& picture);
// A 24-bit bitmap of the picture.
std::string EncodeBmp24(const TPicture& picture);

// The decoder of picture files: the GUI installs one that knows more formats;
// by default DecodeBmp. Null restores the default. GUI thread, at start-up.
using TPictureDecoder = std::function<bool(const std::string& bytes, TPicture& picture)>;
void SetPictureDecoder(TPictureDecoder decoder);
// False (never an exception) when the bytes are no picture the decoder reads.
bool DecodePicture(const std::string& bytes, TPicture& picture);

// Whether a file name's extension (any letter case) names a picture format we
// decode: bmp, gif, jpg, jpeg, png. Names are never used as file names.
bool IsKnownPictureName(const std::string& fileName);
// Decodes by name: an unknown extension answers false without decoding.
bool DecodeNamedPicture(const std::string& fileName, const std::vector<uint8_t>& bytes, TPicture& picture);
