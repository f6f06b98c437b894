#pragma once
// What the image editor of the card panels needs of its owner's picture: a
// small interface the card side implements over its image object, so the
// panel kit stays below the plug-in layer. GUI thread.

#include "ui/PictureDecoder.h"

class TSPImageSource {
 public:
  virtual ~TSPImageSource() = default;
  // False without a picture: the editor paints white.
  virtual bool HasImage() const = 0;
  // The picture to show (opaque 0xFFRRGGBB pixels).
  virtual const TPicture& Picture() const = 0;
  // True when saved programs hold the picture itself, not only its file name.
  virtual bool StoreInFile() const = 0;
  virtual void SetStoreInFile(bool value) = 0;
  // File dialogs: true when a file was chosen and read or written.
  virtual bool LoadDialog() = 0;
  virtual bool SaveDialog() = 0;
  // No picture; runs between the owner's lock hooks.
  virtual void Clear() = 0;
};
