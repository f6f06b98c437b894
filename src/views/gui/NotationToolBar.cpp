/*
 * Runs the note editor's tool bar: key recording, snap, clip choice, locating in the clip, and the
 * event type and number of the controller lanes. Build creates the controls, while the type list
 * is filled later, on the first sequencer or clip change that finds a parent. A chosen type goes
 * to the lanes, the number list is refilled for it, and then the number follows. Filling_ keeps
 * such refills from being taken as user input, and Cache_ decides whether a refill is needed at
 * all.
 */
#include "views/gui/NotationToolBar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "base/UiServices.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SongWindowLinks.h"
#include "song/TrackClip.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"
#include "views/gui/ControllerWindow.h"
#include "views/gui/KeyRecordKeysDlg.h"
#include "views/NotationLegendModel.h"
#include "views/ViewDialogs.h"

using namespace notebar;

namespace {
constexpr TColor kKeyRecordOnHover = 0x001EF5;  // RGB(245, 30, 0)

// Menus are asked to open at this point, so they come up over the button and not below it.
QPoint TopLeftOnScreen(QWidget* w) { return w->mapToGlobal(QPoint(0, 0)); }

// A button that draws its symbol: the captions go through the 8-bit code page,
// which has none of these shapes, and no symbol font can be counted on.
class TSymbolButton : public TQuickToolButton {
 public:
  TSymbolButton(QWidget* owner, TControl control) : TQuickToolButton(owner), Control_(control) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The base draws the button itself first, and the symbol goes on top.
    TQuickToolButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Lit while hovered but not pressed, or while flat. UpdateButtons sets the key-record button
    // flat when recording is enabled, so its symbol stays lit then. A disabled button is grey in
    // either case.
    const bool lit = ((Hot() && !Pressed()) || Flat()) && isEnabled();
    const QColor ink = isEnabled() ? ToQColor(lit ? FontHoverColor() : FontColor()) : QColor(0x80, 0x80, 0x80);
    // The symbol is a square 8 smaller than the shorter side, and at least 6. A 24 by 20 button
    // gives s = 12, placed at (6, 4).
    const double s = std::max(6, std::min(width(), height()) - 8);
    const QRectF box((width() - s) / 2.0, (height() - s) / 2.0, s, s);
    const double cx = box.center().x(), cy = box.center().y();
    const double bar = std::max(1.5, s / 8.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    auto triangle = [&](QPointF a, QPointF b, QPointF c) { p.drawPolygon(QPolygonF({a, b, c})); };
    auto arrow = [&](double from, double to) {  // a horizontal arrow, head at `to`
      const double head = s * 0.3, dir = to > from ? 1.0 : -1.0;
      p.setPen(QPen(ink, bar, Qt::SolidLine, Qt::FlatCap));
      // The shaft stops short of the tip so its flat end is hidden inside the head: with s = 12
      // the head is 3.6 long and the shaft ends 2.88 before the tip. The pen is switched off again
      // so that the triangle gets no outline.
      p.drawLine(QPointF(from, cy), QPointF(to - dir * head * 0.8, cy));
      p.setPen(Qt::NoPen);
      triangle({to, cy}, {to - dir * head, cy - head * 0.8}, {to - dir * head, cy + head * 0.8});
    };
    switch (Control_) {
      case tcKeyRecord: {  // a keyboard: white keys and three black keys
        const QRectF k(box.left(), cy - s * 0.3, s, s * 0.6);
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(k);
        p.setBrush(ink);
        // Three dividers at the quarter points make four white keys. Each divider covers the lower
        // half, and a black key a seventh of the width sits on it in the upper half.
        for (int i = 1; i < 4; ++i) {
          const double x = k.left() + k.width() * i / 4.0;
          p.drawLine(QPointF(x, k.center().y()), QPointF(x, k.bottom()));
          p.drawRect(QRectF(x - k.width() / 14.0, k.top(), k.width() / 7.0, k.height() * 0.5));
        }
        break;
      }
      case tcSelStart:  // an arrow to a bar on the left
        p.drawRect(QRectF(box.left(), box.top(), bar, s));
        arrow(box.right(), box.left() + bar * 1.5);
        break;
      case tcFirstEvent:  // a bar and a triangle pointing at it
        p.drawRect(QRectF(box.left(), box.top() + s * 0.1, bar, s * 0.8));
        triangle({box.left() + bar * 1.5, cy}, {box.right(), box.top() + s * 0.1}, {box.right(), box.bottom() - s * 0.1});
        break;
      case tcSongPos:  // the position marker
        triangle({box.left(), box.top() + s * 0.15}, {box.right(), box.top() + s * 0.15}, {cx, box.bottom() - s * 0.15});
        break;
      case tcLastEvent:
        p.drawRect(QRectF(box.right() - bar, box.top() + s * 0.1, bar, s * 0.8));
        triangle({box.right() - bar * 1.5, cy}, {box.left(), box.top() + s * 0.1}, {box.left(), box.bottom() - s * 0.1});
        break;
      case tcSelEnd:
        p.drawRect(QRectF(box.right() - bar, box.top(), bar, s));
        arrow(box.left(), box.right() - bar * 1.5);
        break;
      case tcSelectClip: {  // a frame around a filled square
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(box.adjusted(s * 0.25, s * 0.25, -s * 0.25, -s * 0.25));
        break;
      }
      // Other controls get no symbol; what the base class painted stands.
      default:
        break;
    }
  }

