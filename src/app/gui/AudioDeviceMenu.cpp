/*
 * Builds the audio menu once from tagged items and refreshes its marks whenever it is about to
 * show. A tag has two uses: it is the value handed to the AudioMenu command on a click, and the
 * value compared with what ReadAudioMenuMarks reports. Marking finds the submenus by object name,
 * which is their title, so the titles in the building and the marking code must agree to the
 * letter.
 */
#include "app/gui/AudioDeviceMenu.h"

#include <QAction>
#include <QMenu>

#include <functional>

#include "app/AudioDeviceMenu.h"
#include "base/UiServices.h"

namespace {

struct TItem {
  const char* Caption;
  int Tag;
};

// Returns the submenu so that the caller can append further items. Each connection keeps its own
// copy of the command and tag, because the item list and the command argument are gone by the time
// an item is clicked.
QMenu* Submenu(QMenu* parent, const char* title, std::initializer_list<TItem> items,
               const std::function<void(int)>& command, bool checkable = true) {
  QMenu* sub = parent->addMenu(title);
  sub->setObjectName(title);
  for (const TItem& i : items) {
    QAction* a = sub->addAction(QString::fromUtf8(i.Caption));
    a->setData(i.Tag);
    a->setCheckable(checkable);
    const int tag = i.Tag;
    QObject::connect(a, &QAction::triggered, sub, [command, tag] { command(tag); });
  }
  return sub;
}

// The item gets no tag and is not checkable, so Mark passes over it.
void WhatsThis(QMenu* sub, const char* caption, const char* key) {
  QAction* a = sub->addAction(caption);
  const std::string k = key;
  QObject::connect(a, &QAction::triggered, sub, [k] { ShowInfoMessage(AudioMenuWhatsThis(k)); });
}

// Checks the item whose tag equals the value in force and clears the others. A value not on the
// list leaves the submenu without a mark: an output latency of 250 matches none of 4000 to 10.
void Mark(QMenu* audio, const char* title, int tag) {
  QMenu* sub = audio->findChild<QMenu*>(title);
  if (!sub) return;
  // "Setup" has no tag and would read as 0, the tag of the ALSA item; the checkable test keeps it
  // out.
  for (QAction* a : sub->actions())
    if (a->isCheckable()) a->setChecked(a->data().toInt() == tag);
}

}  // namespace

void BuildAudioDeviceMenu(QMenu* audio) {
  QMenu* driver = Submenu(audio, "Audio Driver",
                          {{"ALSA ( Default Device )", 0}, {"PulseAudio ( Sequencing )", 1},
                           {"JACK ( Live Performance/Audio Recording )", 2}},
                          &AudioMenuDriver);
  driver->addSeparator();
  QObject::connect(driver->addAction("Setup"), &QAction::triggered, driver, [] { AudioMenuSetup(); });
  Submenu(audio, "Output Quality",
          {{"Highest - 48000hz", 48000}, {"High - 44100hz", 44100}, {"Medium - 22050hz", 22050}, {"Low - 11025hz", 11025}},
          &AudioMenuOutputQuality);
  Submenu(audio, "Output Latency",
          {{"Longest - 4sec (Best for multi-track sequencing) ", 4000}, {"Very Long - 3sec", 3000},
           {"Longer - 2sec", 2000}, {"Long - 1200ms", 1200}, {"Medium Long - 800ms", 800},
           {"Medium Short - 400ms", 400}, {"Short - 200ms", 200}, {"Shorter - 100ms", 100},
           {"Very Short - 50ms", 50}, {"Very Short 2 - 30ms", 30}, {"Ultra Short - 20ms", 20},
           {"Shortest - 10ms (Best for live playback)", 10}},
          &AudioMenuOutputLatency);
  Submenu(audio, "Input Quality",
          {{"Highest - 48000hz", 48000}, {"High - 44100hz", 44100}, {"Medium - 22050hz", 22050}, {"Low - 11025hz", 11025}},
          &AudioMenuInputQuality);
  Submenu(audio, "Input Latency",
          {{"Medium - 150ms", 150}, {"Shorter - 100ms", 100}, {"Short - 75ms", 75}, {"Very Short - 50ms", 50},
           {"Very Short 2 - 30ms", 30}, {"Ultra Short - 20ms", 20}, {"Shortest - 10ms", 10}},
          &AudioMenuInputLatency);
  QMenu* block = Submenu(audio, "Block Size",
                         {{"1ms", 1}, {"2ms", 2}, {"3ms", 3}, {"4ms", 4}, {"5ms", 5}, {"6ms", 6}, {"8ms", 8},
                          {"10ms", 10}, {"12ms", 12}, {"16ms", 16}},
                         &AudioMenuBlockSize);
  WhatsThis(block, "Whats this?", "Block Size");
  QMenu* voices = Submenu(audio, "Voices", {{"Let Plugins Choose", -1}}, &AudioMenuVoices);
  // Numbers 1 to 16 follow the -1 item, each with its number as the tag, so Mark treats them like
  // the listed items.
  for (int i = 1; i <= 16; ++i) {
    QAction* a = voices->addAction(QString::number(i));
    a->setData(i);
    a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, voices, [i] { AudioMenuVoices(i); });
  }
  WhatsThis(voices, "Whats This?", "Voices");
  QMenu* timer = Submenu(audio, "Timer", {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}}, &AudioMenuTimer);
  WhatsThis(timer, "Whats this?", "Timer");
  audio->addSeparator();
  WhatsThis(audio, "Whats this?", "AudioX");
  // Marks are read at every opening, so a value changed elsewhere shows up the next time.
  QObject::connect(audio, &QMenu::aboutToShow, audio, [audio] { MarkAudioDeviceMenu(audio); });
}

void MarkAudioDeviceMenu(QMenu* audio) {
  const TAudioMenuMarks m = ReadAudioMenuMarks();
  Mark(audio, "Output Latency", m.OutputLatency);
  Mark(audio, "Input Latency", m.InputLatency);
  Mark(audio, "Output Quality", m.OutputRate);
  Mark(audio, "Input Quality", m.InputRate);
  Mark(audio, "Block Size", m.BlockSize);
  Mark(audio, "Voices", m.Voices);
  Mark(audio, "Timer", m.Timer);
  Mark(audio, "Audio Driver", m.DriverKind);
  // The entry in the parent menu is the submenu's menuAction. Calling setVisible on the QMenu
  // itself would pop it up as a window.
  for (const char* t : {"Output Quality", "Input Quality", "Output Latency", "Input Latency"})
    if (QMenu* sub = audio->findChild<QMenu*>(t)) sub->menuAction()->setVisible(m.QualityMenusVisible);
  // Without an input device the input items have nothing to set.
  for (const char* t : {"Input Quality", "Input Latency"})
    if (QMenu* sub = audio->findChild<QMenu*>(t)) {
      sub->menuAction()->setEnabled(m.HasInput);
      // With t as "Input Quality" the tip reads "Input Quality: no audio input device"; it is
      // emptied again once there is an input.
      sub->menuAction()->setStatusTip(m.HasInput ? QString() : QString("%1: no audio input device").arg(t));
    }
}
