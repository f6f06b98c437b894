#pragma once
// The sound banks' wave editor over the wave file object: a sample is opened,
// edited in the wave editor window and saved back for the bank to reload.

#include <functional>
#include <memory>
#include <string>

#include "audio/WaveFile.h"
#include "sampler/BankList.h"

class TWaveEditorAdapter : public TSampleWaveEditor {
public:
  // Shows the wave editor window on a wave modally: true on OK. The
  // application installs it; without one every edit is a Cancel.
  static std::function<bool(TWaveFileObject &)> ShowEditor;

  TWaveEditorAdapter();
  bool NewFile(int channels, uint32_t sampleRate, int bits) override;
  bool OpenFile(const std::string &fileName) override;
  // OK saves the changes (a new file asks for its name); a failed save is a
  // Cancel.
  bool EditModal() override;
  std::string FileName() const override { return Wave_->Filename; }
  TWaveFileObject &Wave() { return *Wave_; }

private:
  std::unique_ptr<TWaveFileObject> Wave_;
};
