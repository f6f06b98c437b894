#pragma once
// A song position as bar, beat and tick, converted through the meter in force
// at that bar. Without a song to convert through, the position is typed in ticks.

#include <cstdint>

#include "dialogs/gui/DialogConventions.h"

class TAudioEdit;
class TQuickTimeEdit;
class TSongTimeLink;

class TAForm_GetTicks : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_GetTicks(TSongTimeLink* link);
  ~TAForm_GetTicks() override;
  void Load(int64_t ticks);
  int64_t Ticks() const;
  TQuickTimeEdit* teTime = nullptr;  // with a song
  TAudioEdit* aeTicks = nullptr;      // without one

 private:
  TSongTimeLink* Link_;
};

extern TAForm_GetTicks* AForm_GetTicks;
bool ExecGetTicksDialog(TSongTimeLink* link, int64_t& ticks);

// The song the program's position dialog converts through (null: none yet).
void SetGetTicksSongLink(TSongTimeLink* link);
TSongTimeLink* GetTicksSongLink();
