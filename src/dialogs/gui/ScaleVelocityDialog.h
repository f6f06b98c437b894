/*
 * Declares a form whose Load and Store copy a TScaleVelocityValues record to and from its public
 * controls, with the shared form pointer and the function that launches it.
 */
#pragma once
// Scale velocities: start and end value, limiter, percentages and random flags.

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class TAudioEdit;
class TQuickCheckBox;

class TAForm_ScaleVelocity : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_ScaleVelocity();
  void Load(const TScaleVelocityValues& v);
  void Store(TScaleVelocityValues& v) const;
  TAudioEdit* aeStart;
  TAudioEdit* aeEnd;
  TQuickCheckBox* cbxLimited;
  TQuickCheckBox* cbxPercentages;
  TQuickCheckBox* cbxRandom;
};

extern TAForm_ScaleVelocity* AForm_ScaleVelocity;
bool ExecScaleVelocityDialog(TScaleVelocityValues& v);
