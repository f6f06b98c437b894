#pragma once
// The envelope editor of the card panels: one multi-point envelope drawn over
// a time grid with a scroll strip under it, points added, moved and bent with
// the mouse, every other setting in a context menu, and six knobs at its
// right (five LFO settings and the grid resolution).
//
// The editor owns nothing: it asks its owner for the envelope whenever it
// needs it (create false only to look) and brackets every change with
// BeginEdit/EndEdit, which the card binds to its lock; loads lend those two
// to the envelope, whose loader takes them only around the take-over. The
// preview evaluates with a private player and a private copy of the settings
// whose hold is off, so the voices' records are never touched.
//
// Names of the envelope as the editor uses them: ViewOffset -> ViewLength,
// GridUnits -> ZoomResolution, Name -> Caption, LfoSpeed -> LfoRate,
// LfoPhase -> LfoPhase, LfoSkew -> LfoCentre, LfoCurve -> LfoCurve,
// LfoPulseWidth -> LfoWidth, point Time/Level/Curve/CurveMode -> X/Y/
// CurveAmount/CurveKind, Decay/SustainEnd -> DecayPoint/SustainPoint,
// LoopMode -> LoopStyle, ContinueMode -> ContinueSource,
// CurveOverride (0..3) -> CurveMode, OverrideAllCurves -> CurveOverride,
// Smooth -> Smoothing, FixedOffset/Speed/Amp -> OffsetText/SpeedText/AmpText,
// SetDecayPoint/SetLoopStart/SetSustainEnd -> Toggle..., FindHandleNear ->
// FindSegmentNear, SetAllCurveLevels/Modes -> SetAllCurveAmounts/Kinds,
// Compose -> Randomize, sustain hold -> the settings' Advance.
//
// A zoom below 1 counts as 1; an editor 24 pixels high or less draws its
// frame only and takes no edits. GUI thread.
//
// Paint keeps what only the geometry, the view and the labels decide (frame,
// ruler, shade, level lines, time grid and their texts) in an image, and the
// whole picture in a second one: each paint samples the curves (once per
// column for both pens) and places the points, and copies the kept picture
// when all of that is what it shows. Painting into anything but a plain
// image, or through a scale, draws everything directly.

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "dsp/envelopes/MultiPointEnvelope.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUIEditorKit.h"
#include "ui/gui/SPThemeGUIValue.h"

class TSPThemeGUIEnvelopeEditor : public TSPThemeGUIControl {
 public:
  // The owner's envelope; with create true it makes one when it has none.
  using TGetEnvelopeEvent = std::function<TMultiPointEnvelopeData*(TSPThemeGUIControl* sender, bool create)>;

  explicit TSPThemeGUIEnvelopeEditor(TSPThemeGUIControl* AParent);

  TGetEnvelopeEvent OnGetEnvelope;
  TSPThemeGUIEZoom* ZoomKnob = nullptr;
  TSPThemeGUIFader* PulseWidthKnob = nullptr;
  TSPThemeGUIFader* SpeedKnob = nullptr;
  TSPThemeGUIFader* PhaseKnob = nullptr;
  TSPThemeGUIFader* SkewKnob = nullptr;
  TSPThemeGUIFader* CurveKnob = nullptr;
  int32_t ViewStart = 0;
  int32_t ViewEnd = 0;
  float PixelsPerUnit = 0.0f;
  float UnitsPerPixel = 0.0f;
  int16_t GridStep = 36;
  TEdgeRect RulerRect, GraphRect, ScrollRect, FrameRect;
  TMultiPointBreakPoint* DragPoint = nullptr;
  TMultiPointBreakPoint* DragHandle = nullptr;
  TMultiPointEnvelopeData* Envelope = nullptr;
  // Off: everything is drawn afresh at every paint (the kept pictures must match that).
  bool KeepGridImage = true;

  void Paint(QPainter& dc) override;
  void SPUpdate() override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool& handled) override;
  void RefreshData() override;

  void UpdateScale(bool create);
  void UpdateLayout();
  float XToTime(int x) const;
  float YToLevel(int y) const;
  void ScrollTo(int x);
  void AddPointAt(int x, int y);
  // The context menu for a press at (x, y), into the body's popup menu.
  void BuildMenu(int x, int y);

  void GetKnobValue(TSPThemeGUIControl* sender, float& value);
  void SetKnobValue(TSPThemeGUIControl* sender, float& value);
  void GetZoom(TSPThemeGUIControl* sender, float& value);
  void ZoomSelected(TSPThemeGUIControl* sender, float& value);

  // The zoom the editor works with: the envelope's, at least 1.
  static int32_t ZoomOf(const TMultiPointEnvelopeData& e) { return e.ZoomResolution < 1 ? 1 : e.ZoomResolution; }
  // Too small to draw a graph or take edits.
  bool TooSmall() const { return Height <= 24; }

 private:
  TMultiPointEnvelopeData* GetEnvelope(bool create) { return OnGetEnvelope ? OnGetEnvelope(this, create) : nullptr; }
  // A change under the owner's lock (left also when it throws).
  void Locked(const std::function<void()>& f);
  // Runs a loader with the owner's lock lent to the envelope.
  void LentLoad(const std::function<void(TMultiPointEnvelopeData&)>& load);
  // The context menu's parts that reach the editor itself; the others are the menu file's own.
  using TMenuCommand = std::function<std::function<void()>(std::function<void(TMultiPointEnvelopeData&)>, unsigned)>;
  void AddPresetsMenu(TMenuModel& menu);
  void AddComposeMenu(TMenuModel& menu, const TMenuCommand& cmd);
  void AddTextQueries(TMenuModel& menu, const TMultiPointEnvelopeData* e);
  void AddFileItems(TMenuModel& menu);
  void SetCursorShape(bool hand);
  std::vector<TSPThemeGUIControl*> Knobs() const;

  TMultiPointEnvelopeData* DragEnvelope_ = nullptr;  // the envelope DragPoint/DragHandle belong to

  // Steps up to the time grid: frame, ruler, strip, shade, labels, level and grid lines.
  void PaintGrid(QPainter& dc, const TMultiPointEnvelopeData& e);
  // What PaintGrid's picture depends on.
  struct TGridKey {
    int Frame[4] = {}, Graph[4] = {}, Ruler[4] = {}, Scroll[4] = {};
    int32_t Step = 0, ViewStart = 0, Zoom = 0, Range = 0;
    float PixelsPerUnit = 0.0f;
    bool Signed = false;
    std::string Caption;
    QString Font;
    int DotsX = 0, DotsY = 0;
    QImage::Format Format = QImage::Format_Invalid;
    bool operator==(const TGridKey&) const = default;
  };
  TGridKey GridKey_;
  QImage GridImage_;
  // What is drawn over the grid: thumb, curves by column, points, marks and
  // handles in drawing order (kind 0 a point with its mark, 1 a handle).
  struct TPictureItem {
    int Kind = 0, X = 0, Y = 0, Mark = 0, Px = 0;
    bool operator==(const TPictureItem&) const = default;
  };
  struct TPicture {
    int Thumb = 0, FirstAfter = 0;
    bool Lfo = false;
    std::vector<int> EnvY, LfoY;
    std::vector<TPictureItem> Items;
    bool operator==(const TPicture&) const = default;
  };
  void ComputePicture(const TMultiPointEnvelopeData& e, TPicture& out);
  void DrawPicture(QPainter& dc, const TPicture& picture);
  TPicture Picture_, Scratch_;
  QImage Shown_;  // the grid with Picture_ drawn over it
};
