// The MIDI cards reached from the real main window: the rack window's
// catalogue lists every one under "MIDI" and creates it, and a MIDI wire from
// a MIDI card to an instrument plays that instrument.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <cmath>
#include <set>

#include "app/gui/MainWindowTestSupport.h"
#include "base/MidiStatus.h"
#include "cards/registry/CardRegistry.h"
#include "rack/Synth.h"
#include "rack/gui/RackWindow.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace mainwindowtest {
namespace {

using MainWindowMidiCards = TMainWindowTest;

TEST_F(MainWindowMidiCards, TheCatalogueMakesEachMidiCardAndItsWirePlaysAnInstrument) {
  auto* synth = dynamic_cast<TSynth*>(Seq->Synth);
  ASSERT_NE(synth, nullptr);
  TAForm_Synth* rack = ShowRackWindow();
  ASSERT_NE(rack, nullptr);
  synth->AutoCreateTracks = false;

  // A set, so the order of the catalogue does not matter to the comparison.
  std::set<std::string> midi;
  for (const TCatalogueEntry& e : RackCatalogue())
    if (e.Family == "MIDI") midi.insert(e.Caption);
  EXPECT_EQ(midi, (std::set<std::string>{"MIDIChanSplit", "MIDIKeySplit", "MIDIRouter", "MidiIn", "Arpeggiator",
                                          "MIDIArp", "MIDIMod", "MIDIRiff"}));
  // Runs what opening the popup would run before its actions are searched.
  emit rack->pmSynths->aboutToShow();
  std::map<std::string, int32_t> made;
  for (const std::string& caption : midi) {
    QAction* item = nullptr;
    // A std::function, because the lambda has to call itself to go down into submenus.
    std::function<void(QMenu*)> find = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        if (a->text() == QString::fromStdString(caption)) item = a;
        if (a->menu()) find(a->menu());
      }
    };
    find(rack->pmSynths);
    ASSERT_NE(item, nullptr) << caption;
    // The new card takes the last slot, so the old count is its index: with 5 cards before, it is
    // SlotAt(5).
    const int before = synth->CardCount();
    item->trigger();
    ASSERT_EQ(synth->CardCount(), before + 1) << caption;
    made[caption] = synth->SlotAt(before).Id;
  }

  // MIDI Mod wired to an instrument that plays into the master.
  Trigger("Track/KT719");
  // The menu item adds its track at the end, and the track's Port is the id of the instrument's
  // card.
  TSequencerTrack* track = Seq->Tracks->GetTrack(Seq->Tracks->Count() - 1);
  const int32_t instrument = track->Port;
  ASSERT_NE(synth->CardObject(instrument), nullptr);
  const int32_t mod = made["MIDIMod"];
  synth->ConnectCards(mod, 0, instrument, 0, 1, false);
  EXPECT_TRUE(synth->CardObject(mod)->HasOutputWire(0, 0, true, synth->CardObject(instrument)->RackId));
  // Measured before any note, to show that the instrument is silent by itself and that the later
  // level comes from the note.
  const double quiet = mainwindowtest::PumpedRmsDb(300);
  TSynthCardEventData on;
  on.Status = midi::kNoteOn;
  on.Data1 = 60;
  on.Data2 = 100;
  // The note goes to the MIDIMod card and not to the instrument, so sound can reach the master
  // only if the wire carries it on.
  synth->CardObject(mod)->MidiIn(on);
  const double playing = mainwindowtest::PumpedRmsDb(600);
  EXPECT_LT(quiet, -90.0);
  EXPECT_GT(playing, -60.0);
  TSynthCardEventData off = on;
  off.Status = midi::kNoteOff;
  // The note-off takes the same route, and the engine then runs on so the note can fade; that
  // level is not checked.
  synth->CardObject(mod)->MidiIn(off);
  mainwindowtest::PumpedRmsDb(500);
  mainwindowtest::Screenshot(*rack, "rack-window-midi-cards.png");
}

}  // namespace
}  // namespace mainwindowtest
