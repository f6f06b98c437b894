/*
 * Forwards creating, opening and saving of a sample file to one wave object it owns, and runs the
 * installed editor window on it.
 */
#include "sampler/WaveEditorAdapter.h"

std::function<bool(TWaveFileObject &)> TWaveEditorAdapter::ShowEditor;

TWaveEditorAdapter::TWaveEditorAdapter()
    : Wave_(std::make_unique<TWaveFileObject>()) {}

bool TWaveEditorAdapter::NewFile(int channels, uint32_t sampleRate, int bits) {
  // Refuses formats outside mono or stereo, 1000 Hz upwards and the four listed sample widths.
  if (channels < 1 || channels > 2 || sampleRate < 1000 ||
      (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return false;
  TWaveFormatEx f;
  MakePCMWaveFormat(static_cast<uint16_t>(channels), sampleRate,
                    static_cast<uint16_t>(bits), f);
  return Wave_->NewUntitledFile(&f);
}

bool TWaveEditorAdapter::OpenFile(const std::string &fileName) {
  return Wave_->OpenFile(fileName);
}

bool TWaveEditorAdapter::EditModal() {
  if (!ShowEditor || !ShowEditor(*Wave_))
    return false;
  // An OK without changes succeeds and writes nothing.
  return !Wave_->Modified || Wave_->Save();
}
