#pragma once
// Keys typed over a plug-in's own editor: X gives them to the plug-in's
// windows under the pointer, never to ours. The program's X connection
// listens on those windows too and hands each key to the editor's panel, so
// the plug-in's window gets it as a key typed there (the PC keyboard plays).
// X11 (xcb) only; elsewhere nothing happens. GUI thread.

class QWidget;

// From now on (before the plug-in opens its editor in it) until Forget.
void RelayEditorKeys(QWidget& panel);
void ForgetEditorKeys(QWidget& panel);
