#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>

#include "base/UiServices.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "engine/AudioLock.h"
#include "ui/gui/SPThemeGUITestKit.h"

namespace fs = std::filesystem;

namespace {

struct TScratchHome {
  std::string Path, Old;
  bool Had = false;
  TScratchHome() {
    char tmpl[] = "/tmp/zarvo-enved-XXXXXX";
    Path = ::mkdtemp(tmpl);
    const char* old = std::getenv("ZARVO_HOME");
    Had = old != nullptr;
    if (old) Old = old;
    ::setenv("ZARVO_HOME", Path.c_str(), 1);
  }
  ~TScratchHome() {
    if (Had)
      ::setenv("ZARVO_HOME", Old.c_str(), 1);
    else
      ::unsetenv("ZARVO_HOME");
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

struct TPt {
  int32_t X;
  float Y;
};

// An owner with one envelope, counting the lock brackets.
struct TEnvKit {
  TPanelKit Kit;
  std::unique_ptr<TMultiPointEnvelopeData> Env;
  TSPThemeGUIEnvelopeEditor* E;
  int Begins = 0, Ends = 0, Changes = 0, Creates = 0;
  bool Held = false;

  explicit TEnvKit(int height = 150) {
    Kit.Body->Width = 800;
    Kit.Body->Height = 300;
    Kit.Host.resize(800, 300);
    E = new TSPThemeGUIEnvelopeEditor(Kit.Body.get());
    E->RelLeft = 10;
    E->RelTop = 20;
    E->Width = 577;
    E->Height = static_cast<int16_t>(height);
    E->OnGetEnvelope = [this](TSPThemeGUIControl*, bool create) -> TMultiPointEnvelopeData* {
      if (!Env && create) {
        Env = std::make_unique<TMultiPointEnvelopeData>();
        ++Creates;
      }
      return Env.get();
    };
    E->OnBeginEdit = [this] {
      ++Begins;
      Held = true;
    };
    E->OnEndEdit = [this] {
      ++Ends;
      Held = false;
    };
    E->OnChange = [this](TSPThemeGUIControl*) { ++Changes; };
    E->SPUpdate();
    Env = std::make_unique<TMultiPointEnvelopeData>();
  }
  // Points replace the envelope's; zoom in time units per 36 pixels.
  void Set(std::vector<TPt> points, int32_t zoom) {
    Env->ZoomResolution = zoom;
    while (Env->Count() > 0) Env->DeletePoint(Env->Count() - 1);
    for (const TPt& p : points) Env->AddPoint(static_cast<float>(p.X), p.Y);
  }
  int GL() const { return E->GraphRect.L; }
  int GB() const { return E->GraphRect.B; }
  int H() const { return E->GraphRect.Height(); }
  int YOf(float level) const { return GB() - static_cast<int>(std::nearbyint(H() * level)); }
  void Move(int x, int y) {
    bool handled = false;
    Kit.Body->MouseMove(Qt::NoModifier, x, y, handled);
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Kit.Press(x0, y0);
    Move(x1, y1);
    Kit.Release(x1, y1);
  }
  TMenuModel Menu(int x, int y) {
    TMenuModel shown;
    Kit.OnMenu = [&](TMenuModel& m) { shown = m; };
    Kit.Press(x, y, Qt::RightButton);
    Kit.Release(x, y, Qt::RightButton);
    Kit.OnMenu = nullptr;
    return shown;
  }
};

QColor At(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

int CountColour(const QImage& img, const TEdgeRect& r, const QColor& c) {
  int n = 0;
  for (int y = r.T; y < r.B; ++y)
    for (int x = r.L; x < r.R; ++x) n += At(img, x, y) == c;
  return n;
}

}  // namespace

// 36 pixels a grid step: time 120 sits 36 pixels right of time 0 at zoom
// 120; a point at the view's end is not drawn, one at its start is.
TEST(SPThemeGUIEnvelope, ScaleAndPoints) {
  TEnvKit k;
  k.Set({{0, 0.5f}, {120, 0.5f}, {1920, 0.9f}}, 120);
  k.E->UpdateScale(false);
  EXPECT_EQ(k.E->ViewEnd, 1920);
  EXPECT_FLOAT_EQ(k.E->PixelsPerUnit * 120, 36.0f);
  const QImage img = k.Kit.Shown();
  const int y = k.YOf(0.5f);
  for (int x : {k.GL() + 1, k.GL() + 36, k.GL() + 39}) EXPECT_EQ(At(img, x, y), QColor(Qt::white)) << x;
  EXPECT_NE(At(img, k.GL() + 30, y - 3), QColor(Qt::white));
  EXPECT_NE(At(img, k.E->GraphRect.R - 3, k.YOf(0.9f)), QColor(Qt::white));
  // The grid: every fourth line light, the others dark.
  const int row = k.E->GraphRect.T + 8;
  EXPECT_EQ(At(img, k.GL() + 144, row), QColor(136, 136, 136));
  EXPECT_EQ(At(img, k.GL() + 36, row), QColor(85, 85, 85));
}

// The enveloped LFO modes draw the second curve; the others do not.
TEST(SPThemeGUIEnvelope, SecondCurveInLfoModes) {
  for (uint8_t mode = 0; mode <= 5; ++mode) {
    TEnvKit k;
    k.Env->SetEnvMode(mode);
    const QImage img = k.Kit.Shown();
    const bool lfo = mode == 1 || mode == 2 || mode == 4 || mode == 5;
    EXPECT_EQ(CountColour(img, k.E->FrameRect, QColor(204, 204, 0)) > 0, lfo) << int(mode);
    EXPECT_GT(CountColour(img, k.E->GraphRect, QColor(0, 153, 255)), 0) << int(mode);
    // Past the last point (time 1000 of the reset envelope) the other pen.
    EXPECT_GT(CountColour(img, k.E->GraphRect, QColor(255, 0, 0)), 0) << int(mode);
  }
}

// A click adds a point where it is, also on an existing point.
TEST(SPThemeGUIEnvelope, ClickAddsAPoint) {
  struct {
    int Px;
    float Level;
  } cases[] = {{300, 0.5f}, {0, 0.2f}, {100, 0.5f}};
  for (const auto& c : cases) {
    TEnvKit k;
    k.Set({{0, 0.2f}, {100, 0.5f}, {1000, 0.5f}}, 36);  // one unit a pixel
    k.Kit.Press(k.GL() + c.Px, k.YOf(c.Level));
    k.Kit.Release(k.GL() + c.Px, k.YOf(c.Level));
    ASSERT_EQ(k.Env->Count(), 4) << c.Px;
    bool found = false;
    for (int i = 0; i < 4; ++i) {
      const TMultiPointBreakPoint* p = k.Env->GetPoint(i);
      found |= p->X == c.Px && std::abs(p->Y - c.Level) < 0.01f;
    }
    EXPECT_TRUE(found) << c.Px;
    EXPECT_EQ(k.Begins, 1);
    EXPECT_EQ(k.Ends, 1);
    EXPECT_EQ(k.Changes, 1);
  }
}

// Drags stop at the next point unless points slide; the first point keeps
// its time; snapping goes to the nearer multiple, half a step down.
TEST(SPThemeGUIEnvelope, DraggingPoints) {
  struct {
    std::vector<TPt> Points;
    int Slide, Snap, Index, To;
    std::vector<int32_t> Times;
  } cases[] = {
      {{{0, .2f}, {100, .5f}, {300, .5f}, {400, .8f}}, 0, 0, 1, 350, {0, 300, 300, 400}},
      {{{0, .2f}, {100, .5f}, {300, .5f}, {400, .8f}}, 1, 0, 1, 350, {0, 350, 550, 650}},
      {{{0, .2f}, {100, .5f}, {300, .5f}}, 1, 0, 0, 200, {0, 100, 300}},
      {{{0, .2f}, {100, .5f}, {2000, .5f}}, 0, 120, 1, 179, {0, 120, 2000}},
      {{{0, .2f}, {100, .5f}, {2000, .5f}}, 0, 120, 1, 180, {0, 120, 2000}},
      {{{0, .2f}, {100, .5f}, {2000, .5f}}, 0, 120, 1, 181, {0, 240, 2000}},
  };
  for (const auto& c : cases) {
    TEnvKit k;
    k.Set(c.Points, 36);
    k.Env->SlidePoints = static_cast<uint8_t>(c.Slide);
    k.Env->Snap = c.Snap;
    const TPt from = c.Points[static_cast<size_t>(c.Index)];
    k.Drag(k.GL() + from.X, k.YOf(from.Y), k.GL() + c.To, k.YOf(0.75f));
    std::vector<int32_t> times;
    for (int i = 0; i < k.Env->Count(); ++i) times.push_back(k.Env->GetPoint(i)->X);
    EXPECT_EQ(times, c.Times) << c.To;
    EXPECT_NEAR(k.Env->GetPoint(c.Index)->Y, 0.75f, 0.01f);
    EXPECT_EQ(k.Begins, k.Ends);
    EXPECT_FALSE(k.Held);
  }
}

// A handle dragged 20 pixels bends its segment to either end of the range,
// the direction following the segment's slope.
TEST(SPThemeGUIEnvelope, BendingHandles) {
  struct {
    float From, To;
    int Dy;
    float Curve;
  } cases[] = {{0.2f, 0.8f, -20, 1.0f}, {0.2f, 0.8f, 20, 0.0f}, {0.8f, 0.2f, -20, 0.0f}, {0.8f, 0.2f, 25, 1.0f}};
  for (const auto& c : cases) {
    TEnvKit k;
    k.Set({{0, c.From}, {400, c.To}, {560, 0.5f}}, 36);
    k.E->UpdateScale(false);
    int y = -1;
    for (int yy = k.E->GraphRect.T; yy < k.GB() && y < 0; ++yy)
      if (k.Env->FindSegmentNear(200, k.E->YToLevel(yy), 1) == k.Env->GetPoint(0)) y = yy;
    ASSERT_GE(y, 0);
    k.Drag(k.GL() + 200, y, k.GL() + 200, y + c.Dy);
    EXPECT_FLOAT_EQ(k.Env->GetPoint(0)->CurveAmount, c.Curve) << c.From << " " << c.Dy;
    EXPECT_EQ(k.Env->GetPoint(0)->X, 0);
    EXPECT_EQ(k.Env->Count(), 3);
  }
}

// The scroll strip is logarithmic: first pixel 0, middle 715, last 998487.
TEST(SPThemeGUIEnvelope, ScrollStrip) {
  struct {
    int Px;
    int32_t View;
  } cases[] = {{0, 0}, {288, 715}, {575, 998487}, {700, 998487}};
  for (const auto& c : cases) {
    TEnvKit k;
    const int y = k.E->ScrollRect.T + 4;
    k.Kit.Press(k.GL() + std::min(c.Px, 575), y);
    k.Kit.Release(k.GL() + c.Px, y);
    EXPECT_EQ(k.Env->ViewLength, c.View) << c.Px;
    EXPECT_EQ(k.Env->Count(), 2);
  }
  // A drag that starts in the strip keeps scrolling when it leaves it.
  TEnvKit k;
  k.Drag(k.GL() + 10, k.E->ScrollRect.T + 4, k.GL() + 288, k.E->GraphRect.T + 5);
  EXPECT_EQ(k.Env->ViewLength, 715);
}

// No zoom, no height: nothing is divided by zero; a flat editor draws its
// frame and takes no edits.
TEST(SPThemeGUIEnvelope, ZeroZoomAndFlatEditors) {
  TEnvKit k;
  k.Env->ZoomResolution = 0;
  k.Kit.Shown();
  k.E->UpdateScale(false);
  EXPECT_TRUE(std::isfinite(k.E->PixelsPerUnit));
  EXPECT_EQ(k.E->ViewEnd, 16);  // a zoom below 1 counts as 1: 1/36 unit a pixel
  k.Kit.Press(k.GL() + 50, k.YOf(0.5f));
  k.Kit.Release(k.GL() + 50, k.YOf(0.5f));
  EXPECT_EQ(k.Env->Count(), 3);
  EXPECT_EQ(k.Env->GetPoint(1)->X, 1);  // 50 / 36

  for (int height : {24, 12, 0}) {
    TEnvKit flat(height);
    const QImage img = flat.Kit.Shown();
    if (height > 0) {
      EXPECT_EQ(CountColour(img, flat.E->FrameRect, QColor(17, 17, 17)),
                flat.E->FrameRect.Width() * flat.E->FrameRect.Height());
    }
    const int y = flat.E->Top + height / 2;
    flat.Kit.Press(flat.E->Left + 40, y);
    flat.Kit.Release(flat.E->Left + 40, y);
    flat.Kit.Press(flat.E->Left + 40, y, Qt::RightButton);
    flat.Kit.Release(flat.E->Left + 40, y, Qt::RightButton);
    EXPECT_EQ(flat.Env->Count(), 2) << height;
    EXPECT_EQ(flat.Begins, 0);
    EXPECT_TRUE(flat.Kit.MenusShown.empty());
  }
}

// Painting only looks: an unassigned editor makes no envelope, and the
// preview runs through the sustain point without touching the settings
// record the voices read.
TEST(SPThemeGUIEnvelope, PaintOnlyLooks) {
  TEnvKit k;
  k.Env.reset();
  const QImage empty = k.Kit.Shown();
  EXPECT_EQ(k.Creates, 0);
  EXPECT_EQ(At(empty, k.GL() + 100, k.E->GraphRect.T), QColor(68, 68, 85));

  TMultiPointEnvSettings voices;
  InitMultiPointEnvelopeSettings(voices);
  k.Env = std::make_unique<TMultiPointEnvelopeData>(&voices);
  k.Set({{0, 0.0f}, {100, 1.0f}, {200, 0.5f}, {500, 0.1f}}, 36);
  k.Env->ToggleSustainPoint(2);
  const TMultiPointEnvSettings before = voices;
  const TMultiPointEnvPlayer player = *k.Env->Player;
  for (int i = 0; i < 3; ++i) {
    k.Kit.Body->NeedsRebuild = true;
    k.Kit.Shown();
  }
  EXPECT_EQ(std::memcmp(&before, &voices, sizeof voices), 0);
  EXPECT_EQ(std::memcmp(&player, k.Env->Player, sizeof player), 0);
  EXPECT_EQ(k.Begins, 0);
}

// The point menu: what may be done with the first and the last point, the
// decay mark toggling, and the batch commands of the rest of the menu.
TEST(SPThemeGUIEnvelope, ContextMenu) {
  TEnvKit k;
  k.Set({{0, 1.0f}, {250, 0.5f}, {251, 0.7f}, {1000, 0.2f}}, 36);
  const TMenuModel away = k.Menu(k.GL() + 400, k.YOf(0.9f));
  ASSERT_FALSE(away.Items.empty());
  EXPECT_EQ(away.Items.front().Caption, "Signed");

  const TMenuModel first = k.Menu(k.GL() + 0, k.YOf(1.0f));
  EXPECT_EQ(first.Items.front().Caption, "Decay Point");
  EXPECT_FALSE(first.Find({"Delete Point"})->Enabled);
  EXPECT_FALSE(first.Find({"Sustain/Loop End Point"})->Enabled);
  k.Env->ZoomResolution = 72;  // the last point in view: two units a pixel
  const TMenuModel last = k.Menu(k.GL() + 500, k.YOf(0.2f));
  EXPECT_FALSE(last.Find({"Loop Start Point"})->Enabled);
  EXPECT_TRUE(last.Find({"Delete Point"})->Enabled);
  k.Env->ZoomResolution = 36;

  k.Menu(k.GL() + 250, k.YOf(0.5f)).Trigger({"Decay Point"});
  EXPECT_EQ(k.Env->GetPoint(1)->DecayPoint, 1);
  const TMenuModel again = k.Menu(k.GL() + 250, k.YOf(0.5f));
  EXPECT_TRUE(again.Find({"Decay Point"})->Checked);
  again.Trigger({"Decay Point"});
  EXPECT_EQ(k.Env->GetPoint(1)->DecayPoint, 0);

  k.Menu(k.GL() + 400, k.YOf(0.9f)).Trigger({"Curves", "Set All Curves Level Max"});
  const float maxCurves[] = {0.0f, 1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(k.Env->GetPoint(i)->CurveAmount, maxCurves[i]) << i;
  k.Menu(k.GL() + 400, k.YOf(0.9f)).Trigger({"Curves", "Set All Curves Level Medium"});
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(k.Env->GetPoint(i)->CurveAmount, 0.5f) << i;

  k.Menu(k.GL() + 400, k.YOf(0.9f)).Trigger({"Scale", "Time", "x0.5"});
  EXPECT_EQ(k.Env->GetPoint(1)->X, 125);
  EXPECT_EQ(k.Env->GetPoint(2)->X, 126);

  k.Menu(k.GL() + 400, k.YOf(0.9f)).Trigger({"Zoom Resolution", "120 - Quarter"});
  k.E->UpdateScale(false);
  EXPECT_FLOAT_EQ(k.E->UnitsPerPixel * 144, 480.0f);
  EXPECT_EQ(k.Begins, k.Ends);
  EXPECT_GE(k.Changes, 6);
}

// A cancelled caption query changes nothing but reports; "Paste" is greyed
// without a clipboard and loads under the lent lock once there is one.
TEST(SPThemeGUIEnvelope, QueriesAndClipboard) {
  TScratchHome home;
  ScopedHeadlessUi ui;
  TEnvKit k;
  const TMenuModel menu = k.Menu(k.GL() + 400, k.YOf(0.5f));
  EXPECT_FALSE(menu.Find({"Paste"})->Enabled);
  EXPECT_NE(menu.Find({"Fixed Speed - 1"}), nullptr);
  ui->QueueText("");
  menu.Trigger({"Caption"});
  EXPECT_EQ(k.Env->Caption, "");
  EXPECT_EQ(k.Changes, 1);
  ui->QueueText("A very long caption that goes past the cut");
  menu.Trigger({"Caption"});
  EXPECT_EQ(k.Env->Caption.size(), 24u);

  TMultiPointEnvelopeData other;
  other.AddPoint(333, 0.25f);
  ASSERT_TRUE(other.CopyToClipboard());
  const int begins = k.Begins;
  const TMenuModel withClip = k.Menu(k.GL() + 400, k.YOf(0.5f));
  ASSERT_TRUE(withClip.Trigger({"Paste"}));
  EXPECT_EQ(k.Env->Count(), 3);
  EXPECT_EQ(k.Env->GetPoint(1)->X, 333);
  EXPECT_EQ(k.Begins - begins, 1);
  EXPECT_EQ(k.Begins, k.Ends);
  EXPECT_FALSE(k.Env->OnBeginChange);
}

// The knobs read and write the LFO settings and the zoom; without an
// envelope they read 0 and the zoom knob 120.
TEST(SPThemeGUIEnvelope, Knobs) {
  TEnvKit k;
  struct {
    TSPThemeGUIControl* Knob;
    float TMultiPointEnvelopeData::*Field;
  } knobs[] = {{k.E->SpeedKnob, &TMultiPointEnvelopeData::LfoRate},
               {k.E->PhaseKnob, &TMultiPointEnvelopeData::LfoPhase},
               {k.E->SkewKnob, &TMultiPointEnvelopeData::LfoCentre},
               {k.E->CurveKnob, &TMultiPointEnvelopeData::LfoCurve},
               {k.E->PulseWidthKnob, &TMultiPointEnvelopeData::LfoWidth}};
  for (const auto& kn : knobs) {
    float v = 0.3f;
    kn.Knob->OnSetValue(kn.Knob, v);
    EXPECT_FLOAT_EQ(k.Env.get()->*kn.Field, 0.3f) << kn.Knob->Caption;
    float read = -1.0f;
    kn.Knob->OnGetValue(kn.Knob, read);
    EXPECT_FLOAT_EQ(read, 0.3f);
  }
  float zero = 0.0f;
  k.E->ZoomKnob->OnSetValue(k.E->ZoomKnob, zero);
  EXPECT_EQ(k.Env->ZoomResolution, 1);
  EXPECT_EQ(k.Begins, 6);
  EXPECT_EQ(k.Ends, 6);
  EXPECT_EQ(k.E->SpeedKnob->RelLeft, 10 + 577 + 2);
  EXPECT_EQ(k.E->ZoomKnob->RelTop, 20 + 104);

  k.Env.reset();
  float v = 5.0f;
  k.E->PhaseKnob->OnGetValue(k.E->PhaseKnob, v);
  EXPECT_EQ(v, 0.0f);
  k.E->ZoomKnob->OnGetZoom(k.E->ZoomKnob, v);
  EXPECT_EQ(v, 120.0f);
}

// The owner replaces the envelope in the middle of a drag: the drag ends,
// the new envelope stays as it is.
TEST(SPThemeGUIEnvelope, DragEndsWhenTheEnvelopeIsReplaced) {
  TEnvKit k;
  k.Set({{0, 0.2f}, {100, 0.5f}, {400, 0.5f}}, 36);
  k.Kit.Press(k.GL() + 100, k.YOf(0.5f));
  k.Move(k.GL() + 150, k.YOf(0.6f));
  EXPECT_EQ(k.Env->GetPoint(1)->X, 150);
  k.Env = std::make_unique<TMultiPointEnvelopeData>();
  k.Env->AddPoint(150, 0.6f);
  k.Move(k.GL() + 200, k.YOf(0.9f));
  k.Kit.Release(k.GL() + 200, k.YOf(0.9f));
  ASSERT_EQ(k.Env->Count(), 3);
  EXPECT_EQ(k.Env->GetPoint(1)->X, 150);
  EXPECT_FLOAT_EQ(k.Env->GetPoint(1)->Y, 0.6f);
}

namespace {
// A voice holding at the sustain point: its outputs, step by step, under
// the audio lock on a thread of its own.
struct TVoiceRun {
  std::vector<float> Outputs;
  TMultiPointEnvPlayer Player;
  void Run(TMultiPointEnvelopeData& e, int steps) {
    InitMultiPointEnvPlayer(Player);
    Player.Envelope = &e;
    Player.Tempo = &DefaultMultiPointEnvTempo();
    MultiPointEnvTrigger(&e, &Player, TMultiPointEnvNote{});
    Outputs.reserve(static_cast<size_t>(steps));
    for (int block = 0; block < steps / 64; ++block) {
      TAudioLockGuard lock;
      for (int i = 0; i < 64; ++i) {
        e.ValueAt(Player);
        Outputs.push_back(Player.Output);
      }
    }
  }
};
}  // namespace

// The preview runs through the sustain point with a private copy of the
// settings: a voice holding there on the audio thread while the editor
// repaints 100 times gives the same output and ends in the same state.
TEST(SPThemeGUIEnvelope, PreviewLeavesAHoldingVoiceAlone) {
  TMultiPointEnvSettings voices;
  InitMultiPointEnvelopeSettings(voices);
  auto make = [&] {
    auto e = std::make_unique<TMultiPointEnvelopeData>(&voices);
    while (e->Count() > 0) e->DeletePoint(e->Count() - 1);
    for (TPt p : std::vector<TPt>{{0, 0.0f}, {40, 1.0f}, {80, 0.6f}, {400, 0.0f}}) e->AddPoint(p.X, p.Y);
    e->ToggleSustainPoint(2);
    return e;
  };
  auto reference = make();
  TVoiceRun alone;
  alone.Run(*reference, 64 * 400);
  ASSERT_NEAR(alone.Outputs.back(), 0.6f, 0.01f);  // held at the sustain level

  TEnvKit k;
  k.Env = make();
  TVoiceRun beside;
  std::thread audio([&] { beside.Run(*k.Env, 64 * 400); });
  for (int i = 0; i < 100; ++i) {
    k.Kit.Body->NeedsRebuild = true;
    k.Kit.Shown();
  }
  audio.join();
  EXPECT_EQ(beside.Outputs, alone.Outputs);
  EXPECT_EQ(beside.Player.Segment, alone.Player.Segment);
  EXPECT_EQ(beside.Player.Position, alone.Player.Position);
  EXPECT_EQ(beside.Player.EnvValue, alone.Player.EnvValue);
}

// The kept pictures are the picture drawn afresh, through every change that
// moves the grid, its labels, the view, the curves or the points, and
// through a shifted painter.
TEST(SPThemeGUIEnvelope, KeptPicturesMatchAFreshDrawing) {
  TEnvKit k;
  k.Set({{0, 0.2f}, {120, 0.9f}, {300, 0.4f}, {700, 0.6f}}, 120);
  k.Env->ToggleSustainPoint(2);
  auto paint = [&](bool keep, QPoint shift) {
    QImage img(800, 300, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.translate(shift);
    k.E->KeepGridImage = keep;
    k.E->Paint(p);
    return img;
  };
  struct Step {
    const char* Name;
    std::function<void()> Change;
  };
  const Step steps[] = {
      {"as made", [] {}},
      {"caption", [&] { k.Env->Caption = "Filter"; }},
      {"range", [&] { k.Env->Range = 12; }},
      {"signed", [&] { k.Env->Signed = true; }},
      {"zoom", [&] { k.Env->ZoomResolution = 60; }},
      {"view", [&] { k.Env->ViewLength = 250; }},
      {"lfo mode", [&] { k.Env->SetEnvMode(1); }},
      {"points", [&] {
         k.Set({{0, 0.5f}, {200, 0.1f}, {260, 1.0f}, {900, 0.8f}}, 60);
         k.Env->ToggleDecayPoint(1);
       }},
      {"taller", [&] {
         k.E->Height = 180;
         k.E->SPUpdate();
       }},
  };
  for (const Step& s : steps) {
    s.Change();
    for (QPoint shift : {QPoint(0, 0), QPoint(7, -3)}) {
      const QImage fresh = paint(false, shift);
      EXPECT_TRUE(paint(true, shift) == fresh) << s.Name << " first";
      EXPECT_TRUE(paint(true, shift) == fresh) << s.Name << " kept";
    }
  }
}
