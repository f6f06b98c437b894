/*
 * Draws and runs one block on the structure canvas, the box that stands for a processor of the
 * design. Layout turns the processor's caption, labels, picture and visible ports into a size and
 * a list of port rectangles, which painting, hit testing and wiring then read, so it has to run
 * again after any of those change. Painting goes through a kept image: PaintCached draws directly
 * when the image is out of date and asks the editor for a new one, which MakeDuePicture makes
 * later. Mouse events select, drag or wire blocks, and the popup menu sends its numeric tags to
 * RunCommand. Most edits of the design go through Changing, which brackets the change for the
 * master, recompiles and refreshes the editor.
 */
#include "designer/gui/ProcessorBlock.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

#include "base/MenuModel.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "designer/DesignerProperties.h"
#include "designer/ModuleCodes.h"
#include "designer/PictureFiles.h"
#include "designer/SPFader.h"
#include "designer/gui/DesignerDialogs.h"
#include "designer/gui/PanelImage.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureScheme.h"
#include "designer/gui/StructureWindow.h"
#include "ui/gui/MenuModelQt.h"

// ---- pictures --------------------------------------------------------------------------

std::string ProcessorPictureName(int typeCode) {
  // Several codes share one picture. A code without a case gets "DEFAULT", so the name returned
  // here is never empty.
  switch (typeCode) {
    case 5: case 30: return "SP_ADD";
    case 12: return "SP_SCHROEDERREVERB";
    case 13: return "SP_MULTIFILTER";
    case 25: return "SP_CUSTOM";
    case 27: return "SP_MULTIPLY";
    case 29: case 89: return "SP_SWITCH";
    case 31: return "SP_DIVIDE";
    case 32: return "SP_SUBTRACT";
    case 53: return "SAWTOOTH1";
    case 61: return "SP_VOICECOMBINER";
    case 65: return "SP_ADSR";
    case 82: return "SP_QUANTIZE";
    case 84: return "SP_RELAY1";
    case 85: return "SP_RELAY2";
    case 87: return "SP_DIATONICTUNE1";
    case 92: case 125: return "SP_SINE";
    case 95: case 96: case 171: case 172: return "SP_DELAY";
    default: return "DEFAULT";
  }
}

// Unlike the processor names there is no fallback: an unknown code gives an empty name, which
// LoadLedPicture turns into a null image.
std::string LedPictureName(int code) {
  switch (code) {
    case 80: return "LEDBLUE";
    case 81: return "LEDLIME";
    case 82: return "LEDBLACK";
    default: return {};
  }
}

namespace processor_block_local {

// Paints the picture in code, without a resource file. LED names give a 9 by 9 transparent image,
// the other known names a 24 by 20 tile, and an unknown name a null image. A new tile needs its
// name both in the list of known names and in the chain of shapes.
QImage DrawPicture(const std::string& name) {
  if (name.rfind("LED", 0) == 0) {
    QColor c = name == "LEDBLUE" ? QColor(40, 90, 255) : name == "LEDLIME" ? QColor(120, 255, 40) : QColor(20, 20, 20);
    QImage img(9, 9, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 0, 180));
    p.setBrush(c);
    p.drawEllipse(QRectF(0.5, 0.5, 8, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(2, 2, 3, 3));
    return img;
  }
  static const char* const known[] = {"SP_ADD", "SP_SCHROEDERREVERB", "SP_MULTIFILTER", "SP_CUSTOM", "SP_MULTIPLY",
                                      "SP_SWITCH", "SP_DIVIDE", "SP_SUBTRACT", "SAWTOOTH1", "SP_VOICECOMBINER",
                                      "SP_ADSR", "SP_QUANTIZE", "SP_RELAY1", "SP_RELAY2", "SP_DIATONICTUNE1",
                                      "SP_SINE", "SP_DELAY", "DEFAULT"};
  // This check leaves "DEFAULT" as the one name that can reach the last branch below, the plain
  // box. An unlisted name ends here with a null image.
  if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return name == k; }) == std::end(known))
    return {};
  QImage img(24, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(250, 250, 240));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(120, 120, 110));
  p.drawRect(0, 0, 23, 19);
  p.setPen(QPen(QColor(30, 40, 110), 1.6));
  QPainterPath path;
  // Samples f at 20 columns, x 2 to 21, with t running from 0 to 1. The middle is row 10 and the
  // scale 7, so a value of 1 lands on row 3 and -1 on row 17; f has to stay in that range to keep
  // inside the border.
  auto curve = [&](auto f) {
    for (int x = 2; x <= 21; ++x) {
      const double y = f((x - 2) / 19.0);
      const QPointF pt(x, 10 - 7 * y);
      if (x == 2) path.moveTo(pt);
      else path.lineTo(pt);
    }
    p.drawPath(path);
  };
  auto glyph = [&](const QString& s) {
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 20), Qt::AlignCenter, s);
  };
  // The curve shapes return values from -1 to 1. The SP_ADSR one, for instance, climbs to 1 at t =
  // 0.2, falls to 0.6 at 0.4, holds until 0.75 and is back at 0 at the end.
  if (name == "SP_ADD") glyph("+");
  else if (name == "SP_SUBTRACT") glyph("-");
  else if (name == "SP_MULTIPLY") glyph("x");
  else if (name == "SP_DIVIDE") glyph("/");
  else if (name == "SP_SINE") curve([](double t) { return std::sin(t * 2 * M_PI); });
  else if (name == "SAWTOOTH1") curve([](double t) { return 2 * std::fmod(t * 2, 1.0) - 1; });
  else if (name == "SP_ADSR")
    curve([](double t) { return t < 0.2 ? t / 0.2 : t < 0.4 ? 1 - (t - 0.2) * 2 : t < 0.75 ? 0.6 : 0.6 * (1 - (t - 0.75) / 0.25); });
  else if (name == "SP_QUANTIZE") curve([](double t) { return std::floor(t * 5) / 2.5 - 1; });
  else if (name == "SP_DELAY") glyph("z");
  else if (name == "SP_SWITCH" || name == "SP_RELAY1" || name == "SP_RELAY2") {
    p.drawLine(3, 14, 11, 14);
    p.drawLine(11, 14, 19, 6);
    p.drawEllipse(QPointF(20, 14), 1.5, 1.5);
  } else if (name == "SP_VOICECOMBINER") glyph("V");
  else if (name == "SP_SCHROEDERREVERB") glyph("R");
  else if (name == "SP_MULTIFILTER") curve([](double t) { return t < 0.6 ? 0.5 : 0.5 - (t - 0.6) * 3.5; });
  else if (name == "SP_DIATONICTUNE1") glyph("#");
  else if (name == "SP_CUSTOM") glyph("C");
  else {
    p.setBrush(QColor(200, 205, 220));
    p.drawRect(6, 5, 12, 10);
  }
  return img;
}

}  // namespace processor_block_local
using namespace processor_block_local;

