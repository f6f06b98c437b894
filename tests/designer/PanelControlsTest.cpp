// Panel controls as processors: own data by version, values per program, the
// range check, mouse logic in panel coordinates, switches measured on the
// compiled design's output, meters, parameter order, redraw requests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "designer/CardSums.h"
#include "designer/DesignMaster.h"
#include "designer/PanelRecord.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "designer/VersionText.h"
#include "designer/modules/DesignerModules.h"
#include "engine/AudioLock.h"
#include "song/xsStreamUtils.h"
#include "support/RecordingHost.h"
#include "support/TestModules.h"

using namespace designer_test;

namespace {

// Returns the bytes a processor stores about itself, for comparing two processors field by field
// without naming the fields.
std::vector<uint8_t> OwnData(const TSPBase& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return s.Bytes();
}

// One length byte followed by the characters without a terminator, so a text may have at most 255
// of them.
void ByteText(TStream& s, const std::string& t) {
  WriteByte(s, static_cast<uint8_t>(t.size()));
  s.WriteBuffer(t.data(), t.size());
}

void Float(TStream& s, float v) { s.WriteBuffer(&v, 4); }

// A constant signal that is always computed (a fader alone is never critical,
// so the output would not run a call list for it).
class TConstFeed : public TSPAlwaysCritical {
 public:
  explicit TConstFeed(double v) : Value(v) { SetPortCounts(0, 1); }
  // The kernel gets a copy of Value when it is created; a later change of the field reaches only
  // kernels made after it.
  void CreateVoiceKernel(int voice) override {
    auto k = std::make_unique<TLevelKernel>();
    k->Value = Value;
    Kernels[voice] = std::move(k);
  }
  double Value;
};

// A master at 44.1 kHz with a design output; controls and wires are added by the test.
struct TRig {
  // The master is declared after the context and the host it points to, so it is destroyed before
  // them.
  TDSPRateContext Context;
  TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;
  TOutputChannelSum* Out = nullptr;

  TRig() {
    RegisterDesignerModules();
    UpdateRateContext(Context, 44100, 44);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    Out = Add<TOutputChannelSum>(mcOutputChannelSum);
  }
  // Returns null when the list refuses the code or the module is not a T. In the second case the
  // processor still exists and belongs to the list.
  template <class T = TSPBase>
  T* Add(int32_t code) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.New = true;
    if (!Master->List()->CreateProcessor(info)) return nullptr;
    return dynamic_cast<T*>(info.Processor);
  }
  TSPFader* Fader(float value) {
    auto* f = Add<TSPFader>(mcFader);
    // Values holds normalized positions from 0 to 1, one per program; a single element serves
    // program 0.
    f->Values = {value};
    return f;
  }
  // The list takes ownership; the returned pointer is valid as long as the processor stays in the
  // list.
  TSPBase* Feed(double value) {
    TProcessorInfo info;
    return Master->List()->AdoptProcessor(std::make_unique<TConstFeed>(value), info);
  }
  // The left sample of the first frame after one block.
  double Play() {
    Master->ProcessBlock(Context.BlockSize);
    return Out->OutputBlock()[0];
  }
  void ToOutput(TSPBase* p, int output = 0) {
    // Old wires go first, so a test can call this again to listen to another source or output.
    Out->DisconnectAllInputs();
    Out->ConnectInput(0, output, p);
    Out->ConnectInput(1, output, p);
  }
};

// ---- own data ------------------------------------------------------------------------------------

class OwnDataRoundTrip : public ::testing::TestWithParam<int32_t> {};

TEST_P(OwnDataRoundTrip, SaveLoadSaveIsByteIdentical) {
  RegisterDesignerModules();
  TSPList list, other;
  TProcessorInfo a, b;
  // Two processors of the same kind: one gets unusual values and is saved, the other is still
  // fresh and reads those bytes.
  a.TypeCode = b.TypeCode = GetParam();
  a.New = b.New = true;
  ASSERT_TRUE(list.CreateProcessor(a));
  ASSERT_TRUE(other.CreateProcessor(b));
  auto* c = static_cast<TSPGuiControl*>(a.Processor);
  // Non-default values in every field the kind stores.
  c->Height = 77;
  c->Width = 55;
  c->Values = {0.375f};
  // A switch's minimum is always 0, and the plain switch's step 1: those are what it stores.
  const bool isSwitch = dynamic_cast<TSPSwitchBase*>(c) != nullptr;
  if (!isSwitch) c->SetMinText("-3");
  c->SetMaxText("9.5");
  if (!dynamic_cast<TSPSwitch*>(c)) c->SetStepText("0.25");
  c->ShowCaption = !c->ShowCaption;
  c->Horizontal = true;
  c->ValueEdit = true;
  c->MidiNumber = 12;
  c->MidiKind = 176;
  c->ControlOrder = 4;
  c->DisplayKind = 26;
  c->StyleIndex = 3;
  if (auto* s = dynamic_cast<TSPSwitchBase*>(c)) s->FastUpdate = true;
  if (auto* p = dynamic_cast<TSPPicture*>(c)) p->DrawMode = 2, p->Transparent = true;
  if (auto* m = dynamic_cast<TSPVUMeter*>(c)) m->Averaging = true;
  const std::vector<uint8_t> first = OwnData(*c);
  TMemoryStream in(first);
  b.Processor->LoadFromStream(in, kDesignWriterVersion);
  // The end position shows that reading took exactly the saved bytes; the next line shows that
  // each stored field arrived.
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(first.size()));
  EXPECT_EQ(OwnData(*b.Processor), first);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnDataRoundTrip,
                         ::testing::Values(mcFader, mcSwitch, mcMultiSwitch, mcLabel, mcOutline, mcShape, mcPicture,
                                           mcVUMeter),
                         [](const auto& i) { return std::string(ModuleIdentity(static_cast<TModuleCode>(i.param)).ClassName); });

