#include "app/gui/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/gui/MainMenuKit.h"
#include <QActionGroup>

#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"

// The Edit, Track, View, Project and Options menus.

void TAAForm_Main::BuildEditMenu(QMenuBar* bar) {
  QMenu* edit = bar->addMenu("Edit");
  AddItem(edit, "Undo", "Ctrl+Z");
  AddItem(edit, "Redo", "Ctrl+A");
  AddItem(edit, "Clear Undos");
  edit->addSeparator();
  AddItem(edit, "Cut", "Ctrl+X");
  AddItem(edit, "Copy", "Ctrl+C");
  AddItem(edit, "Paste", "Ctrl+V");
  AddItem(edit, "Delete", "Del");
  AddItem(edit, "Select All");
  edit->addSeparator();
  AddItem(edit, "Transpose", "F2");
  AddItem(edit, "Scale Velocities", "F3");
  AddItem(edit, "Quantize", "F4");
  AddItem(edit, "Randomize", "F6");
  AddItem(edit, "Length Percentage", "F8");
  AddItem(edit, "Length Fixed");
  AddSubmenu(edit, "Format Durations", {"Fill Between Times", "Random Between Times"});
  edit->addMenu("Function")->setEnabled(false);
}

void TAAForm_Main::BuildTrackMenu(QMenuBar* bar) {
  QMenu* track = bar->addMenu("Track");
  AddSubmenu(track, "Audio Channel Tracks", {"1 Track", "2 Tracks", "4 Tracks", "8 Tracks", "16 Tracks", "-", "Whats this?"});
  AddSubmenu(track, "Audio Thrummer Tracks",
             {"1 Track", "2 Tracks", "4 Tracks", "8 Tracks", "16 Tracks", "-", "Whats this?"});
  AddSubmenu(track, "MusicThrummer Tracks", {"1", "2", "4", "8", "16", "-", "Whats this?"});
  track->addSeparator();
  for (const char* c : {"Trevanik", "Trevanik2", "Wuxen1", "Wuxen2", "Wuxen3", "Zozizaz1", "Pellomar", "KT719",
                        "KT852", "Universal", "Sorvane6"})
    AddItem(track, c);
  track->addSeparator();
  AddItem(track, "Put Blank MIDI Clip", "Ctrl+Q");
}

void TAAForm_Main::BuildViewMenu(QMenuBar* bar) {
  QMenu* view = bar->addMenu("View");
  AddItem(view, "Sequencer", "Ctrl+1");
  AddItem(view, "Sampler", "Ctrl+2");
  AddItem(view, "Synth", "Ctrl+3");
  view->addSeparator();
  AddItem(view, "Tempos", "Ctrl+Alt+T");
  AddItem(view, "Markers");
  AddItem(view, "Meter Key");
  AddItem(view, "SysX");
  AddItem(view, "Audio Files");
  AddItem(view, "CPU Monitor");
  AddItem(view, "Globals");
  AddItem(view, "Metronome", "Ctrl+Alt+M");
}

void TAAForm_Main::BuildProjectMenu(QMenuBar* bar) {
  QMenu* project = bar->addMenu("Project");
  AddItem(project, "Audio Record Settings");
  AddItem(project, "Options");
  AddItem(project, "Timebase");
  AddItem(project, "Project Info");
  AddSubmenu(project, "Midi In Mode",
             {"Auto", "To tracks by track channel", "To synth plugins by plugin channel", "To selected track"});
  AddSubmenu(project, "Midi Clock", {"System Clock", "MIDI Sync", "-", "Whats this?"});
  AddSubmenu(project, "Project MIDI Bank Select Method",
             {"Use The Global Setting", "Bank Select CC 0 Only (128 Banks)", "-", "Whats this?"});
}

void TAAForm_Main::BuildOptionsMenu(QMenuBar* bar) {
  QMenu* options = bar->addMenu("Options");
  AddItem(options, "Application Options", "Ctrl+Alt+A");
  AddItem(options, "Audio And Midi Setup", "Ctrl+Alt+S");
  AddItem(options, "Reset Editing Parameters");
  AddSubmenu(options, "Global MIDI Bank Select Method", {"Default", "-", "Whats this?"});
  QAction* workFolder = AddItem(options, "Change Audio Work Folder");
  workFolder->setEnabled(true);
  connect(workFolder, &QAction::triggered, this, [] { ChooseAudioPath(); });
  AddItem(options, "Clear frozen tracks offline folder");
  AddSubmenu(options, "Audio Clip Buffer Length", {"512", "1024", "2048", "4096", "8192", "-", "Whats this?"});
  AddSubmenu(options, "Audio Clip Interpolation Quality",
             {"Normal - Uses Least CPU", "Higher", "Very High - Requires more CPU", "-", "Whats this?"});
  QMenu* quality = AddSubmenu(options, "Default Soundfont Interp Quality",
                              {"Rough", "Linear", "Point3", "Point4", "Point5", "Point6", "-", "Whats this?"});
  for (int q = 1; q <= 6; ++q) {
    QAction* a = quality->actions()[q - 1];
    a->setData(q);
    a->setCheckable(true);
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, q] { SetSoundFontInterpolation(q, true); });
  }
  AddItem(options, "Show LEFT/RIGHT Sources For Audio Record");
  AddItem(options, "Metronome On When Not Playing");
  PCKeyboardChannelMenu_ = options->addMenu("PC Keyboard Channel");
  AddItem(options, "Use MDI For Main Panels");
  AddItem(options, "Show hints (Tooltips)");
  options->addMenu("Theme")->setEnabled(false);
  AddItem(options, "Edit Theme");
}