// Draws a name once and returns copies that share the same pixels. The copies also keep one
// cacheKey, so PictureKey sees the same picture after a new Layout. Null images are kept too. The
// map has no lock, so calls must stay on one thread.
QImage NamedPicture(const std::string& name) {
  static std::map<std::string, QImage> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, DrawPicture(name)).first;
  return it->second;
}

// A non-blank PictureFileName only marks that the custom processor has its own picture; the pixels
// come from the data held in Picture, and no file is opened here. Other processors get the drawing
// for their type code.
QImage LoadProcessorPicture(const TSPBase& p) {
  if (p.TypeCode == mcCustomProcessor) {
    if (auto* c = dynamic_cast<const TSignalProcessorContainer*>(&p); c && !TrimText(c->PictureFileName).empty())
      return DecodePanelPicture(c->Picture);
  }
  return NamedPicture(ProcessorPictureName(p.TypeCode));
}

QImage LoadLedPicture(int code) {
  const std::string name = LedPictureName(code);
  return name.empty() ? QImage() : NamedPicture(name);
}

namespace processor_block_local {

// Text at the top of its line, laid out once and kept: shaping text is most
// of what drawing a block costs.
void DrawKeptText(QPainter& dc, QStaticText& kept, int x, int top, const QString& text) {
  // A new QStaticText guesses its format, so the format is tested as well as the text. Without
  // that, a label containing markup could be laid out as rich text. Setting the text drops the
  // kept layout, hence only on a change.
  if (kept.text() != text || kept.textFormat() != Qt::PlainText) {
    kept.setTextFormat(Qt::PlainText);
    kept.setText(text);
  }
  dc.drawStaticText(QPoint(x, top), kept);
}

// Lines across or down, one pixel wide, with both ends drawn. On a 1x
// surface moved only, they are filled as rectangles, which gives the same
// pixels far faster than the line drawing (most of a block's drawing).
void DrawAxisLines(QPainter& dc, const QColor& colour, std::initializer_list<QLine> lines) {
  // Scaling, a device ratio other than 1 or antialiasing would make a filled rectangle differ from
  // a drawn line, so each of them leads to the pen branch.
  const bool plain = dc.transform().type() <= QTransform::TxTranslate && dc.device() &&
                     dc.device()->devicePixelRatioF() == 1.0 && !dc.testRenderHint(QPainter::Antialiasing);
  if (plain) {
    // Lines may run right to left or upwards, so the corners are sorted first. QRect built from
    // two points includes both: a line from (11, 5) to (0, 5) becomes a rectangle 12 wide and 1
    // high.
    for (const QLine& l : lines)
      dc.fillRect(QRect(QPoint(std::min(l.x1(), l.x2()), std::min(l.y1(), l.y2())),
                        QPoint(std::max(l.x1(), l.x2()), std::max(l.y1(), l.y2()))),
                  colour);
    return;
  }
  dc.setPen(QPen(colour, 1));
  dc.drawLines(lines.begin(), static_cast<int>(lines.size()));
}

}  // namespace processor_block_local
using namespace processor_block_local;

void DrawRaisedFrame(QPainter& dc, const QRect& r) {
  // Inclusive corners as the window rectangle gives them (right and bottom are one past).
  const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
  DrawAxisLines(dc, QGuiApplication::palette().color(QPalette::ButtonText),
                {{left, bottom - 1, right - 1, bottom - 1}, {right - 1, bottom - 1, right - 1, top}});
  // Drawn second, so this colour wins at the two corners both pairs share, bottom left and top
  // right. For a 100 by 40 block at the origin the top line runs to x = 100, one pixel beyond the
  // last column.
  DrawAxisLines(dc, QGuiApplication::palette().color(QPalette::HighlightedText),
                {{left, bottom - 1, left, top}, {left, top, right, top}});
}

// ---- the block -------------------------------------------------------------------------

namespace processor_block_local {

// Layout turns this answer into the space kept for the LED, and PaintBlock draws an LED only when
// that space is not zero.
bool ShowsLed(const TSPBase& p) { return !dynamic_cast<const TSPGuiControl*>(&p) && p.TypeCode != mcConstant; }
bool CanSaveAsModule(const TSPBase& p) { return p.TypeCode == mcCustomProcessor; }
bool CanToggleMultiVoice(const TSPBase& p) { return !dynamic_cast<const TSPGuiControl*>(&p) && p.PerVoice; }

}  // namespace processor_block_local
using namespace processor_block_local;

