#pragma once
// The picture dialogs of the designer (the panel's picture control and a
// custom processor's block picture). Pictures are kept as their file's bytes;
// the last folder used is kept in the global settings.

#include <cstdint>
#include <string>

#include "base/PictureFontBlocks.h"

// Picture commands (processor commands run with code 16).
constexpr int32_t kPictureLoadCommand = 3003, kPictureSaveCommand = 3004, kPictureClearCommand = 3005;

// The open-picture dialog. True when a picture was loaded: picture and
// fileName hold it and its folder is remembered. A cancel changes nothing, nor
// does a file that cannot be read or decoded (an error says why).
bool LoadPictureThroughDialog(TPictureData& picture, std::string& fileName);
// Whether there is a picture to save: a file name (trimmed) and some bytes.
bool CanSavePicture(const TPictureData& picture, const std::string& fileName);
// The save-picture dialog, only when CanSavePicture. The bytes are written as
// they are, so a chosen name gets their extension added when it has another.
// True when written: fileName is then the file written.
bool SavePictureThroughDialog(const TPictureData& picture, std::string& fileName);
