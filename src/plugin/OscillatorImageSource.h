#pragma once
// The image editor's view of a card's TOscillatorImage (the panel kit sits below
// the plug-in layer and knows only TSPImageSource). The image's own hooks
// bracket every change with the card's lock. GUI thread.

#include "plugin/PluginImage.h"
#include "ui/ImageEditorSource.h"

class TOscillatorImageSource final : public TSPImageSource {
 public:
  explicit TOscillatorImageSource(TOscillatorImage& image) : Image_(image) {}
  bool HasImage() const override { return Image_.HasImage; }
  const TPicture& Picture() const override { return Image_.WorkBitmap; }
  bool StoreInFile() const override { return Image_.Embedded; }
  void SetStoreInFile(bool value) override { Image_.SetEmbedded(value); }
  bool LoadDialog() override { return Image_.LoadFromDialog(); }
  bool SaveDialog() override { return Image_.SaveToDialog(); }
  void Clear() override { Image_.Clear(); }
  TOscillatorImage& Image() { return Image_; }

 private:
  TOscillatorImage& Image_;
};