TEST(PanelControlVersions, UpTo144ReadsNothing) {
  TSPFader f;
  TMemoryStream s;
  // Bait for a loader that reads too early: the height would become 99 instead of staying at 32.
  WriteInt32(s, 99);
  s.SetPosition(0);
  f.LoadFromStream(s, "1.44");
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(f.Height, 32);
}

// The old layout of designs "1.45" .. "1.62": read and dropped, the web address kept.
void WriteOldLayout(TStream& s, const std::string& web) {
  // Order and width of each write matter, because the loader finds the web address only by passing
  // over exactly these fields.
  for (int i = 0; i < 2; ++i) WriteInt32(s, 0x123456), WriteByte(s, 1);
  WriteInt16(s, 1), WriteInt32(s, 2), WriteInt16(s, 3), WriteInt32(s, 4);
  for (int i = 0; i < 8; ++i) WriteInt16(s, static_cast<int16_t>(i));
  for (int i = 0; i < 2; ++i) {
    TFontData font;
    font.Name = "Sans";
    WriteFontToStream(s, font);
  }
  for (int i = 0; i < 4; ++i) WriteByte(s, 1);
  WriteInt32(s, 5), WriteInt16(s, 6), WriteInt32(s, 7), WriteInt16(s, 8), WriteInt16(s, 9), WriteInt16(s, 10);
  for (int i = 0; i < 4; ++i) WriteByte(s, 0);
  WriteInt16(s, 11), WriteInt16(s, 12);
  for (int i = 0; i < 4; ++i) WriteInt32(s, i);
  // The one field that is kept comes last, with a 16-bit length in front of its characters.
  WriteInt16(s, static_cast<int16_t>(web.size()));
  s.WriteBuffer(web.data(), web.size());
}

TEST(PanelControlVersions, Version150DropsTheOldLayoutAndKeepsTheWebAddress) {
  TMemoryStream s;
  // Height is stored before width.
  WriteInt32(s, 60);
  WriteInt32(s, 40);
  WriteOldLayout(s, "www.example.org");
  WriteInt32(s, 0x5A5A5A5A);  // the next processor's bytes
  s.SetPosition(0);
  TSPFader f;
  f.LoadFromStream(s, "1.50");
  // Just the four foreign bytes may be left. More would mean a field was missed, fewer that the
  // next processor was damaged.
  EXPECT_EQ(s.Remaining(), 4);
  EXPECT_EQ(f.WebAddress, "www.example.org");
  EXPECT_EQ(f.Height, 60);
  EXPECT_EQ(f.Width, 40);
  EXPECT_EQ(f.StyleIndex, 1);  // faders below "1.63"
  EXPECT_FLOAT_EQ(f.Min, 0.0f);
  EXPECT_FLOAT_EQ(f.Max, 1.0f);
  EXPECT_FLOAT_EQ(f.GetNormalizedValue(0), 0.0f);
}

// With both value flags false the row has the newest layout: a normalized value as a number, then
// the limits as texts.
struct TVersionCase {
  const char* Version;
  bool TextValue;   // "1.72" .. "2.02"
  bool NumberValue; // below "1.72"
  bool ValueEdit;   // from "1.66"
};

