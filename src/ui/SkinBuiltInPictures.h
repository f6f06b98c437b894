#pragma once
// The pictures of the built-in skins: GIF files of our own (tools/draw_skin.py,
// resources/skin/), compiled into the program so that a headless run has them too.

#include <cstddef>
#include <cstdint>
#include <span>

// Resource names are this prefix and the picture's suffix ("SPTHEMESILVER_KNOBDEFAULT").
constexpr const char* kSkinPicturePrefix = "SPTHEMESILVER_";

struct TBuiltInSkinPicture {
  const char* Name;  // the resource name, without ".gif"
  const uint8_t* Bytes;
  size_t Size;
};

// All 48, in a fixed order; the bytes live as long as the program.
std::span<const TBuiltInSkinPicture> BuiltInSkinPictures();