 private:
  TControl Control_;
};

// Has to list the same controls as the switch in paintEvent: one named here without a case there
// would get a symbol button that draws no symbol.
bool DrawsSymbol(TControl c) {
  return c == tcKeyRecord || c == tcSelStart || c == tcFirstEvent || c == tcSongPos || c == tcLastEvent ||
         c == tcSelEnd || c == tcSelectClip;
}
}  // namespace

TNotationToolBar::TNotationToolBar(QWidget* parent) : TBarViewToolbar(parent) {
  Build();
  Numbers_.Load();
  LoadKeyRecordOptions();
  // Makes the first RefillList with a usable clip fill the list instead of trusting an empty
  // cache.
  Cache_.Invalidate();
}

TNotationToolBar::~TNotationToolBar() {
  // SequencerChangedSteps checks this and returns, so a late sequencer message does not touch
  // controls that are going away.
  Destroying_ = true;
  delete Menu_;
  Menu_ = nullptr;
}

void TNotationToolBar::Build() {
  // The key-record button takes the select button's place: its click opens the menu.
  SelectButton->hide();
  auto* key = new TSymbolButton(this, tcKeyRecord);
  key->SetAutoSize(false);
  key->setToolTip(QString::fromUtf8(ControlInfo(tcKeyRecord).Hint));
  key->setAccessibleName(key->toolTip());
  key->OnClick = [this](TQuickButton*) { ShowKeyRecordMenu(); };
  Buttons_[tcKeyRecord] = key;

  // Shared set-up for the push buttons. The caption, hint and accessible name come from
  // ControlInfo, and the action runs on a click. Actions look their button up in Buttons_ when
  // clicked, so the order of the calls below does not matter to them.
  auto button = [this](TControl c, const QFont& font, std::function<void()> action) {
    TQuickToolButton* b = DrawsSymbol(c) ? new TSymbolButton(this, c) : new TQuickToolButton(this);
    const TControlInfo& info = ControlInfo(c);
    b->SetAutoSize(false);
    b->SetCaption(QString::fromUtf8(info.Caption));
    b->setAccessibleName(QString::fromUtf8(info.Hint));
    b->setFont(font);
    // The hover font is the same as the normal one, so the caption does not change size under the
    // mouse; the hover colour is kept as it was.
    b->SetFontHover(font, b->FontHoverColor());
    b->setToolTip(QString::fromUtf8(info.Hint));
    b->OnClick = [action = std::move(action)](TQuickButton*) { action(); };
    Buttons_[c] = b;
  };
  const QFont text = MakeQFont("Arial", 9, fsBold);
  const QFont glyph = MakeQFont("DejaVu Sans", 10, 0);
  button(tcSnap, text, [this] {
    TSequencer* seq = Sequencer();
    TQuickToolButton* b = Buttons_[tcSnap];
    // Without a sequencer or a current clip the click does nothing.
    if (!seq || !HasCurrentClip()) return;
    const QPoint p = TopLeftOnScreen(b);
    ArrangementUi().ShowSnapMenu(*seq, p.x(), p.y());
  });
  button(tcPrecision, text, [this] { AskPrecision(); });
  button(tcControllerMap, text, [this] { EditControllerMap(); });
  button(tcPlugin, MakeQFont("DejaVu Sans", 12, fsBold), [this] { ShowPluginEditor(); });
  button(tcClipChooser, text, [this] { ShowClipMenu(); });
  button(tcSelStart, glyph, [this] { Locate(lcSelStart); });
  button(tcFirstEvent, glyph, [this] { Locate(lcFirstEvent); });
  button(tcSongPos, glyph, [this] { Locate(lcSongPosition); });
  button(tcLastEvent, glyph, [this] { Locate(lcLastEvent); });
  button(tcSelEnd, glyph, [this] { Locate(lcSelEnd); });
  button(tcSelectClip, glyph, [this] {
    TSequencer* seq = Sequencer();
    TTrackClip* clip = GetCurrentClip();
    if (!seq || !clip) return;
    const QPoint p = TopLeftOnScreen(Buttons_[tcSelectClip]);
    ArrangementUi().ShowClipPopupMenu(*seq, *clip, p.x(), p.y());
  });

  TypeCombo_ = new QComboBox(this);
  TypeCombo_->setToolTip(QString::fromUtf8(ControlInfo(tcType).Hint));
  TypeCombo_->setFocusPolicy(Qt::ClickFocus);
  // activated is emitted for a user's choice and not for setCurrentIndex, so restoring the saved
  // type does not run TypeChanged.
  connect(TypeCombo_, &QComboBox::activated, this, [this](int index) { TypeChanged(index); });

  List_ = new QComboBox(this);
  List_->setEditable(true);
  // A number typed and confirmed with Enter is used but not added to the known controllers.
  List_->setInsertPolicy(QComboBox::NoInsert);
  List_->setToolTip(QString::fromUtf8(ControlInfo(tcList).Hint));
  List_->setFocusPolicy(Qt::ClickFocus);
  // This signal also fires when code changes the text. Without the Filling_ test, clearing the
  // list during a refill would overwrite the number remembered for the type.
  connect(List_, &QComboBox::currentTextChanged, this, [this](const QString&) {
    if (!Filling_) NumberChanged();
  });
}

