#pragma once
// The fields of the wave editor's model dialogs (UiServices::Ask). Gains and
// strengths travel as thousandths: 1000 is unity.

#include <cstdint>
#include <string>

// The amplitude dialog of quantize (Mode 0), scale (1) and add noise (2), for a
// file of ChannelCount channels; the strengths and channels (0 both, 1 left,
// 2 right) out. The dialog stores its strengths on OK and on Cancel.
struct TWaveScaleFields {
  int32_t Mode = 1;
  int32_t ChannelCount = 2;
  int32_t LeftFactor = 1000;
  int32_t RightFactor = 1000;
  int32_t Channels = 0;
};

// The fade: a start and an end gain per channel.
struct TWaveFadeFields {
  int32_t LeftStart = 1000;
  int32_t LeftEnd = 0;
  int32_t RightStart = 1000;
  int32_t RightEnd = 0;
};

// The paste options: Mode 0 insert, 1 replace, 2 mix; the dialog stores its choice.
struct TWavePasteOptionsFields {
  int32_t Mode = 0;
  bool Normalize = false;
};

// A wave format as the format dialogs show it (FormatTag 1 PCM, 3 float).
struct TWaveFormatFields {
  int32_t FormatTag = 1;
  int32_t Channels = 2;
  int32_t Rate = 44100;
  int32_t Bits = 16;
};
// "Convert Format" of the open file, and the default format of new files.
struct TWaveConvertFormatFields : TWaveFormatFields {};
struct TWaveNewFileFormatFields : TWaveFormatFields {};

// The editor's "Other Options" (the file-association flags, which the dialog
// stores itself) and its about box: nothing travels.
struct TWaveEditorOptionsFields {};
struct TWaveEditorAboutFields {};

// A colour of the editor's graphics: the dialog titled Title starts from Color
// (0x00BBGGRR) and leaves the chosen one there.
struct TWaveColorFields {
  std::string Title;
  uint32_t Color = 0;
};
