#pragma once
// The generic parameter window of a rack card ("115", "Plugin Parameters"):
// one row per wired audio input (its wire gain) and one per card parameter,
// each a name, "<<", a value bar, ">>" and the value text; a tool strip with
// the program list, the randomisers, "Default", the PC keyboard switch and a
// menu of preset, bank and port commands. One per rack, hidden when closed.
//
// GUI thread. Values change under the audio lock, a wire's two gains in one
// hold; painting reads the input rows' gains under the lock first and draws
// outside it. Value changes repaint only: no pending events run inside a
// mouse handler.

#include <QWidget>
#include <map>
#include <random>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QMenu;
class QToolButton;
class TDSPPLuginX;
class TSynth;
struct TCardWire;
struct TSynthCardSlot;

class TXPScrollBox;
class TAForm_SynthCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 20;
  static constexpr int kBarLeft = 128, kBarWidth = 120;

  explicit TAForm_SynthCard(TSynth& synth, QWidget* parent = nullptr);
  ~TAForm_SynthCard() override;

  // Points the window at the card of slot (null: none) and rebuilds it.
  void ShowCard(TSynthCardSlot* slot);
  // The card shown, or null when none is (or its slot left the rack).
  TDSPPLuginX* Card() const;
  TSynthCardSlot* Slot() const;

  // Rows for the current card, the scroll range, the program list and the caption.
  void ShowCardParams();
  void RepaintRow(int32_t parameter);
  void RepaintInputRows();
  void RepaintRows();
  void RefreshPrograms();
  void SelectCurrentProgram();

  int RowCount() const;
  int InputRowCount() const { return static_cast<int>(Inputs_.size()); }
  // Rows x 20 + 100.
  int ScrollRange() const { return RowCount() * kRowHeight + 100; }
  std::string RowName(int row) const;
  double RowPosition(int row) const;
  std::string RowValueText(int row) const;

  // Row edits as the mouse makes them; rows beyond the count are ignored.
  void SetRowPosition(int row, double position);
  void StepRow(int row, int direction);
  // The mouse on the rows, in viewport coordinates.
  void RowsMouseDown(int x, int y, Qt::MouseButton button);
  void RowsMouseMove(int x, int y);
  void RowsMouseUp(Qt::MouseButton button);
  void PaintRows(QPainter& painter, const QRect& area);

  // "Random" (all false) changes the parameters flagged randomisable; "All"
  // also every parameter from 10 on.
  void Randomise(bool all);
  void SetRandomSeed(uint32_t seed) { Random_.seed(seed); }
  // "Default": after "Set defaults?", every parameter back to its default.
  void SetDefaults();
  void ChangePort(int32_t port);

  TXPScrollBox* sbControllers = nullptr;
  QToolButton* SpeedButton2 = nullptr;   // "MENU"
  QToolButton* btnSetDefault = nullptr;
  QToolButton* btnRandom = nullptr;
  QToolButton* Button1 = nullptr;        // "All"
  QToolButton* SpeedButton1 = nullptr;   // "Reset KB"
  QCheckBox* cbxPCKeyboard = nullptr;
  QComboBox* cmbxPatches = nullptr;
  QMenu* pmTools = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct TInputRow {
    int Port = 0;
    int Wire = 0;
  };
  void BuildTools();
  void RebuildRows();
  TCardWire* InputWire(int row) const;
  int RowAt(int y) const;
  void MarkModified();
  void ScrollMoved(int position);
  void UpdateScrollRange();

  TSynth& Synth_;
  TSynthCardSlot* Slot_ = nullptr;
  std::vector<TInputRow> Inputs_;
  int FirstVisible_ = 0, LastVisible_ = 0;
  int PressedY_ = -1;
  bool LeftDrag_ = false, RightButton_ = false, Placed_ = false;
  std::map<const TSynthCardSlot*, int> ScrollOf_;  // the remembered scroll position per card
  std::mt19937 Random_{std::random_device{}()};
};