class PanelControlValueGates : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(PanelControlValueGates, ReadTheValueBlockOfTheirVersion) {
  const TVersionCase& v = GetParam();
  TMemoryStream s;
  WriteInt32(s, 50);
  WriteInt32(s, 20);
  if (v.NumberValue) {
    // Here the value is a plain 3 in the range -1 to 5 and must be normalized while loading, so
    // GetValue has to give 3 again.
    Float(s, 3.0f);  // the value, then Min, Max, Step as numbers
    Float(s, -1.0f);
    Float(s, 5.0f);
    Float(s, 0.5f);
  } else if (v.TextValue) {
    ByteText(s, "3");
    ByteText(s, "-");
    ByteText(s, "4");
    ByteText(s, "0.5");
  } else {
    // The newest layout stores the position itself: 0.75 of the way from -1 to 3 is 2.
    Float(s, 0.75f);
    ByteText(s, "-1");
    ByteText(s, "3");
    ByteText(s, "0.5");
  }
  for (int i = 0; i < 4; ++i) WriteByte(s, 1);
  // This optional byte sits in the middle of the record, so a wrong version limit would shift all
  // fields after it, from the MIDI number to the style.
  if (v.ValueEdit) WriteByte(s, 1);
  WriteInt32(s, 7);   // MidiNumber
  WriteByte(s, 176);  // MidiKind
  WriteInt32(s, 2);   // ControlOrder
  WriteByte(s, 1);    // InPresets
  WriteInt32(s, 93);  // DisplayKind
  WriteInt32(s, 5);   // StyleIndex
  s.SetPosition(0);
  TSPFader f;
  f.LoadFromStream(s, v.Version);
  EXPECT_EQ(s.Remaining(), 0) << v.Version;
  EXPECT_EQ(f.ValueEdit, v.ValueEdit);
  EXPECT_EQ(f.MidiNumber, 7);
  EXPECT_EQ(f.ControlOrder, 2);
  EXPECT_EQ(f.DisplayKind, 93);
  EXPECT_EQ(f.StyleIndex, 5);
  if (v.TextValue) {
    EXPECT_EQ(f.MinText, "0");  // "-" alone reads as 0
    EXPECT_FLOAT_EQ(f.Min, 0.0f);
    EXPECT_FLOAT_EQ(f.GetValue(0), 3.0f);
  } else if (v.NumberValue) {
    // Old designs stored numbers only; the texts that the rest of the control works with are made
    // from them.
    EXPECT_EQ(f.MinText, "-1");
    EXPECT_EQ(f.MaxText, "5");
    EXPECT_FLOAT_EQ(f.GetValue(0), 3.0f);
  } else {
    EXPECT_FLOAT_EQ(f.GetNormalizedValue(0), 0.75f);
    EXPECT_FLOAT_EQ(f.GetValue(0), 2.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, PanelControlValueGates,
                         ::testing::Values(TVersionCase{"1.63", false, true, false}, TVersionCase{"1.66", false, true, true},
                                           TVersionCase{"1.72", true, false, true}, TVersionCase{"2.02", true, false, true},
                                           TVersionCase{"2.03", false, false, true}, TVersionCase{"3.03", false, false, true}),
                         [](const auto& i) {
                           // Test names may hold only letters, digits and underscores, so 1.63
                           // becomes V163.
                           std::string n = i.param.Version;
                           n.erase(std::remove(n.begin(), n.end(), '.'), n.end());
                           return "V" + n;
                         });

TEST(PanelControlVersions, SwitchAndPictureBelow146ReadNothing) {
  TMemoryStream s;
  WriteInt32(s, 1234);
  s.SetPosition(0);
  TSPSwitch sw;
  sw.PanelY = 10;
  sw.DisplayKind = 8;
  sw.LoadFromStream(s, "1.45");
  EXPECT_EQ(s.GetPosition(), 0);
  // Although nothing is read, loading such an old version still converts: kind 8 becomes 4 and the
  // switch moves down by 12.
  EXPECT_EQ(sw.DisplayKind, 4);
  EXPECT_EQ(sw.PanelY, 22);
  TSPPicture p;
  p.LoadFromStream(s, "1.45");
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(p.Width, 64);  // an empty picture at natural size
  EXPECT_EQ(p.Height, 64);
  // The size follows the image once it is known, because the picture was left at its natural size.
  p.SetDecodedSize(200, 50);
  EXPECT_EQ(p.Width, 200);
  EXPECT_EQ(p.Height, 50);
}

// ---- values ------------------------------------------------------------------------------------------

TEST(PanelControlValues, ProgramsAndRanges) {
  TRig rig;
  TSPFader* f = rig.Fader(0.0f);
  f->InPresets = false;
  rig.Host.Program = 3;
  // Program -1 means the host's current one. The value is written while that is 3 and read while
  // it is 0.
  f->SetNormalizedValue(-1, 0.4f);
  rig.Host.Program = 0;
  EXPECT_FLOAT_EQ(f->GetNormalizedValue(-1), 0.4f);  // one value for all programs
  EXPECT_EQ(f->Values.size(), 1u);

  f->InPresets = true;
  f->Values = {0.2f};
  // Writing program 5 grows the array from 1 to 6 elements. The gap, programs 1 to 4, is filled
  // with element 0, so those programs sound as before.
  f->SetNormalizedValue(5, 0.9f);
  ASSERT_EQ(f->Values.size(), 6u);
  for (int p = 1; p <= 4; ++p) EXPECT_FLOAT_EQ(f->Values[static_cast<size_t>(p)], 0.2f);
  EXPECT_FLOAT_EQ(f->GetNormalizedValue(9), 0.2f);  // beyond the array: element 0

  f->SetMaxText("0");
  f->SetMinText("0");
  // With equal limits there is no range to divide by; the normalized value must come out as 0 and
  // not as infinity.
  f->SetValue(0, 7.0f);
  EXPECT_FLOAT_EQ(f->GetNormalizedValue(0), 0.0f);
}

TEST(PanelControlValues, AudioThreadNeverGrowsTheValues) {
  TSPFader f;
  f.Values = {0.1f};
  {
    ZARVO_REALTIME_SCOPE();
    // Growing the array would allocate, so on the audio thread a value for a program without an
    // element is dropped.
    f.SetNormalizedValue(4, 0.5f);
  }
  EXPECT_EQ(f.Values.size(), 1u);
  // Must run outside the audio thread beforehand. It makes elements 0 to 4, after which the same
  // write succeeds.
  f.EnsurePrograms(4);
  {
    ZARVO_REALTIME_SCOPE();
    f.SetNormalizedValue(4, 0.5f);
  }
  EXPECT_FLOAT_EQ(f.Values[4], 0.5f);
}

struct TCurveCase {
  int32_t Kind;
  float Min, Max, Normalized;
  double Expected;
};

class FaderCurves : public ::testing::TestWithParam<TCurveCase> {};

TEST_P(FaderCurves, OutputFollowsTheDataType) {
  const TCurveCase& c = GetParam();
  TSPFader f;
  f.DisplayKind = c.Kind;
  // The limits are set as numbers, past the texts, since only the curve is under test.
  f.Min = c.Min;
  f.Max = c.Max;
  // Kind 8 is a straight line: -2 + 0.75 * 4 = 1. The others bend: kind 90 gives 0.5 where a line
  // from 0 to 2 would give 1, and kind 97 gives -0.125 instead of -0.5.
  EXPECT_NEAR(f.OutputFor(c.Normalized), c.Expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaderCurves,
                         ::testing::Values(TCurveCase{93, 0, 1, 0.5f, 0.75}, TCurveCase{97, -1, 1, 0.25f, -0.125},
                                           TCurveCase{90, 0, 2, 0.5f, 0.5}, TCurveCase{8, -2, 2, 0.75f, 1.0}));

struct TRangeCase {
  const char* MinText;
  const char* MaxText;
  const char* StepText;
  int32_t Kind;
  float Min, Max, Step;
};

class FaderRangeCheck : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(FaderRangeCheck, RepairsTheRange) {
  const TRangeCase& c = GetParam();
  TRig rig;
  TSPFader* f = rig.Fader(0.0f);
  // The texts are assigned directly and not through the setters, so the bad input reaches
  // CheckRanges unchanged.
  f->MinText = c.MinText;
  f->MaxText = c.MaxText;
  f->StepText = c.StepText;
  f->DisplayKind = c.Kind;
  // The texts are the source, and both texts and numbers are repaired. A step of 5 in the range 0
  // to 1 becomes 0.5, a maximum of 0.0005 becomes 0.01, and kinds 12 and 39 force limits of their
  // own whatever the texts say.
  f->CheckRanges();
  EXPECT_FLOAT_EQ(f->Min, c.Min);
  EXPECT_FLOAT_EQ(f->Max, c.Max);
  EXPECT_FLOAT_EQ(f->Step, c.Step);
  // A repaired number without its text would be undone the next time the text is parsed.
  EXPECT_FLOAT_EQ(RangeTextNumber(f->MaxText), f->Max);
  EXPECT_FLOAT_EQ(RangeTextNumber(f->StepText), f->Step);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaderRangeCheck,
                         ::testing::Values(TRangeCase{"0", "0", "0.1", 8, 0, 1, 0.1f},      // Max not above Min
                                           TRangeCase{"0", "0.0005", "0.0001", 8, 0, 0.01f, 0.0001f},
                                           TRangeCase{"0", "1", "0", 8, 0, 1, 0.1f},        // Step 0
                                           TRangeCase{"0", "1", "5", 8, 0, 1, 0.5f},        // Step above the range
                                           TRangeCase{"-4", "3", "0.5", 12, 0, 127, 1},     // MIDI value
                                           TRangeCase{"2", "9", "0.5", 39, 0, 50, 1},
                                           TRangeCase{"abc", "1", "x", 8, 0, 1, 0.1f}));     // not numbers

// ---- mouse --------------------------------------------------------------------------------------------

struct TTestPanel : TPanelMouseHost {
  // A grid of 1 leaves positions as they are. CanWarp decides whether the panel reports that it
  // moved the pointer back, and Warps counts the attempts.
  int32_t Grid = 1;
  bool CanWarp = true;
  int32_t Warps = 0;
  int32_t GridSize() const override { return Grid; }
  bool WarpPointer(int32_t, int32_t) override {
    ++Warps;
    return CanWarp;
  }
};

TPanelPointer At(int32_t x, int32_t y, int32_t button = 0) {
  TPanelPointer p;
  // Panel and screen coordinates are the same here, as if the panel sat in the screen's corner.
  p.X = p.ScreenX = x;
  p.Y = p.ScreenY = y;
  p.Button = button;
  return p;
}

TEST(PanelControlMouse, LockedDragCoversTheRangeIn255PixelsAndMovesAtLeastAStep) {
  // The drag must feel the same whether or not the panel can put the pointer back after each
  // event.
  for (bool warp : {true, false}) {
    TSPFader f;
    TTestPanel panel;
    panel.CanWarp = warp;
    f.ControlMouseDown(panel, At(10, 300), true);
    // Upward means a smaller Y and a larger value: 300 - 45 = 255 pixels cover the whole range
    // from 0 to 1.
    f.ControlMouseMove(panel, At(10, 45), true);  // 255 pixels up in one event
    EXPECT_FLOAT_EQ(f.GetValue(-1), 1.0f);
    f.ControlMouseUp(panel, At(10, 45), true);
    f.Values = {0.5f};
    f.ControlMouseDown(panel, At(10, 300), true);
    f.ControlMouseMove(panel, At(10, 299), true);
    // One pixel is 1/255, about 0.0039, and so more than the required 0.001. The small allowance
    // is for float rounding.
    EXPECT_GE(f.GetValue(-1), 0.501f - 1e-6f);
    // Without the warp each event measures from the last pointer position.
    const float before = f.GetValue(-1);
    // With the warp the pointer is back at 300, so one pixel down is 301. Without it the last
    // position was 299, and one pixel down is 300.
    f.ControlMouseMove(panel, warp ? At(10, 301) : At(10, 300), true);
    EXPECT_LT(f.GetValue(-1), before);
    f.ControlMouseUp(panel, At(10, 300), true);
  }
}

TEST(PanelControlMouse, ClicksMoveByOneStepAndStepZeroStaysFinite) {
  TSPFader f;
  TTestPanel panel;
  f.SetStepText("0.1");
  f.Values = {0.5f};
  // Press and release at the same place count as a click: button 0 goes up by one step, button 1
  // down by one.
  f.ControlMouseDown(panel, At(5, 5, 0), true);
  f.ControlMouseUp(panel, At(5, 5, 0), true);
  EXPECT_NEAR(f.GetValue(-1), 0.6f, 1e-6);
  f.ControlMouseDown(panel, At(5, 5, 1), true);
  f.ControlMouseUp(panel, At(5, 5, 1), true);
  EXPECT_NEAR(f.GetValue(-1), 0.5f, 1e-6);
  // A second button during a drag is ignored.
  f.ControlMouseDown(panel, At(5, 5, 0), true);
  f.ControlMouseDown(panel, At(5, 5, 1), true);
  EXPECT_EQ(f.DownButton, 0);
  // Releasing the ignored button must not end the drag, which belongs to the button that started
  // it.
  f.ControlMouseUp(panel, At(5, 5, 1), true);
  EXPECT_TRUE(f.Dragging);
  f.ControlMouseUp(panel, At(5, 5, 0), true);
  // A step of "0" from a file: the drag uses 0.1 and the value stays finite.
  f.StepText = "0";
  f.Step = 0.0f;
  f.ControlMouseDown(panel, At(5, 100), true);
  f.ControlMouseMove(panel, At(5, 90), true);
  EXPECT_TRUE(std::isfinite(f.GetValue(-1)));
  EXPECT_GT(f.GetValue(-1), 0.5f);
  // The replacement step serves the drag only; the stored text is left alone, so saving writes
  // back what the file had.
  EXPECT_EQ(f.StepText, "0");
}

TEST(PanelControlMouse, EdgeCodes) {
  // For a control of 32 by 32: the corners give 6 top left, 2 top right, 3 bottom left and 7
  // bottom right; the sides 4 left, 5 right, 0 top and 1 bottom; 8 is the inside. A few pixels in
  // from the border still count as the side.
  struct TRow {
    int32_t X, Y, Code;
  } rows[] = {{0, 0, 6}, {0, 31, 3}, {1, 15, 4}, {31, 0, 2}, {31, 31, 7}, {30, 10, 5}, {15, 2, 0}, {15, 29, 1}, {15, 15, 8}};
  for (const TRow& r : rows) EXPECT_EQ(TSPGuiControl::EdgeCodeAt(r.X, r.Y, 32, 32), r.Code) << r.X << "," << r.Y;
}

TEST(PanelControlMouse, ResizeStopsAt8AndSnapsToTheGrid) {
  TSPFader f;
  TTestPanel panel;
  panel.Grid = 4;
  f.PanelX = 20;
  f.PanelY = 20;
  // The right edge dragged far left: the width stops at 8.
  f.ControlMouseMove(panel, At(20 + 31, 30), false);
  ASSERT_EQ(f.EdgeCode, ecRight);
  f.ControlMouseDown(panel, At(20 + 31, 30), false);
  // The pointer goes 51 pixels left of a 32-pixel control, which would make the width negative.
  f.ControlMouseMove(panel, At(0, 30), false);
  EXPECT_EQ(f.Width, 8);
  f.ControlMouseUp(panel, At(0, 30), false);
  // The left edge dragged 5 pixels right: Left snaps up to the next multiple of 4.
  f.Width = 32;
  f.ControlMouseMove(panel, At(20, 30), false);
  ASSERT_EQ(f.EdgeCode, ecLeft);
  f.ControlMouseDown(panel, At(20, 30), false);
  f.ControlMouseMove(panel, At(25, 30), false);
  EXPECT_EQ(f.PanelX, 28);
  EXPECT_EQ(f.PanelX % 4, 0);
}

TEST(PanelControlMouse, SwitchTogglesAndPicksTheCellPressedAndReleased) {
  TSPSwitch toggle;
  TTestPanel panel;
  toggle.Horizontal = true;
  // A switch with two positions flips on each click, starting from 0.
  for (float expected : {1.0f, 0.0f, 1.0f}) {
    toggle.ControlMouseDown(panel, At(3, 3), true);
    toggle.ControlMouseUp(panel, At(3, 3), true);
    EXPECT_FLOAT_EQ(toggle.GetValue(-1), expected);
  }
  TSPSwitch column;
  column.SetMaxText("3");
  column.Height = 60;
  column.PanelY = 100;
  // Three positions in 60 pixels make cells of 20. Y 125 is 25 below the top at 100, so it falls
  // into cell 1.
  column.ControlMouseDown(panel, At(3, 125), true);
  column.ControlMouseUp(panel, At(3, 125), true);
  EXPECT_FLOAT_EQ(column.GetValue(-1), 1.0f);
  column.ControlMouseDown(panel, At(3, 105), true);  // pressed in cell 0, released in cell 2
  column.ControlMouseUp(panel, At(3, 145), true);
  // Press and release hit different cells, so the earlier choice stays.
  EXPECT_FLOAT_EQ(column.GetValue(-1), 1.0f);
}

// ---- switches on the compiled design ---------------------------------------------------------------------

TEST(Switches, RouteTheSelectedInputAndGoInactiveOffTheEnd) {
  TRig rig;
  TSPBase* on = rig.Feed(0.25);
  TSPBase* off = rig.Feed(0.75);
  auto* sw = rig.Add<TSPSwitch>(mcSwitch);
  sw->ConnectInput(0, 0, on);
  sw->ConnectInput(1, 0, off);
  rig.ToOutput(sw);
  // The position is the index of the input that passes: 0 gives the first feed with 0.25, 1 the
  // second with 0.75.
  sw->SetValue(-1, 1.0f);
  EXPECT_DOUBLE_EQ(rig.Play(), 0.75);  // "Off"
  sw->SetValue(-1, 0.0f);
  EXPECT_DOUBLE_EQ(rig.Play(), 0.25);
  // There are only two inputs, so position 2 points past the end. The switch goes inactive instead
  // of reading an input that does not exist.
  sw->SetValue(-1, 2.0f);
  rig.Play();
  EXPECT_FALSE(sw->Active);
  EXPECT_EQ(sw->GetValueText(2.0f), "Unknown");
  EXPECT_EQ(sw->GetValueText(1.0f), "Off");
}

TEST(Switches, MaxAddsInputsAndRemovesThemWithTheirWires) {
  TRig rig;
  auto* sw = rig.Add<TSPSwitch>(mcSwitch);
  TSPFader* src = rig.Fader(0.5f);
  sw->SetMaxText("4");
  // Called after the text changes, so that the number of inputs matches the new maximum when it is
  // checked.
  sw->CheckMidiMapping();
  ASSERT_EQ(sw->InputCount(), 4);
  EXPECT_EQ(sw->Input(2).Label, "I");
  EXPECT_EQ(sw->Input(3).Name, "Input");
  ASSERT_TRUE(sw->ConnectInput(3, 0, src));
  sw->SetMaxText("2");
  sw->CheckMidiMapping();
  EXPECT_EQ(sw->InputCount(), 2);
  // The removed input held the fader's only wire. The source must forget it as well, or it would
  // still count as connected.
  EXPECT_FALSE(src->IsOutputUsed(0));
}

TEST(Switches, MultiSwitchThreeByTwoPassesInputFiveOnOutputOne) {
  TRig rig;
  auto* ms = rig.Add<TSPMultiSwitch>(mcMultiSwitch);
  // For this kind the maximum is the number of positions and the step the number of outputs, which
  // makes 3 * 2 = 6 inputs.
  ms->SetMaxText("3");
  ms->SetStepText("2");
  ms->CheckMidiMapping();
  ASSERT_EQ(ms->InputCount(), 6);
  ASSERT_EQ(ms->OutputCount(), 2);
  EXPECT_EQ(ms->Output(0).Label, "Out");
  EXPECT_EQ(ms->Output(1).Label, "O2");
  for (int i = 0; i < 6; ++i) ms->ConnectInput(i, 0, rig.Feed(0.1 * (i + 1)));
  rig.ToOutput(ms, 1);
  ms->SetValue(-1, 2.0f);
  // Input = position * outputs + output, here 2 * 2 + 1 = 5, and that feed carries 0.1 * 6.
  EXPECT_NEAR(rig.Play(), 0.6, 1e-6);  // input 5
}

// With FastUpdate the multi-switch's kernels switch: a new position from the
// audio thread is heard in the next block, with no compile and no allocation;
// the choice comes back with the design.
TEST(Switches, AFastMultiSwitchSwitchesInItsKernelsWithoutACompile) {
  InitAudioLocks();
  InitPostToGui();
  TRig rig;
  auto* ms = rig.Add<TSPMultiSwitch>(mcMultiSwitch);
  ms->SetMaxText("3");
  ms->SetStepText("2");
  ms->CheckMidiMapping();
  ms->SetFastUpdate(true);
  for (int i = 0; i < 6; ++i) ms->ConnectInput(i, 0, rig.Feed(0.1 * (i + 1)));
  rig.ToOutput(ms, 1);
  ms->SetValue(-1, 0.0f);
  // Makes the element for program 0 now, because the write inside the real-time scope below cannot
  // allocate one.
  ms->EnsurePrograms(0);
  rig.Master->Recompile();
  // Position 0 on output 1 gives 0 * 2 + 1, so input 1 with 0.2 is heard.
  EXPECT_NEAR(rig.Play(), 0.2, 1e-9);  // input 1
  const int32_t compiles = rig.Master->CompileCount();
  const uint64_t before = ThreadAllocationCount();
  double played = 0.0;
  {
    ZARVO_REALTIME_SCOPE();
    ms->SetValue(-1, 2.0f);  // position 2: inputs 4 and 5
    // Only stored in the scope; the checks follow outside, as they could allocate themselves.
    played = rig.Play();
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  EXPECT_NEAR(played, 0.6, 1e-9);
  EXPECT_EQ(rig.Master->CompileCount(), compiles);
  EXPECT_FALSE(ms->RecompileRequested());

  // Saved and read back, the switch keeps its kernels; without FastUpdate it routes at compile time again.
  TMemoryStream s;
  ms->SaveToStream(s);
  TSPMultiSwitch again;
  s.SetPosition(0);
  again.LoadFromStream(s, "2.10");
  EXPECT_TRUE(again.FastUpdate);
  EXPECT_TRUE(again.SwitchesInKernels());
  // Leaving the fast mode moves the choice back into the compile, so the design is compiled again
  // before it plays. The position is still 2, and the sound must not change.
  ms->SetFastUpdate(false);
  rig.Master->Recompile();
  EXPECT_NEAR(rig.Play(), 0.6, 1e-9);
  // Position 1 on output 1 is input 3, with 0.1 * 4.
  ms->SetValue(-1, 1.0f);
  EXPECT_NEAR(rig.Play(), 0.4, 1e-9);  // compiled at once on the GUI thread
}

TEST(Switches, AutomationOnTheAudioThreadPostsTheRecompileAndAllocatesNothing) {
  InitAudioLocks();
  InitPostToGui();
  // Empties the queue of posts left by earlier tests, so that they cannot add to the compiles
  // counted here.
  DeliverPostsToGui();
  TRig rig;
  TSPBase* a = rig.Feed(0.25);
  TSPBase* b = rig.Feed(0.75);
  auto* sw = rig.Add<TSPSwitch>(mcSwitch);
  sw->ConnectInput(0, 0, a);
  sw->ConnectInput(1, 0, b);
  TSPFader* level = rig.Fader(0.5f);
  rig.ToOutput(sw);
  rig.Master->Recompile();
  sw->EnsurePrograms(0);
  const int32_t compiles = rig.Master->CompileCount();
  const uint64_t before = ThreadAllocationCount();
  double played = 0.0;
  {
    ZARVO_REALTIME_SCOPE();
    sw->SetNormalizedValue(-1, 0.5f);  // position 1
    // A fader moved in the same scope takes effect without a compile, so the total below still
    // grows by just one.
    level->SetNormalizedValue(-1, 0.9f);
    played = rig.Play();
  }
  // Read before the first check, since the checks may allocate.
  const uint64_t after = ThreadAllocationCount();
  EXPECT_EQ(after, before);
  EXPECT_DOUBLE_EQ(played, 0.25);  // the old routing plays on
  EXPECT_EQ(rig.Master->CompileCount(), compiles);
  EXPECT_TRUE(sw->RecompileRequested());
  // The audio thread only left a request; the compile happens here, on the delivering side, and
  // brings the new route with 0.75.
  DeliverPostsToGui();
  EXPECT_EQ(rig.Master->CompileCount(), compiles + 1);
  EXPECT_DOUBLE_EQ(rig.Play(), 0.75);
}

// ---- meter ------------------------------------------------------------------------------------------------

TEST(Meter, ShowsThePeakAndFallsBack) {
  TRig rig;
  TSPFader* src = rig.Fader(0.0f);
  // Widens the range to -1 and above, so the fader can send a negative signal; the meter must show
  // its size, 0.5, without the sign.
  src->SetMinText("-1");
  auto* m = rig.Add<TSPVUMeter>(mcVUMeter);
  m->ConnectInput(0, 0, src);
  src->SetValue(-1, -0.5f);
  rig.Master->Recompile();
  // Recompile ties the meter to the master; only then does a block update what it shows.
  ASSERT_EQ(rig.Master->BoundMeters.size(), 1u);
  rig.Play();
  EXPECT_DOUBLE_EQ(m->Shown, 0.5);
  src->SetValue(-1, 0.0f);
  double last = m->Shown;
  int blocks = 0;
  // The cap of 1000 blocks ends the loop if the meter never reaches zero.
  while (m->Shown > 0.0 && blocks < 1000) {
    rig.Play();
    ++blocks;
    if (m->Shown > 0.0) {
      EXPECT_NEAR(m->Shown, last * 0.9, 1e-12);
    }
    last = m->Shown;
  }
  EXPECT_EQ(m->Shown, 0.0);
  // Falling by a tenth per block alone never gives zero: 0.5 * 0.9^139 is still about 2e-7. The
  // meter must therefore cut very small values to exactly 0.
  EXPECT_LT(blocks, 140);
  // A full scale of zero or less leaves nothing to measure against, and the meter shows 0 even
  // with a signal present.
  for (float max : {0.0f, -1.0f}) {
    m->Max = max;
    src->SetValue(-1, -0.5f);
    rig.Play();
    EXPECT_EQ(m->Shown, 0.0) << max;
  }
}

// ---- parameter order --------------------------------------------------------------------------------------

TEST(ParamOrder, EqualOrdersKeepTheirIndexesOverSaveAndLoad) {
  RegisterDesignerModules();
  TSPList list;
  std::vector<int32_t> ids;
  for (int i = 0; i < 6; ++i) {
    TProcessorInfo info;
    info.TypeCode = i % 2 ? mcSwitch : mcFader;
    info.New = true;
    ASSERT_TRUE(list.CreateProcessor(info));
    // The first four share order 1 and the last two order 0. Kinds alternate, so sorting by kind
    // would also be noticed.
    static_cast<TSPGuiController*>(info.Processor)->ControlOrder = i < 4 ? 1 : 0;
    ids.push_back(info.Processor->Id);
  }
  auto order = [](const TSPList& l) {
    std::vector<TSPGuiController*> c;
    CollectParamControls(l, c);
    std::vector<int32_t> out;
    for (auto* p : c) out.push_back(p->Id);
    return out;
  };
  // Lower orders come first, and equal ones stay in the sequence of the list. A host knows
  // parameters by index, so a swap between equals would send its automation to the wrong control.
  const std::vector<int32_t> expected = {ids[4], ids[5], ids[0], ids[1], ids[2], ids[3]};
  EXPECT_EQ(order(list), expected);
  // Own data round trips keep the order.
  for (int round = 0; round < 20; ++round)
    for (int i = 0; i < list.ProcessorCount(); ++i) {
      TMemoryStream s;
      list.Processor(i)->SaveToStream(s);
      s.SetPosition(0);
      // Each control reads back its own bytes, twenty times over, so a change in the stored order
      // would add up and show.
      list.Processor(i)->LoadFromStream(s, kDesignWriterVersion);
    }
  EXPECT_EQ(order(list), expected);
}

// ---- redraw requests ----------------------------------------------------------------------------------------

TEST(Redraw, OnePostPendingPerControlAndItsRectangleOnly) {
  InitAudioLocks();
  InitPostToGui();
  DeliverPostsToGui();
  // Records full repaints and redraws of single controls separately. It is declared before the rig
  // and so outlives the list that points to it.
  struct TView : TPanelView {
    int Full = 0;
    std::vector<TSPGuiControl*> Controls;
    void InvalidatePanel() override { ++Full; }
    void RedrawControl(TSPGuiControl& c) override { Controls.push_back(&c); }
  } view;
  TRig rig;
  rig.Master->List()->AttachView(&view);
  TSPFader* f = rig.Fader(0.0f);
  f->SetNormalizedValue(-1, 0.3f);  // never drawn: no rectangle yet
  DeliverPostsToGui();
  EXPECT_TRUE(view.Controls.empty());
  // Gives the control a known rectangle; from now on a change has something to redraw.
  f->MarkDrawn({0, 0, 32, 32});
  {
    ZARVO_REALTIME_SCOPE();
    // Five changes before a delivery must share one post. The pending flag is set by the first and
    // cleared when the post is delivered, so a busy automation cannot flood the queue.
    for (int i = 0; i < 5; ++i) f->SetNormalizedValue(-1, 0.1f * i);
  }
  EXPECT_TRUE(f->RedrawPending());
  EXPECT_EQ(DeliverPostsToGui(), 1);
  EXPECT_EQ(view.Controls.size(), 1u);
  EXPECT_EQ(view.Full, 0);
  EXPECT_FALSE(f->RedrawPending());
  f->SetStyleIndex(2);  // a forced redraw rebuilds the cache and repaints
  // Cleared after the style change but before delivery, so finding it set afterwards proves that
  // the delivered post did it.
  rig.Master->List()->PanelImageStale = false;
  DeliverPostsToGui();
  EXPECT_TRUE(rig.Master->List()->PanelImageStale);
  EXPECT_EQ(view.Full, 1);
  // Takes the local view out of the list before either of them goes out of scope.
  rig.Master->List()->RemovePanel(&view);
}

}  // namespace
