#pragma once
// A headless song with one track and two clips, a fresh global settings file,
// and the song windows installed as the window link; for the window, view port
// and track editor tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/GlobalSettings.h"
#include "sequencer/SeqTestSupport.h"
#include "song/SongWindowLinks.h"
#include "views/LayoutSettings.h"
#include "views/gui/SongWindows.h"

class SongWindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-songwin-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Ini = Dir + "/Zarvo_L.ini";
    OpenGlobalIni(Ini);
    SetRemember(false);
    CurrentSequencer = Song.Seq.get();
    Track = Song.AddTrack(TTrackType(0), 0, 0);
    ClipA = Song.AddClip(Track, 0, {{0, 60, 100, 120}, {240, 64, 100, 120}, {480, 67, 100, 240}});
    ClipB = Song.AddClip(Track, 1920, {{0, 48, 90, 480}});
    Owner = std::make_unique<QWidget>();
    Windows = new TSongWindows(Owner.get());
    SetSongWindowLink(Windows);
  }
  void TearDown() override {
    Windows->SequencerGoing(*Song.Seq);
    SetSongWindowLink(nullptr);
    Owner.reset();
    SetLayoutOptionsSource(nullptr);
    CurrentSequencer = nullptr;
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  void SetRemember(bool on) {
    SetLayoutOptionsSource([on] { return TLayoutOptions{true, on}; });
  }
  // The settings file as it is on disk (every write goes there at once).
  std::string IniText() {
    std::ifstream in(Ini);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Delivers the song's posted messages, then the windows' deferred deletes.
  void Pump() {
    while (DeliverPostsToGui() > 0) {
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TSongHarness Song;
  TSequencerTrack* Track = nullptr;
  TTrackClip* ClipA = nullptr;
  TTrackClip* ClipB = nullptr;
  std::unique_ptr<QWidget> Owner;
  TSongWindows* Windows = nullptr;
  std::string Dir, Ini;
};
