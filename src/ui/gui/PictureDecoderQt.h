#pragma once
// The picture decoder of the GUI program: every format Qt reads (GIF through
// the qgif plug-in, JPEG, PNG, bitmaps). MainWindow installs it at start-up;
// GUI tests that need GIF pictures install it themselves.

#include <string>

#include "ui/PictureDecoder.h"

bool QtDecodePicture(const std::string& bytes, TPicture& picture);
// SetPictureDecoder(QtDecodePicture).
void InstallQtPictureDecoder();