// The block is a child widget of the canvas and keeps a reference to the editor and a plain
// pointer to the processor. It owns neither, so both must exist for as long as the block is used.
TSignalProcessorControl::TSignalProcessorControl(TSPStructureEditor& editor, TSPBase& processor)
    : QWidget(editor.Canvas()), Editor_(editor), Processor_(&processor) {
  setObjectName(QString::fromStdString("block" + std::to_string(processor.Id)));
  setFocusPolicy(Qt::ClickFocus);
  // Without tracking, move events would come only with a button held, and the port tips in
  // mouseMoveEvent would not show.
  setMouseTracking(true);
  // Kept beside the tool tip because hovering over a port replaces the tip, and mouseMoveEvent
  // restores it from this copy.
  DescriptionCopy = QString::fromStdString(processor.Description);
  setToolTip(DescriptionCopy);
  move(processor.StructureX, processor.StructureY);
  Layout();
}

TSignalProcessorControl::~TSignalProcessorControl() = default;

bool TSignalProcessorControl::IsModuleBlock() const { return Processor_->DrawStyle == 1; }

// A SubListIndex of -1 means no suffix. Caption "Osc" with index 2 reads "Osc:2".
QString TSignalProcessorControl::Title() const {
  QString t = QString::fromStdString(Processor_->Caption);
  if (Processor_->SubListIndex != -1) t += ":" + QString::number(Processor_->SubListIndex);
  return t;
}

// Works in order: widths from the texts, then the height, then the port rectangles, which need the
// final width for the output side. Hidden ports take no space and get no rectangle.
void TSignalProcessorControl::Layout() {
  const TStructureScheme& scheme = StructureScheme();
  const int S = scheme.IOSize;
  const TSPBase& p = *Processor_;
  const bool module = IsModuleBlock();
  const bool compact = p.DrawStyle == 2;
  // The space reserved for the LED, with 0 also meaning that there is none.
  Led_ = ShowsLed(p) ? (module ? 14 : 16) : 0;
  if (module) Picture = LoadProcessorPicture(p);
  else Picture = QImage();
  const int pw = Picture.isNull() ? 0 : Picture.width(), ph = Picture.isNull() ? 0 : Picture.height();
  QFont bold = scheme.Font();
  bold.setBold(true);
  const QFontMetrics fb(bold), fr(scheme.Font());
  const QString title = Title();
  const int tw = fb.horizontalAdvance(title);
  // Only compact and module blocks grow with their title. For other styles the port columns alone
  // decide the width.
  const int titleW = compact ? tw + Led_ + 12 : module ? std::max(tw + 8, pw + 8) : 0;
  // A column is at least a port square plus 4, or the widest visible label plus a square. With S =
  // 10 and a widest label of 30 the column is 40.
  int inW = S + 4, outW = S + 4;
  for (const auto& in : p.Inputs)
    if (in->Visible) inW = std::max(inW, fr.horizontalAdvance(QString::fromStdString(in->Label)) + S);
  for (const auto& out : p.Outputs)
    if (out->Visible) outW = std::max(outW, fr.horizontalAdvance(QString::fromStdString(out->Label)) + S);
  const int bodyW = module ? inW + outW + pw + 12 : inW + outW + 24;
  int w = std::max(titleW, bodyW);
  // Gives the minimum width of 55. A computed 48 becomes 55, and the next layout again finds 48
  // different from 55 and arrives at the same width.
  if (w != width()) w = std::max(w, 55);
  else w = width();
  TitleHeight_ = fb.height();
  int h = 0, y0 = 0;
  if (module) {
    const int nIn = p.VisibleInputCount(), nOut = p.VisibleOutputCount();
    // The tallest of the input column, output column and picture sets the height. With S = 10,
    // three inputs, one output, an LED and a picture 20 high, the values are 82, 54 and 60; less
    // 7, the height is 75. The last input square then ends at 22 + 3 * 14 - 4 = 60.
    int hIn = nIn * S + 4 * nIn + 26 + Led_, hOut = nOut * S + 4 * nOut + 26 + Led_;
    const int hPic = ph + 26 + Led_;
    if (hPic > hIn && hPic > hOut) hIn = hOut = hPic;
    hIn -= 7;
    hOut -= 7;
    h = hIn < 40 && hOut < 40 ? 40 : std::max(hIn, hOut);
    y0 = 22;
    // Centres the picture in the gap between the label columns. With w = 120, inW = 40, outW = 30
    // and pw = 24 the gap runs from 40 to 90, its centre is 65 and the picture starts at 53.
    PicX_ = (w - outW - inW) / 2 + inW - pw / 2;
    PicY_ = h / 2 - ph / 2;
  } else {
    // The same height as the title strip that PaintBlock fills; change both together.
    h = TitleHeight_ + 4;
    y0 = (TitleHeight_ + 4) / 3 + 1;
  }
  Ports_.clear();
  int y = y0;
  for (int i = 0; i < p.InputCount(); ++i) {
    if (!p.Input(i).Visible) continue;
    // The last field is the processor's own port index, not the position in Ports_. With input 1
    // of three hidden, the list holds inputs 0 and 2, and input 2 sits in the second row.
    Ports_.push_back({0, y, S, y + S, true, i});
    y += S + 4;
  }
  y = y0;
  for (int i = 0; i < p.OutputCount(); ++i) {
    if (!p.Output(i).Visible) continue;
    Ports_.push_back({w - S, y, w, y + S, false, i});
    y += S + 4;
  }
  if (size() != QSize(w, h)) resize(w, h);
}