TQuickToolButton* TNotationToolBar::Control(TControl c) const {
  // The range is checked before the cast, so a negative or too large value gives null instead of
  // reading outside the array.
  return (c >= 0 && c < tcCount) ? Buttons_[static_cast<size_t>(c)] : nullptr;
}

// -1 before the combo box exists or while it has no entries; callers that use it as a slot for the
// remembered numbers map that to 0.
int32_t TNotationToolBar::TypeIndex() const { return TypeCombo_ ? TypeCombo_->currentIndex() : -1; }

int32_t TNotationToolBar::CurrentEventType() const { return EventTypeOfIndex(TypeIndex()); }

// Read from the edit text, which may be a typed number or a chosen list entry, and resolved
// together with the current type.
int32_t TNotationToolBar::CurrentControllerNumber() const {
  return ControllerNumberOf(TypeIndex(), List_ ? List_->currentText().toStdString() : std::string());
}

TSequencerTrack* TNotationToolBar::ClipTrack() {
  TTrackClip* clip = GetCurrentClip();
  return clip ? dynamic_cast<TSequencerTrack*>(clip->Track) : nullptr;
}

// ---- layout, look and enabling ------------------------------------------------------

void TNotationToolBar::ArrangeButtons() {
  // The base class runs first because the geometry of its select and draw buttons is the anchor
  // for the layout below.
  TBarViewToolbar::ArrangeButtons();
  const QRect k = SelectButton->geometry();
  const QRect d = DrawButton->geometry();
  const auto rects = ArrangeControls({k.left(), d.top(), k.width(), d.height()});
  for (int32_t i = 0; i < tcCount; ++i) {
    const TControlRect& r = rects[static_cast<size_t>(i)];
    // The two combo boxes are not kept in Buttons_, so their slots are mapped to them by hand; a
    // control that does not exist is skipped.
    QWidget* w = i == tcType ? static_cast<QWidget*>(TypeCombo_)
                 : i == tcList ? static_cast<QWidget*>(List_)
                               : static_cast<QWidget*>(Buttons_[static_cast<size_t>(i)]);
    if (w) w->setGeometry(r.Left, r.Top, r.Width, r.Height);
  }
}

