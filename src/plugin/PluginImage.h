#pragma once
// TOscillatorImage: one picture a plug-in uses as an oscillator source. It keeps the
// picture file's bytes as loaded, where they came from, and a work bitmap
// (the picture over white, opaque) that RenderWave reads on the audio thread.
// Stored in a card's program data as the chunk "DsIg".
//
// Threads: everything but RenderWave runs on the GUI thread, outside the
// audio lock: files are read and pictures decoded aside, and only the swap of
// the new state is bracketed by OnBeforeChange / OnChanged (the owner's lock
// and unlock). RenderWave runs with the lock held and never allocates.

#include <cstdint>
#include <functional>
#include <string>

#include "base/PictureFontBlocks.h"
#include "base/Streams.h"
#include "ui/PictureDecoder.h"

// What RenderWave reads and advances.
struct TImageWaveRequest {
  double ScanPosition = 0.0;  // in pixels counted row by row over the whole image; advanced
  double RowA = 0.0, RowB = 0.0, RowC = 0.0;  // row step (c + 1) * (a + b)
  double ColD = 0.0, ColE = 0.0, ColF = 0.0;  // column step (f + 1) * (d + e)
  int32_t Count = 0;                          // samples to write
  double RedWeight = 0.0, BlueWeight = 0.0, GreenWeight = 0.0;
  int32_t ColourMode = 0;  // 0 weighted sum, 1 plain sum, 2 red, 3 green, 4 blue
  int32_t WaveShape = 0;   // 0 ramp 2v-1, 1 sine, 2 square, 3 triangle
};

// The section and key of the image dialogs' last folder in the global settings.
constexpr const char* kImageFolderSection = "OSCIMAGES";
constexpr const char* kImageFolderKey = "CURRENTDIR";

class TOscillatorImage {
 public:
  TOscillatorImage();

  // No image, embedded, no file name.
  void Clear();
  void SetEmbedded(bool value) { Embedded = value; }
  // Reads and decodes the file; a file that is no picture is reported and changes nothing.
  bool LoadFromFile(const std::string& path);
  // The picture's bytes to path (temporary file and rename); false (reported) on failure.
  bool SaveToFile(const std::string& path) const;
  // "Open Image" / "Save Image" in the remembered folder, which they store back.
  bool LoadFromDialog();
  bool SaveToDialog();

  // "DsIg"; answers the bytes written. Linked: a file whose folder is gone is
  // placed under the data root's "PluginImage/" folder, and the file is
  // written from the original bytes only when it does not exist.
  int64_t WriteChunk(TStream& stream);
  // Answers the bytes read; 0 for another tag (stream put back) and for a bad
  // chunk (reported; the image stays as it was). A linked file found nowhere
  // leaves the image cleared and its name in MissingFile(): the caller asks
  // (AskForMissingFile) after the whole load, outside the lock.
  int64_t ReadChunk(TStream& stream);
  // The linked file name the last ReadChunk could not find; empty when none.
  const std::string& MissingFile() const { return Missing_; }
  // Asks whether the user finds the missing file and loads it (Yes), else
  // leaves the image cleared. A batch run asks nothing. Forgets the missing
  // name; true when an image was loaded.
  bool AskForMissingFile();

  // Exchanges everything an image holds (picture, name, flags, work bitmap,
  // the missing file's name) with other, between this image's OnBeforeChange
  // and OnChanged: a reader reads into a scratch image and swaps it in.
  void SwapState(TOscillatorImage& other);

  // Redraws the work bitmap from the picture (25 x 25 white without one).
  void UpdateWorkBitmap();
  double ScaledPixelCount(double factor) const {
    return static_cast<double>(WorkBitmap.Width) * static_cast<double>(WorkBitmap.Height) * factor;
  }
  // Fills output[0 .. request.Count) from the work bitmap and advances the
  // request's scan position. Audio thread, lock held.
  void RenderWave(TImageWaveRequest& request, double* output) const;

  TPicture WorkBitmap;  // opaque 0xFFRRGGBB pixels
  bool Embedded = true;
  bool HasImage = false;
  std::string FileName;
  TPictureData Picture;  // the file's bytes, as loaded
  std::function<void()> OnBeforeChange, OnChanged;

 private:
  // Puts the new state in place between OnBeforeChange and OnChanged.
  void Install(TPictureData picture, std::string fileName, bool hasImage);
  std::string Missing_;
};

// The question asked about a missing linked image (name: the file's own name).
std::string MissingImageQuestion(const std::string& name);
// The folder the image dialogs start in: the stored one, else the program
// folder's "Images/ZIV/".
std::string ImageDialogFolder();
// Reads a picture file's bytes: false for a missing, special or oversized file.
bool ReadImageFile(const std::string& path, TPictureData& picture);