// Takes block coordinates. The comparisons are strict, so pixels on the edge of a square do not
// hit. The pointer leads into Ports_ and is valid only until the next Layout, so callers that need
// the port later copy it.
const TSPPortHit* TSignalProcessorControl::PortAtPoint(int x, int y) const {
  for (const auto& r : Ports_)
    if (r.Left < x && x < r.Right && r.Top < y && y < r.Bottom) return &r;
  return nullptr;
}

// Gives the point where a wire meets the port, in canvas coordinates: the outer edge of the square
// at half its height. For a hidden or unknown port it returns false and leaves the point
// untouched.
bool TSignalProcessorControl::GetPortPoint(int index, bool isInput, QPoint& point) const {
  const int S = StructureScheme().IOSize;
  for (const auto& r : Ports_)
    if (r.Index == index && r.IsInput == isInput) {
      point = QPoint(x() + r.Left + (isInput ? 0 : S), y() + r.Top + S / 2);
      return true;
    }
  return false;
}

// Draws at the painter's origin from what Layout left behind. A new value read here must also go
// into PictureKey or StructureBlockLook, or the kept image will go on showing the old state.
void TSignalProcessorControl::PaintBlock(QPainter& dc) const {
  const TStructureScheme& scheme = StructureScheme();
  const int S = scheme.IOSize;
  const TSPBase& p = *Processor_;
  const bool module = IsModuleBlock(), compact = p.DrawStyle == 2;
  dc.fillRect(rect(), scheme.Color(scForeground));
  QFont bold = scheme.Font();
  bold.setBold(true);
  dc.setFont(bold);
  dc.fillRect(0, 0, width(), TitleHeight_ + 4, scheme.Color(p.Selected ? scSelected : scUnselected));
  dc.setPen(scheme.Color(p.Selected ? scSelectedText : scUnselectedText));
  // A compact title starts to the right of the port square and moves to 5 only when there is
  // neither an input nor an LED. Hidden inputs count here as well.
  const int tx = compact ? (p.InputCount() == 0 && Led_ == 0 ? 5 : S + 5) : 4;
  DrawKeptText(dc, TitleText_, tx, 2, Title());
  dc.setFont(scheme.Font());
  const QFontMetrics fr(scheme.Font());
  if (module) {
    dc.setPen(scheme.TextColor());
    // One kept text per port rectangle, since the loop below uses the same index for both lists.
    LabelTexts_.resize(Ports_.size());
  }
  for (size_t k = 0; k < Ports_.size(); ++k) {
    const TSPPortHit& r = Ports_[k];
    const TSPIOPort& port = r.IsInput ? p.Input(r.Index) : p.Output(r.Index);
    dc.fillRect(QRect(r.Left, r.Top, S, S), scheme.Color(scIO));
    if (module) {
      const QString label = QString::fromStdString(port.Label);
      // Input labels start right after their square. Output labels are aligned right and end 3
      // pixels before theirs.
      const int x = r.IsInput ? S + 1 : width() - fr.horizontalAdvance(label) - S - 3;
      DrawKeptText(dc, LabelTexts_[k], x, r.Top + (S - fr.height()) / 2, label);
    }
  }
  // The port lines over the port squares.
  for (const TSPPortHit& r : Ports_)
    DrawAxisLines(dc, scheme.Color(scForeground),
                  {r.IsInput ? QLine(S, r.Top + S / 2, 0, r.Top + S / 2)
                             : QLine(width(), r.Top + S / 2, width() - S, r.Top + S / 2)});
  // A pass of its own after the squares and port lines, so the red cross of a disabled port lies
  // on top of them.
  for (const TSPPortHit& r : Ports_) {
    const TSPIOPort& port = r.IsInput ? p.Input(r.Index) : p.Output(r.Index);
    if (port.Disabled) {
      dc.setPen(QPen(Qt::red, 2));
      const int a = r.IsInput ? 0 : width() - S - 2, b = r.IsInput ? S + 2 : width();
      dc.drawLine(a, r.Top - 1, b, r.Top + S + 1);
      dc.drawLine(b, r.Top - 1, a, r.Top + S + 1);
    }
  }
  if (module && !Picture.isNull()) dc.drawImage(PicX_, PicY_, Picture);
  if (Led_) {
    // Inactive is tested first, so a block that is not active shows the black LED even when it is
    // voice indexed.
    const QImage led = LoadLedPicture(!p.Active ? 82 : p.VoiceIndexed ? 81 : 80);
    dc.drawImage(3, compact ? height() / 3 : height() - 11, led);
  }
  // The frame comes after the fills, the picture and the LED, which could otherwise paint over its
  // edge.
  DrawRaisedFrame(dc, rect());
  if (p.Selected) {
    dc.setPen(QPen(scheme.Color(scForeground), 1, Qt::DotLine));
    // drawRect with a thin pen covers one pixel more than the rectangle's size, so the last column
    // and row are taken off.
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

namespace processor_block_local {

// Copies the bytes of the value as they lie in memory, so it suits plain numbers only. A string or
// other object holding pointers would add its addresses instead of its contents.
template <class T>
void AppendBytes(std::string& key, const T& v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace processor_block_local
using namespace processor_block_local;

// The part of the key that does not depend on a block, so a caller can build it once and pass it
// to many blocks. A change of scheme colour, palette, port size or font makes their kept images
// out of date.
std::string StructureBlockLook() {
  const TStructureScheme& scheme = StructureScheme();
  std::string look;
  for (int c : {scForeground, scSelected, scUnselected, scSelectedText, scUnselectedText, scIO})
    AppendBytes(look, scheme.Color(c).rgba());
  AppendBytes(look, scheme.TextColor().rgba());
  AppendBytes(look, QGuiApplication::palette().color(QPalette::ButtonText).rgba());
  AppendBytes(look, QGuiApplication::palette().color(QPalette::HighlightedText).rgba());
  AppendBytes(look, scheme.IOSize);
  look += scheme.Font().key().toStdString();
  return look;
}

// Everything the drawing reads: a block repaints its picture only when one of these changed.
std::string TSignalProcessorControl::PictureKey(const std::string& look, qreal dpr) const {
  const TSPBase& p = *Processor_;
  std::string key = look;
  AppendBytes(key, dpr);
  AppendBytes(key, width());
  AppendBytes(key, height());
  AppendBytes(key, Picture.cacheKey());
  // InputCount is included because the position of a compact title depends on it, even when the
  // inputs are hidden.
  for (int v : {TitleHeight_, PicX_, PicY_, Led_, int{p.DrawStyle}, p.InputCount()}) AppendBytes(key, v);
  for (bool b : {p.Selected, p.Active, p.VoiceIndexed}) key += b ? '1' : '0';
  for (const auto& r : Ports_) {
    const TSPIOPort& port = r.IsInput ? p.Input(r.Index) : p.Output(r.Index);
    // Right and Bottom can be left out: they follow from Left, Top and the port size, which is
    // already in the look.
    for (int v : {r.Top, r.Left, r.Index}) AppendBytes(key, v);
    key += r.IsInput ? 'i' : 'o';
    key += port.Disabled ? '1' : '0';
    key += port.Label;
    // Ends a label of varying length, so its last letters do not run into the bytes of the next
    // port.
    key += '\0';
  }
  key += Title().toStdString();
  return key;
}

// Expects the painter to be moved to the block's corner. With an image out of date the block is
// drawn directly, so the new state shows at once, and the device ratio is noted for MakeDuePicture
// before the editor is told.
void TSignalProcessorControl::PaintCached(QPainter& dc, const std::string& look) const {
  const qreal dpr = dc.device() ? dc.device()->devicePixelRatioF() : 1.0;
  if (Cache_.isNull() || PictureKey(look, dpr) != CacheKey_) {
    // Held to the block, as its picture is: some lines end one pixel past it.
    dc.save();
    // Intersecting keeps a clip the caller may have set; replacing it would let the block paint
    // outside the area being updated.
    dc.setClipRect(rect(), Qt::IntersectClip);
    PaintBlock(dc);
    dc.restore();
    DueDpr_ = dpr;
    Editor_.BlockPicturesDue();
    return;
  }
  dc.drawImage(QPoint(0, 0), Cache_);
}

// A ratio above 0 marks a picture as due. It is cleared first, so one request makes at most one
// image, and a call with nothing due returns at once.
void TSignalProcessorControl::MakeDuePicture(const std::string& look) const {
  if (DueDpr_ <= 0.0) return;
  const qreal dpr = DueDpr_;
  DueDpr_ = 0.0;
  // The key of what is drawn now, which may have changed since the paint.
  std::string key = PictureKey(look, dpr);
  if (key == CacheKey_ && !Cache_.isNull()) return;
  const QSize size = QSize(width(), height()) * dpr;
  // An image of the same size and ratio is used again. Its old pixels do no harm because
  // PaintBlock begins by filling the whole block. The size is rounded: 101 by 40 at a ratio of 1.5
  // gives 152 by 60.
  if (Cache_.size() != size || Cache_.devicePixelRatio() != dpr) {
    Cache_ = QImage(size, QImage::Format_RGB32);
    Cache_.setDevicePixelRatio(dpr);
  }
  QPainter into(&Cache_);
  PaintBlock(into);
  CacheKey_ = std::move(key);
}

void TSignalProcessorControl::Redraw() { Editor_.Canvas()->update(geometry()); }

void TSignalProcessorControl::SelectOnly() {
  // Deselecting must come first, as it would otherwise clear the mark set on this processor.
  Editor_.DeselectAll();
  Processor_->Selected = true;
  Editor_.RepaintBlocks();
}

// The position stops at 0, and the stopped value is what the processor stores: a block at x = 5
// moved by -8 ends at 0 in both places. The Modified flag is left to the caller.
void TSignalProcessorControl::MoveBy(int dx, int dy) {
  move(std::max(0, x() + dx), std::max(0, y() + dy));
  Processor_->StructureX = x();
  Processor_->StructureY = y();
}

// The copy has to go with the tip, or the next mouse move would bring the text back. The
// processor's own Description stays as it is.
void TSignalProcessorControl::ClearDescription() {
  DescriptionCopy.clear();
  setToolTip({});
}

void TSignalProcessorControl::mousePressEvent(QMouseEvent* event) {
  raise();
  MouseDown_ = true;
  PressX_ = event->position().toPoint().x();
  PressY_ = event->position().toPoint().y();
  const TSPPortHit* port = PortAtPoint(PressX_, PressY_);
  if (event->button() == Qt::RightButton) {
    if (port) {
      // Kept for commands 50 to 52, which run from the menu after this method has returned.
      CurrentPort = *port;
      HasCurrentPort = true;
    }
    if (Editor_.OnSelect) Editor_.OnSelect();
    QMenu* menu = BuildPopup(port);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Editor_.LastPopup = menu;
    menu->popup(event->globalPosition().toPoint());
    // The menu takes over the mouse, so the press is ended here; a later move would otherwise
    // count as a drag.
    MouseDown_ = false;
    return;
  }
  // A block that is already selected keeps the whole selection, which lets a group be dragged by
  // any of its members.
  if (!Processor_->Selected) SelectOnly();
  // A press on a port starts a wire; anywhere else it leaves Wiring unset, and moving then drags
  // the block.
  if (port) {
    CurrentPort = *port;
    HasCurrentPort = true;
    Editor_.WiringSource = Processor_;
    Wiring = true;
  }
}

void TSignalProcessorControl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  if (!MouseDown_) {
    if (const TSPPortHit* port = PortAtPoint(pt.x(), pt.y())) {
      const TSPIOPort& io = port->IsInput ? Processor_->Input(port->Index) : Processor_->Output(port->Index);
      setToolTip(QString::fromStdString(io.Name + " :- " + io.Description));
    } else {
      setToolTip(DescriptionCopy);
    }
    return;
  }
  if (!(event->buttons() & Qt::LeftButton) || (event->buttons() & Qt::RightButton)) return;
  if (Wiring) {
    // The press point and the pointer are in block coordinates, so the block's position is added
    // to both to give canvas coordinates.
    Editor_.SetDragLine(QLine(x() + PressX_, y() + PressY_, x() + pt.x(), y() + pt.y()));
    return;
  }
  raise();
  // Measured against the parent, because the block itself moves under the pointer. Subtracting the
  // press point keeps the grabbed spot under the mouse.
  const QPoint inParent = mapToParent(pt);
  const int nx = std::max(0, inParent.x() - PressX_), ny = std::max(0, inParent.y() - PressY_);
  // The step is taken after the stop at 0, so the other selected blocks get the distance this one
  // really moved. From x = 10 towards -5 that is -10, not -15.
  const int dx = nx - x(), dy = ny - y();
  if (dx == 0 && dy == 0) return;
  move(nx, ny);
  Processor_->StructureX = nx;
  Processor_->StructureY = ny;
  Editor_.MoveSelectedBlocks(dx, dy, this);
  if (Processor_->Master) Processor_->Master->Modified = true;
  Editor_.Canvas()->update();
}

void TSignalProcessorControl::mouseReleaseEvent(QMouseEvent* event) {
  // The state is read and then cleared before ConnectAt, which can show a message or refresh the
  // editor and should not find a wire still being dragged.
  const bool wiring = Wiring && MouseDown_;
  Wiring = false;
  MouseDown_ = false;
  Editor_.SetDragLine({});
  if (wiring) ConnectAt(mapToParent(event->position().toPoint()));
  Editor_.Canvas()->update();
}

void TSignalProcessorControl::mouseDoubleClickEvent(QMouseEvent*) { ShowProperties(); }

// A wire can be pulled from either end, so the two ports decide which processor is the consumer.
// Pulling output 1 of A onto input 0 of B, or the reverse, both end as B.ConnectInput(0, 1, A). A
// release away from a block or port does nothing; two ports of the same kind give a message.
void TSignalProcessorControl::ConnectAt(const QPoint& editorPoint) {
  TSPBase* target = nullptr;
  if (!Editor_.FindBlockAt(editorPoint.x(), editorPoint.y(), target) || !HasCurrentPort) return;
  TSignalProcessorControl* block = Editor_.BlockOf(target);
  if (!block) return;
  const QPoint local = editorPoint - block->pos();
  const TSPPortHit* released = block->PortAtPoint(local.x(), local.y());
  if (!released) return;
  TSPBase *consumer = nullptr, *source = nullptr;
  int input = 0, output = 0;
  if (released->IsInput) {
    if (CurrentPort.IsInput) {
      ShowInfoMessage("Cannot connect an input to an input .");
      return;
    }
    consumer = target;
    input = released->Index;
    source = Processor_;
    output = CurrentPort.Index;
  } else {
    if (!CurrentPort.IsInput) {
      ShowInfoMessage("Cannot connect an output to an output.");
      return;
    }
    consumer = Processor_;
    input = CurrentPort.Index;
    source = target;
    output = released->Index;
  }
  Changing([&] { consumer->ConnectInput(input, output, source); });
}

// Runs the change and, if asked, the compile between BeginUpdate and EndUpdate. If either throws,
// the bracket is still closed and the editor refreshed before the exception goes on, but Modified
// is not set. Without a master the change and the refresh still happen. Dialogs belong outside, as
// the bracket stays open while the change runs.
template <class F>
void TSignalProcessorControl::Changing(F&& change, bool compile) {
  TSPMaster* m = Processor_->Master;
  if (m) m->BeginUpdate();
  try {
    change();
    if (m && compile) m->Compile();
  } catch (...) {
    if (m) m->EndUpdate();
    Editor_.Refresh();
    throw;
  }
  if (m) {
    m->EndUpdate();
    m->Modified = true;
  }
  Editor_.Refresh();
}

// ---- menus and commands ----------------------------------------------------------------

QMenu* TSignalProcessorControl::BuildPopup(const TSPPortHit* port) {
  // With a port the menu holds only the port commands and returns early; a null port gives the
  // processor's menu. The menu is a child of the block and goes with it at the latest.
  auto* menu = new QMenu(this);
  auto entry = [&](QMenu* into, const QString& caption, int tag, const QString& hint, const char* name = nullptr) {
    QAction* a = into->addAction(caption);
    a->setData(tag);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (name) a->setObjectName(name);
    // The tag must match a case in RunCommand, which ignores unknown ones. Passing this as the
    // context ends the connection when the block is destroyed.
    connect(a, &QAction::triggered, this, [this, tag] { RunCommand(tag); });
    return a;
  };
  if (port) {
    entry(menu, "Properties", 52, "View the properties of this IO port", "miPropertiesx");
    const TSPIOPort& io = port->IsInput ? Processor_->Input(port->Index) : Processor_->Output(port->Index);
    QAction* mute = entry(menu, "Mute", 51, "Mute this IO port", "miMutex");
    mute->setCheckable(true);
    mute->setChecked(io.Disabled);
    if (port->IsInput) entry(menu, "Create Control", 50, "Create a control for this IO port", "miCreateCOntrol11");
    return menu;
  }
  TSPBase& p = *Processor_;
  entry(menu, "Properties", 2, "View the properties of this SignalProcessor", "miProperties");
  if (auto* container = dynamic_cast<TSignalProcessorContainer*>(&p); container && p.Master) {
    // A custom processor's own entries: its inside and its panel.
    TSPMaster* master = p.Master;
    QAction* inside = menu->addAction("Structure");
    inside->setStatusTip("View the design structure of this custom processor");
    // Master and container are captured as plain pointers, so the processor has to exist when the
    // entry is chosen.
    connect(inside, &QAction::triggered, this, [master, container] { OpenCustomStructureWindow(*master, *container); });
    QAction* panel = menu->addAction("Panel");
    panel->setStatusTip("View the Controllers Panel of this custom processor");
    connect(panel, &QAction::triggered, this, [master, container] {
      ShowPanelWindow(*container->InnerList, *master, {});
    });
    entry(menu, "Load Picture", kPictureLoadCommand, "Load a picture for the custom processor");
    entry(menu, "Save Picture", kPictureSaveCommand, "Save the picture for the custom processor")
        ->setEnabled(CanSavePicture(container->Picture, container->PictureFileName));
    entry(menu, "Clear Picture", kPictureClearCommand,
          "Clear the picture for the custom processor , the default will be used instead")
        ->setEnabled(container->HasPicture() || !container->Picture.Empty());
  }
  menu->addSeparator();
  entry(menu, "Duplicate", 4, "Duplicate this SignalProcessor");
  entry(menu, "Delete", 3, "Delete this SignalProcessor");
  if (CanSaveAsModule(p)) entry(menu, "Save As", 8, "Save this SignalProcessor");
  menu->addSeparator();
  QAction* mute = entry(menu, "Mute", 5, "Mute this SignalProcessor");
  mute->setCheckable(true);
  mute->setChecked(p.Muted);
  menu->addSeparator();
  if (CanToggleMultiVoice(p)) {
    QAction* mv = entry(menu, "Multi-Voice", 7, "Toggle Multi-voice status");
    mv->setCheckable(true);
    mv->setChecked(p.VoiceIndexed);
  }
  auto* control = dynamic_cast<TSPGuiControl*>(&p);
  TSPList* nested = NestedListOf(&p);
  if (control || nested) {
    // A GUI control's own address comes before that of a nested list. The handler below looks in
    // the same order, so the address shown is the one edited.
    const std::string address = control ? control->WebAddress : nested->WebSite;
    QAction* web = menu->addAction(address.empty() ? QString("Web Address")
                                                   : QString::fromStdString("Web Address : \"" + address + "\""));
    web->setStatusTip("Set web address for web enabled labels");
    connect(web, &QAction::triggered, this, [this] {
      if (auto* c = dynamic_cast<TSPGuiControl*>(Processor_)) c->EditWebAddress();
      else if (TSPList* n = NestedListOf(Processor_)) n->EditWebAddress();
    });
  }
  if (p.HasVisibleInput()) {
    entry(menu, "Controls - Disconnected Inputs", 21, "Create fader controls for dis-connected inputs");
    entry(menu, "Controls - All inputs", 22, "Create controls for all inputs");
  }
  TMenuModel captions;
  // A chosen caption goes through command 20, the one command here that uses the text argument.
  TSPMaster::BuildAutoCaptionMenu(captions, [this](const std::string& c) {
    RunCommand(20, QString::fromStdString(c));
  });
  FillQMenu(*menu, captions);
  menu->addSeparator();
  entry(menu, "Help...", 23, "Help");
  return menu;
}

void TSignalProcessorControl::RunCommand(int tag, const QString& caption) {
  TSPBase& p = *Processor_;
  switch (tag) {
    case 2: ShowProperties(); break;
    case 3: {
      // Deleting runs inside the update bracket: the audio thread never sees a half-removed processor.
      TSPList* list = p.List;
      const int32_t id = p.Id;
      TSPStructureEditor& editor = Editor_;
      TSPMaster* m = p.Master;
      if (!list) return;
      // Must run while the processor still exists, since its pointer is passed on to find the
      // windows to close.
      if (m) CloseWindowsInside(*m, &p);
      if (m) m->BeginUpdate();
      try {
        list->DeleteProcessor(id, false);
        if (m) m->Compile();
      } catch (...) {
        if (m) m->EndUpdate();
        editor.SyncBlocks();
        throw;
      }
      if (m) {
        m->EndUpdate();
        m->Modified = true;
      }
      editor.SyncBlocks();  // this block goes with its processor
      return;
    }
    case 4: Duplicate(); break;
    case 5: Changing([&] { p.Muted = !p.Muted; }); break;
    case 7: Changing([&] { p.VoiceIndexed = !p.VoiceIndexed; }); break;
    case 8: SaveAsModule(); break;
    case 20:
      Changing([&] {
        // A caption that is blank after trimming leaves the old one in place.
        const std::string c = TrimText(caption.toStdString());
        if (!c.empty()) p.Caption = c;
      });
      break;
    case 21: CreateInputControls(false); break;
    case 22: CreateInputControls(true); break;
    case 23:
      if (TDesignerFieldDialog::HelpHook()) TDesignerFieldDialog::HelpHook()(p.HelpNumber);
      break;
    case 50:
      if (HasCurrentPort && CurrentPort.IsInput) CreateControl(CurrentPort.Index);
      break;
    case 51:
      if (HasCurrentPort) {
        // A copy, so the lambda works on the port the menu was opened for and not on a member that
        // another press may overwrite.
        const TSPPortHit port = CurrentPort;
        Changing([&] {
          TSPIOPort& io = port.IsInput ? p.Input(port.Index) : p.Output(port.Index);
          io.Disabled = !io.Disabled;
        });
      }
      break;
    case kPictureLoadCommand:
    case kPictureSaveCommand:
    case kPictureClearCommand:
      // Outside the update bracket: the dialogs wait on the user, and the picture is only drawn, never played.
      p.Command(p.List, 16, 0.0, nullptr, 0, tag);
      Editor_.Refresh();
      break;
    case 52:
      if (HasCurrentPort) {
        const TSPPortHit port = CurrentPort;
        TSPIOPort& io = port.IsInput ? p.Input(port.Index) : p.Output(port.Index);
        // The dialog runs before the update bracket is opened, and a cancelled one skips the
        // recompile and refresh.
        if (EditPortProperties(io))
          Changing([&] {
            // A custom processor is also told which port was edited, with command 8 for an input
            // and 9 for an output.
            if (p.TypeCode == mcCustomProcessor)
              p.Command(p.List, port.IsInput ? 8 : 9, 0.0, nullptr, 0, port.Index);
          });
      }
      break;
    default: break;
  }
}

void TSignalProcessorControl::ShowProperties() {
  TSPBase& p = *Processor_;
  // Panels showing the nested list block the editing, so the check comes before the dialog is
  // opened.
  if (TSPList* nested = NestedListOf(&p); nested && !nested->Panels.empty()) {
    ShowInfoMessage(
        "Cannot edit this processor's properties while the panels showing it are open. Close the panels then try "
        "again.");
    return;
  }
  if (!EditProcessorProperties(p)) return;
  Changing([&] {
    // Once the dialog is accepted, the tip and its copy are taken again from the processor, as the
    // description may have been edited.
    p.ForwardRefresh();
    DescriptionCopy = QString::fromStdString(p.Description);
    setToolTip(DescriptionCopy);
  });
}

void TSignalProcessorControl::Duplicate() {
  TSPBase& p = *Processor_;
  TSPList* list = p.List;
  if (!list) return;
  const int offset = p.TypeCode == mcCustomProcessor ? 16 : 18;
  Changing([&] { list->DuplicateProcessor(p, offset, offset); });
}

void TSignalProcessorControl::SaveAsModule() {
  TSPBase& p = *Processor_;
  if (!p.Master) return;
  std::string name;
  if (!Ui().SaveFileDialog("Save Vevave Vivezed Module As", "Vevave Vivezed Modules(*.sci)|*.sci", name)) return;
  // The module image is written through a list that borrows the processor.
  TMemoryStream image;
  // The whole image is built in memory first, so the chosen file is not touched until the data is
  // complete. A failed write is reported and changes nothing in the design.
  WriteModuleImage(image, p);
  std::string error;
  if (!TryWriteFileSafely(name, std::string_view(reinterpret_cast<const char*>(image.Bytes().data()), image.Bytes().size()),
                          &error))
    ShowErrorMessage(error);
}

namespace processor_block_local {

// A knob for one input: its kind, range, default and step as the input has them.
TSPFader* MakeInputKnob(TSPBase& p, int input, int x, int y) {
  // Expects a list and a valid input index, which both callers check, and runs inside their update
  // bracket. The result is null when no fader could be created.
  TSPList* list = p.List;
  TProcessorInfo info;
  info.TypeCode = mcFader;
  info.X = x;
  info.Y = y;
  info.New = true;
  if (!list->CreateProcessor(info)) return nullptr;
  auto* fader = dynamic_cast<TSPFader*>(info.Processor);
  if (!fader) return nullptr;
  const TSPIOPort& in = p.Input(input);
  // Output 0 of the new fader feeds the input.
  p.ConnectInput(input, 0, fader);
  fader->SetDisplayKind(in.Kind);
  fader->SetSlider(false);
  fader->SetMinText(RangeNumberText(in.Min));
  fader->SetMaxText(RangeNumberText(in.Max));
  fader->SetStepText(RangeNumberText(in.Step));
  fader->Caption = in.Label;
  // Comes after the minimum, maximum and step and before the value, so the default is set against
  // the finished range.
  fader->CheckRanges();
  fader->SetValue(0, static_cast<float>(in.Default));
  fader->MakeKnob();
  fader->ForwardRefresh();
  return fader;
}

}  // namespace processor_block_local
using namespace processor_block_local;

void TSignalProcessorControl::CreateInputControls(bool all) {
  TSPBase& p = *Processor_;
  if (!p.List) return;
  // One bracket around the loop means one compile for the whole set of knobs.
  Changing([&] {
    int y = p.StructureY + 4;
    for (int i = 0; i < p.InputCount(); ++i) {
      // With all set, inputs that are already connected get a knob as well, and MakeInputKnob
      // connects them to it.
      if (!all && p.IsInputConnected(i)) continue;
      if (TSPFader* f = MakeInputKnob(p, i, p.StructureX - 85, y)) {
        f->Description = p.Input(i).Description;
        // Moves down only after a knob was made, so skipped inputs leave no gap. For a block at
        // (200, 100) the knobs stand at x = 115 and y = 104, 122, 140.
        y += 18;
      }
    }
    if (p.Master) p.Master->StructureChanged();
  });
}

void TSignalProcessorControl::CreateControl(int input) {
  TSPBase& p = *Processor_;
  // The index is checked here because MakeInputKnob uses it without a test.
  if (!p.List || input < 0 || input >= p.InputCount()) return;
  Changing([&] {
    MakeInputKnob(p, input, p.StructureX - 85, p.StructureY + 18);
  });
}