void TNotationToolBar::UpdateButtons() {
  TBarViewToolbar::UpdateButtons();
  const bool on = CurrentKeyRecordOptions().Enabled;
  if (TQuickToolButton* key = Buttons_[tcKeyRecord]) {
    key->SetFlat(on);
    // When recording is off the hover colour is taken from the draw button, so both look alike
    // again.
    key->SetColorHover(on ? kKeyRecordOnHover : DrawButton->ColorHover());
  }
}

void TNotationToolBar::UpdateToolState() {
  TBarViewToolbar::UpdateToolState();
  const bool hasClip = HasCurrentClip();
  // The same control list as in ArrangeButtons, with the combo boxes again handled apart from the
  // buttons.
  for (int32_t i = 0; i < tcCount; ++i) {
    const auto c = static_cast<TControl>(i);
    const bool on = ControlEnabled(c, hasClip);
    if (c == tcType)
      TypeCombo_->setEnabled(on);
    else if (c == tcList)
      List_->setEnabled(on);
    else if (Buttons_[static_cast<size_t>(i)])
      Buttons_[static_cast<size_t>(i)]->setEnabled(on);
  }
}

void TNotationToolBar::ApplyEditMode() {
  TBarViewToolbar::ApplyEditMode();
  // The lanes follow the edit mode of this bar; empty entries are passed over, as in the other
  // loops over the lanes.
  for (TCustomBarView* lane : ControllerWindows)
    if (lane) lane->SetEditMode(EditMode_);
}

// ---- song messages -------------------------------------------------------------------

void TNotationToolBar::ClipChanged() {
  // The new clip may play through another output, so the list is refilled even if type and counts
  // happen to match.
  Cache_.Invalidate();
  RefillList();
  const int32_t clip = ClipNumber();
  for (TCustomBarView* lane : ControllerWindows)
    if (lane) lane->SetClipNumber(clip);
  // The lanes already have the new clip at this point. The type goes before the number, because
  // the number is worked out for the current type.
  PassTypeToLanes();
  if (View1) View1->SetClipNumber(clip);
  if (View2) {
    View2->SetClipNumber(clip);
    if (View2->InfoBar()) View2->InfoBar()->SetClipNumber(clip);
  }
  PassNumberToLanes();
  // Also fills the type list if this is the first message, then refreshes enabling, the button
  // look and the window title.
  SequencerChangedSteps();
  update();
}

void TNotationToolBar::SequencerChanged() {
  update();
  SequencerChangedSteps();
}

void TNotationToolBar::SequencerChangedSteps() {
  if (!parentWidget() || Destroying_) return;
  // Filled once, while still empty. This has to come before RefillList, which reads the current
  // type.
  if (TypeCombo_->count() == 0) {
    Filling_ = true;
    for (const TLaneType& t : kLaneTypes) TypeCombo_->addItem(QString::fromUtf8(t.Text));
    TypeCombo_->setCurrentIndex(LoadTypeIndex());
    Filling_ = false;
  }
  RefillList();
  UpdateToolState();
  UpdateButtons();
  if (TitleWindow) TitleWindow->setWindowTitle(QString::fromStdString(ClipEditorTitle(GetCurrentClip())));
}

// ---- controller lane choice ------------------------------------------------------------

