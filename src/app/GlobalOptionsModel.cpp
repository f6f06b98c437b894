/*
 * Supplies the values and texts behind an options dialog: a rated ratio label, a checked start
 * page, a table tying boxes to option flags, and a copy of the coded defaults.
 */
#include "app/GlobalOptionsModel.h"

#include <cstdio>

std::string OverloadRatioLabel(int position) {
  const double r = position * 0.001;
  // The word follows the unrounded ratio: position 1999 prints 2.00 yet still reads "safe",
  // because 1.999 is below 2.
  const char* word = r < 0.5 ? "ultra safe" : r < 1 ? "very safe" : r < 2 ? "safe" : r < 5 ? "pushing CPU"
                                            : r < 8 ? "unsafe" : "total overload";
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", r);
  return std::string("Ratio = ") + number + " : 1 ( " + word + " )";
}

int OptionsStartPage(int stored) {
  return stored >= 0 && stored < kOptionsPageCount ? stored : kOptionsDesignedPage;
}

const std::array<TFileAssociation, 12>& FileAssociations() {
  using O = TOptionsRecord;
  // The row count must match the array size here and in the header; with a row too few, the last
  // entry would hold null pointers.
  static const std::array<TFileAssociation, 12> list{{
      {"cbxATCMC", "*.cmc - Veltrana Projects", "xATCMC", &O::AtCmc},
      {"cbxATCMW", "*.cmw - Veltrana Legacy Bundles", "xATCMW", &O::AtCmw},
      {"cbxATWBF", "*.wbf;*.mf2 - MusicFonts and Legacy Samplerbanks", "xATWBF", &O::AtWbf},
      {"cbxATSCD", "*.scd - Synthcard  Design Modules", "xATSCD", &O::AtScd},
      {"cbxATMID", "*.mid - Midi Files", "xATMID", &O::AtMid},
      {"cbxATWAV", "*.wav - Wave Files", "xATWAV", &O::AtWav},
      {"cbxATOther", "Other audio files(snd, voc, xi etc...)", "xATOTHER", &O::AtOther},
      {"cbxATMP3", "*.mp3 - MP3 Compressed Audio Files", "xATMP3", &O::AtMp3},
      {"cbxATOGG", "*.ogg - OGG Vorbis Compressed Audio Files", "xATOGG", &O::AtOgg},
      {"cbxATAIFF", "*.aiff - AIFF Audio Files", "xATAIFF", &O::AtAiff},
      {"cbxATAU", "*.au - AU Audio Files", "xATAU", &O::AtAu},
      {"cbxATSF2", "*.sf2 - SoundFonts", "xATSF2", &O::AtSf2},
  }};
  return list;
}

TOptionsRecord DefaultOptionsOf(TCustomDeltaApplication& app) {
  const TOptionsRecord kept = app.Options;
  app.SetDefaultOptions();
  TOptionsRecord defaults = app.Options;
  // SetDefaultOptions writes into the live record, so the saved copy goes back once the defaults
  // are taken.
  app.Options = kept;
  return defaults;
}
