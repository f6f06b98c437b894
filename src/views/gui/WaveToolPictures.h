#pragma once
// The wave editor's tool-bar pictures, drawn here (16 x 16, see-through ground).

#include <QImage>

enum class TToolPicture {
  Menu, Record, Play, Stop, Pause, LoopForward, LoopPingPong, LoopBackward, LoopOnce, RewindToStart, Rewind,
  FastForward, Cut, Copy, Paste, SelectAll, Crop, FadeIn, FadeOut, MarkLoop, LoopStartBack, LoopStartForward,
  LoopEndBack, LoopEndForward, FullView, InsertClip
};

QImage ToolPictureImage(TToolPicture kind);