void TNotationToolBar::RefillList() {
  TTrackClip* clip = GetCurrentClip();
  TSequencerTrack* track = ClipTrack();
  if (!Sequencer() || !clip || !track || !clip->Pattern) {
    // Without a sequencer, or a clip with a pattern on a sequencer track, the list is emptied
    // under Filling_, so the remembered number survives and comes back with the next usable clip.
    Filling_ = true;
    List_->clear();
    List_->setEditText(QString());
    Filling_ = false;
    return;
  }
  const int32_t type = CurrentEventType();
  TTrackOutputNames& names = TrackOutputNames();
  // Program changes pass 0 here instead of asking for a count of known controllers.
  const int32_t known = type == midi::kProgramChange ? 0 : names.KnownControllerCount(*track, type);
  // Called on every sequencer change, so it leaves early while the output, type, known count and
  // list length give no reason to refill. That also leaves a half-typed number alone.
  if (!Cache_.NeedsRefill(OutputIdentityOf(*track), type, known, List_->count())) return;
  Filling_ = true;
  List_->clear();
  for (const std::string& item : names.KnownControllers(*track, type)) List_->addItem(QString::fromStdString(item));
  // Has to come after the items: the first item added to an empty combo box becomes current and
  // replaces the edit text. The number is the one remembered for this type, or slot 0 without a
  // type.
  List_->setEditText(QString::number(Numbers_.Get(TypeIndex() < 0 ? 0 : TypeIndex())));
  Filling_ = false;
  // Counts the refills carried out, not the calls that returned early.
  ++RefillCount_;
}

void TNotationToolBar::TypeChanged(int index) {
  SaveTypeIndex(index);
  // The lanes get the type first. The number goes last because the refill in between replaces the
  // old type's text with the number remembered for the new one.
  PassTypeToLanes();
  Cache_.Invalidate();
  RefillList();
  PassNumberToLanes();
}

void TNotationToolBar::NumberChanged() {
  const int32_t index = TypeIndex() < 0 ? 0 : TypeIndex();
  // Remembered per type, so going to another type and back brings this number up again.
  Numbers_.Set(index, CurrentControllerNumber());
  PassNumberToLanes();
}

void TNotationToolBar::PassTypeToLanes() {
  const int32_t type = CurrentEventType();
  for (TCustomBarView* lane : ControllerWindows) {
    if (!lane) continue;
    // A set hook takes over for each lane. Without one the lane is told directly, and a lane that
    // is not a TCustomControllerWindow is skipped.
    if (SetLaneEventType)
      SetLaneEventType(lane, type);
    else if (auto* c = dynamic_cast<TCustomControllerWindow*>(lane))
      c->SetEventType(type);
  }
}

void TNotationToolBar::PassNumberToLanes() {
  // Worked out once before the loop, so the lanes all get the same number.
  const int32_t number = CurrentControllerNumber();
  for (TCustomBarView* lane : ControllerWindows) {
    if (!lane) continue;
    if (SetLaneEventNumber)
      SetLaneEventNumber(lane, number);
    else if (auto* c = dynamic_cast<TCustomControllerWindow*>(lane))
      c->SetEventNumber(number);
  }
}

// ---- menus and buttons -----------------------------------------------------------------

QMenu* TNotationToolBar::NewMenu() {
  // popup() returns while the menu is still open, so the menu cannot be a local. It lives in Menu_
  // until the next one replaces it or the bar is destroyed.
  delete Menu_;
  Menu_ = new QMenu(this);
  return Menu_;
}

void TNotationToolBar::ShowKeyRecordMenu() {
  QMenu* menu = NewMenu();
  for (const TMenuItem& item : KeyRecordMenu(CurrentKeyRecordOptions())) {
    if (item.Tag == krSeparator) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(QString::fromStdString(item.Caption));
    a->setData(item.Tag);
    // These three entries are commands; the rest are options that show a check mark.
    const bool checkable = item.Tag != krControlKeys && item.Tag != krResetTranspose && item.Tag != krWhatIs;
    a->setCheckable(checkable);
    a->setChecked(item.Checked);
    // Copied for the lambda, since the item is gone by the time the user picks an entry.
    const int32_t tag = item.Tag;
    connect(a, &QAction::triggered, this, [this, tag] { KeyRecordItem(tag); });
  }
  menu->popup(TopLeftOnScreen(Buttons_[tcKeyRecord]));
}

