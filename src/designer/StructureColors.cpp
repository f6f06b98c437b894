#include "designer/StructureColors.h"

#include "base/UiServices.h"

bool EditStructureColors(const TStructureLookAccess& look) {
  const TStructureLook before = look.Current();
  TStructureColorsFields f{before, {}, {}};
  // What the window showed is in force (and stored) until the answer, and a
  // default set may reach the program's options as it is read: a Cancel
  // after either puts the first look back.
  bool shown = false;
  f.Preview = [&](const TStructureLook& preview) {
    shown = true;
    look.Apply(preview);
  };
  if (look.DefaultSet)
    f.DefaultSet = [&](int set) {
      shown = true;
      return look.DefaultSet(set);
    };
  if (Ui().Ask(f)) {
    look.Apply(f.Look);
    return true;
  }
  if (shown) look.Apply(before);
  return false;
}
