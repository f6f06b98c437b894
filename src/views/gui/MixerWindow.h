#pragma once
// The mixer window: one channel strip per track of the song (the track's name,
// volume fader, level meter of the track's sound, peak hold and mean level, the
// card's button and a pan slider) and a master section with the engine's master gain and levels. A
// strip keeps its own track (track ids follow the list order, so they move when
// a track goes) and its card's id, and the strips are rebuilt when the track
// list changes, so a fader never drives another track. Levels come from
// atomics the audio thread publishes; nothing here takes the audio lock.

#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "views/gui/SequencerForm.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;
class TStaticText;
class TAudioFader;
class TAudioLevelMeter;
class TQuickButton;
class TSequencerTrack;

class TAAForm_Mixer : public TSequencerForm {
  Q_OBJECT
 public:
  explicit TAAForm_Mixer(QWidget* owner = nullptr);
  ~TAAForm_Mixer() override;

  struct TStrip {
    // Compared with the list's tracks, never followed unless still listed.
    const TSequencerTrack* Track = nullptr;
    int32_t CardId = -1;  // -1: no card to meter
    // Another strip's track plays through the same card: the meter reads
    // the track's MIDI channel of it where the card meters its channels.
    bool SharedCard = false;
    TStaticText* Top = nullptr;
    TAudioFader* Fader = nullptr;
    TAudioLevelMeter* Meter = nullptr;
    QLineEdit* Edit = nullptr;
    TQuickButton* CardButton = nullptr;
    TStaticText* Bottom = nullptr;
    QLabel* Name = nullptr;  // elided to the strip; the whole name in its tip
    QSlider* Pan = nullptr;  // 0..127, the track's pan (controller 10)
    QLabel* PanValue = nullptr;  // the pan as "L 12", "C", "R 7"
    std::string ShownName;
    float PeakLeft = 0, PeakRight = 0;
  };
  const std::vector<TStrip>& Strips() const { return Strips_; }
  TAudioFader* MasterFaderLeft() const { return MainL_; }
  TAudioFader* MasterFaderRight() const { return MainR_; }
  QLineEdit* MasterEditLeft() const { return EditMainL_; }
  QLineEdit* MasterEditRight() const { return EditMainR_; }
  TAudioLevelMeter* MasterMeter() const { return MeterMain_; }
  QTimer& RefreshTimer() { return Timer1_; }
  QTimer& PeakTimer() { return Timer2_; }
  QScrollArea* StripArea() const { return Scroll_; }

  // Every 10 ms while shown: master texts and meter, the strips' meters and
  // labels, names and pans changed elsewhere.
  void RefreshLevels();
  // Every 2 s: the peak holds back to 0.
  void ClearPeakHolds();
  // Bottom left of the screen's available area.
  void PlaceOnScreen();

  void TracksChanged() override;
  void SongCleared() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void BuildStrips();
  void FreeStrips();
  void CardButtonClick(size_t index);
  void MasterChanged();
  void StripFaderChanged(TAudioFader* fader);
  void StripPanChanged(QSlider* pan);
  TSequencerTrack* ListedTrack(const TStrip& s) const;
  void ShowName(TStrip& s, TSequencerTrack& track);

  bool Updating_ = true;
  int LastWrittenAmp_ = -1;
  QWidget* MasterPanel_ = nullptr;
  QScrollArea* Scroll_ = nullptr;
  QWidget* StripPanel_ = nullptr;
  TAudioFader *MainL_ = nullptr, *MainR_ = nullptr;
  TAudioLevelMeter* MeterMain_ = nullptr;
  QLineEdit *EditMainL_ = nullptr, *EditMainR_ = nullptr;
  TStaticText *MasterOutL_ = nullptr, *MasterOutR_ = nullptr;
  QTimer Timer1_, Timer2_;
  std::vector<TStrip> Strips_;
};