void TNotationToolBar::KeyRecordItem(int32_t tag) {
  TKeyRecordOptions o = CurrentKeyRecordOptions();
  // Works on a copy of the options. True means the tag was an option and the changed copy is
  // saved; otherwise the tag is tried as one of the commands below.
  if (ApplyKeyRecordItem(tag, o)) {
    SaveKeyRecordOptions(o);
  } else if (tag == krControlKeys) {
    if (ShowKeyRecordKeys)
      ShowKeyRecordKeys(this);
    else
      ShowKeyRecordKeysDialog(this);
  } else if (tag == krResetTranspose) {
    TTrackClip* clip = GetCurrentClip();
    TSequencer* seq = Sequencer();
    // The root key is reset only with a non-empty pattern in the current clip and a TSynth behind
    // the sequencer; otherwise the entry has no effect.
    if (clip && clip->Track && clip->Pattern && clip->Pattern->Count() > 0 && seq)
      if (auto* rack = dynamic_cast<TSynth*>(seq->Synth)) rack->Keyboard.ResetRootKey();
  } else if (tag == krWhatIs) {
    Ui().ShowInfoMessage(kKeyRecordHelpText);
  }
  // Runs after any entry, because an option may have switched recording on or off and the button
  // shows that state.
  UpdateButtons();
}

void TNotationToolBar::ShowClipMenu() {
  QMenu* menu = NewMenu();
  const auto tracks = ClipMenu(Sequencer(), ClipNumber());
  // With no tracks the menu holds this one text, which has no action connected.
  if (tracks.empty()) menu->addAction(QString::fromUtf8(kNoTracksText));
  for (const TClipMenuTrack& t : tracks) {
    QAction* trackItem = menu->addAction(QString::fromStdString(t.Caption));
    trackItem->setCheckable(true);
    trackItem->setChecked(t.Checked);
    // A track without clips stays a plain entry and gets no empty submenu.
    if (t.Clips.empty()) continue;
    // setMenu does not take ownership, so the submenu is made a child of the menu and goes when
    // NewMenu deletes that.
    auto* sub = new QMenu(menu);
    trackItem->setMenu(sub);
    for (const TClipMenuTrack::TClip& c : t.Clips) {
      QAction* a = sub->addAction(QString::fromStdString(c.Caption));
      a->setData(c.ClipId);
      a->setCheckable(true);
      a->setChecked(c.Checked);
      const int32_t id = c.ClipId;
      connect(a, &QAction::triggered, this, [this, id] { SetClipNumber(id); });
    }
  }
  menu->popup(TopLeftOnScreen(Buttons_[tcClipChooser]));
}

void TNotationToolBar::AskPrecision() {
  const int32_t current = ControllerPrecision();
  std::string text = std::to_string(current);
  // Cancelling leaves the stored precision as it is. The text carries the current value in and the
  // answer out.
  if (!Ui().InputQuery("Draw Controller Precision", "Enter new precision value", text)) return;
  // The current value goes along with the text, for ParsePrecision to work from.
  StoreControllerPrecision(ParsePrecision(text, current));
}

void TNotationToolBar::EditControllerMap() {
  TTrackClip* clip = GetCurrentClip();
  TSequencerTrack* track = ClipTrack();
  if (!clip || !track || !Sequencer()) return;
  // MIDI tracks get a message pointing to the options, and synth tracks with a card get the map
  // for that card and the track's channel. Any other track gets no response.
  if (track->TrackType == ttMidi) {
    Ui().ShowInfoMessage("Edit MIDI controller labels from the application options.");
  } else if (track->TrackType == ttSynth && track->OutputCard) {
    TCardControllerMapFields fields{track->OutputCard->CardId(), track->MIDIChannel};
    Ui().Ask(fields);
  }
}

void TNotationToolBar::ShowPluginEditor() {
  TSequencerTrack* track = ClipTrack();
  if (track && Sequencer()) track->ShowPlugin();
}

void TNotationToolBar::Locate(int32_t command) {
  const int32_t tick = LocateTick(Sequencer(), GetCurrentClip(), command);
  // A negative tick means there is nowhere to go, while 0 is a valid target at the very start.
  // Just the start of View2 moves; the song position is not changed here.
  if (tick < 0 || !View2) return;
  View2->SetViewStart(tick);
}
