/*
 * Keeps the one shared hook table and prepares the design clipboard at start-up.
 */
#include "designer/DesignWindows.h"

#include "designer/ProcessorList.h"

TDesignWindowHooks& DesignWindowHooks() {
  static TDesignWindowHooks hooks;
  return hooks;
}

void InitDesignerUnit() {
  (void)DesignClipboardFile();
  DesignClipboardHolds() = false;
}
