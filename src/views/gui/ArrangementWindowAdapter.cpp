/*
 * Ties one sequencer window to its song's track master, in both directions. The track master calls
 * the adapter for cursors, popups, timers and repaints, while the sequencer window hooks pass
 * painting, mouse, size and song position the other way. Painting copies from the painter's back
 * buffer, which is rendered again only when Dirty_ is set or the size differs. All adapters share
 * gTheme. InstallArrangementWindow fills the hooks, and its Attach hook is what creates an adapter
 * for a window.
 */
#include "views/gui/ArrangementWindowAdapter.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "arrangement/ArrangerDialogs.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/TrackObject.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/gui/ArrangementPainter.h"
#include "rack/OnScreenKeyboard.h"
#include "sequencer/Sequencer.h"
#include "ui/SeqTheme.h"
#include "ui/gui/GraphicsX.h"
#include "views/gui/SequencerWindows.h"

namespace {
// Of finds an adapter by this object name, so the constructor has to set the same one.
constexpr const char* kAdapterName = "ArrangementWindow";
// The Qt timer grain on Linux: faster ticks only queue up.
constexpr int32_t kMinTimerMs = 16;

// Not owned. The OnDestroy listener added by InstallArrangementWindow clears it when the theme
// goes away.
TSeqTheme* gTheme = nullptr;

// Red sits in the lowest byte: 0xFF8000 becomes red 0, green 128, blue 255. Higher bits are
// dropped.
QColor ArrangementWindowAdapterFromBgr(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Qt::CursorShape Shape(TArrCursor kind) {
  switch (kind) {
    case TArrCursor::Hand:
      return Qt::PointingHandCursor;
    case TArrCursor::Drag:
      return Qt::OpenHandCursor;
    case TArrCursor::NoDrop:
      return Qt::ForbiddenCursor;
    case TArrCursor::MultiDrag:
      return Qt::DragCopyCursor;
    case TArrCursor::HSize:
      return Qt::SizeHorCursor;
    case TArrCursor::Default:
      break;
  }
  return Qt::ArrowCursor;
}

// The dialog a popup command opens, by its fields' struct; null when it opens none.
const std::type_info* DialogOf(const TMenuAction& a) {
  // Two handlers name their dialog directly. Plain commands go on to the second switch, which
  // tells them apart by Value.
  switch (a.Handler) {
    case TMenuHandler::TrackSettings: return &typeid(TTrackSettingsFields);
    case TMenuHandler::SelectClipBarsOrBeats: return &typeid(TAlignSelectionFields);
    case TMenuHandler::Command: break;
    default: return nullptr;
  }
  // A command not listed here gives null, which CommandAvailable takes as needing no dialog.
  switch (a.Value) {
    case 11: return &typeid(TNewClipFields);
    case 13: return &typeid(TClipPropertiesFields);
    case 14: return &typeid(TMarkersFields);
    case 15: return &typeid(TMeterKeysFields);
    case 29: return &typeid(TAlignSelectionFields);
    case 49: return &typeid(TFreezeTracksFields);
    default: return nullptr;
  }
}

// False when the command's window is missing from this run: its click would do nothing.
bool CommandAvailable(const TTrackMaster& tm, const TMenuAction& a) {
  // These three commands depend on the ShowComposer callback being set, not on the dialog query.
  if (a.Handler == TMenuHandler::Command && (a.Value == 53 || a.Value == 54 || a.Value == 56))
    return static_cast<bool>(tm.ShowComposer);  // the composer window
  const std::type_info* dialog = DialogOf(a);
  const auto& available = TArrangementWindow::DialogAvailability();
  // An entry counts as available when it opens no dialog, when no query is installed, or when the
  // query says yes.
  return !dialog || !available || available(*dialog);
}

QString NotAvailableTip(QString caption) {
  // "&Freeze Tracks ..." becomes "Freeze Tracks: its window is missing here". Removing the dots
  // can uncover another blank, hence the second trim at the end.
  caption.remove('&');
  caption = caption.trimmed();
  while (caption.endsWith('.')) caption.chop(1);
  return caption.trimmed() + ": its window is missing here";
}

// tm: the track master whose popup the items are (their tags name its actions); null: none known.
void ArrangementWindowAdapterAddItems(QMenu& menu, const std::vector<TMenuItem>& items, const TTrackMaster* tm) {
  for (const TMenuItem& it : items) {
    if (it.Separator) {
      menu.addSeparator();
    } else if (!it.SubItems.empty()) {
      QMenu* sub = menu.addMenu(QString::fromStdString(it.Caption));
      // The entry that opens a submenu gets no tag, so only leaf entries can be a popup's answer.
      sub->setEnabled(it.Enabled);
      ArrangementWindowAdapterAddItems(*sub, it.SubItems, tm);
    } else {
      QAction* a = menu.addAction(QString::fromStdString(it.Caption));
      // PopupMenu reads this tag back from the chosen action and returns it.
      a->setData(it.Tag);
      a->setEnabled(it.Enabled);
      const TMenuAction* action = tm ? tm->PopupMenu.ActionOf(it.Tag) : nullptr;
      if (action && !CommandAvailable(*tm, *action)) {
        // Overrides the item's own Enabled, so a command without its window stays grey even when
        // the track master allows it.
        a->setEnabled(false);
        a->setStatusTip(NotAvailableTip(a->text()));
        a->setToolTip(a->statusTip());
      }
      // A radio item is checkable even while it is not the chosen one. Other items become
      // checkable only when they are checked.
      if (it.Checked || it.RadioItem) {
        a->setCheckable(true);
        a->setChecked(it.Checked);
      }
    }
  }
}

uint32_t ShiftState(const QMouseEvent& e) {
  uint32_t s = 0;
  const Qt::KeyboardModifiers m = e.modifiers();
  if (m & Qt::ShiftModifier) s |= TTrackMaster::ssShift;
  if (m & Qt::AltModifier) s |= TTrackMaster::ssAlt;
  if (m & Qt::ControlModifier) s |= TTrackMaster::ssCtrl;
  // At a release Qt has already taken the button out of buttons(), but button() still names it.
  // Adding it there would report the released button as held.
  const Qt::MouseButtons b = e.buttons() | (e.type() == QEvent::MouseButtonRelease ? Qt::NoButton : e.button());
  if (b & Qt::LeftButton) s |= TTrackMaster::ssLeft;
  if (b & Qt::RightButton) s |= TTrackMaster::ssRight;
  if (b & Qt::MiddleButton) s |= TTrackMaster::ssMiddle;
  // Added to the button's own bit, so a left double click carries both ssLeft and ssDouble.
  if (e.type() == QEvent::MouseButtonDblClick) s |= TTrackMaster::ssDouble;
  return s;
}

// The left button and any button not named here give 0, as does a move, which has no button.
int32_t ButtonIndex(Qt::MouseButton b) {
  if (b == Qt::RightButton) return 1;
  if (b == Qt::MiddleButton) return 2;
  return 0;
}
}  // namespace

// ---- palette ---------------------------------------------------------------------------------

TArrPalette ArrangementPaletteFromTheme(const TSeqTheme& t) {
  TArrPalette p;
  p.Rows = ArrangementWindowAdapterFromBgr(t.TracksBg);
  p.TrackList = ArrangementWindowAdapterFromBgr(t.TracksCmdBg);
  p.Title = ArrangementWindowAdapterFromBgr(t.ToolBarBg);
  p.Face = ArrangementWindowAdapterFromBgr(t.BtnBg);
  p.Glyph = ArrangementWindowAdapterFromBgr(t.BtnFg);
  p.Light = ArrangementWindowAdapterFromBgr(t.BtnTopLeft);
  p.Dark = ArrangementWindowAdapterFromBgr(t.BtnBottomRight);
  p.ScrollTrack = ArrangementWindowAdapterFromBgr(t.ScrollBg);
  p.Thumb = ArrangementWindowAdapterFromBgr(t.ScrollThumb);
  p.Header = ArrangementWindowAdapterFromBgr(t.TrackCmdBg);
  p.FolderHeader = ArrangementWindowAdapterFromBgr(t.FolderCmdBg);
  // Must be set before LaneAlt, which is derived from it. The clamp keeps the factor between 100
  // and 200, so alternate rows are never lighter: an amount of 10 divides the brightness by 1.1.
  p.Lane = ArrangementWindowAdapterFromBgr(t.TrackBg);
  // Alternate rows differ by the theme's amount, darker.
  p.LaneAlt = t.AlternateTracks ? p.Lane.darker(100 + std::clamp(t.AlternateAmt, 0, 100)) : p.Lane;
  p.FolderLane = ArrangementWindowAdapterFromBgr(t.FolderBg);
  p.BarLine = ArrangementWindowAdapterFromBgr(t.TrackFg);
  p.FolderBarLine = ArrangementWindowAdapterFromBgr(t.FolderFg);
  p.Muted = ArrangementWindowAdapterFromBgr(t.MuteBtn);
  p.Soloed = ArrangementWindowAdapterFromBgr(t.SoloBtn);
  p.Armed = ArrangementWindowAdapterFromBgr(t.RecordBtn);
  p.Selected = ArrangementWindowAdapterFromBgr(t.SelectBtn);
  p.MixBar = ArrangementWindowAdapterFromBgr(t.VolFaderBg);
  p.MixMarker = ArrangementWindowAdapterFromBgr(t.VolFaderFg);
  p.Text = ArrangementWindowAdapterFromBgr(t.TracksCmdText);
  p.Ruler = ArrangementWindowAdapterFromBgr(t.TimelineText);
  p.Clip = ArrangementWindowAdapterFromBgr(t.ClipBg);
  // Derived from Clip, 15 % brighter, so it follows the theme's clip colour.
  p.ClipAlt = p.Clip.lighter(115);
  p.ClipSelected = ArrangementWindowAdapterFromBgr(t.SelColor);
  p.ClipLabel = ArrangementWindowAdapterFromBgr(t.ClipText);
  p.ClipLabelBox = ArrangementWindowAdapterFromBgr(t.ClipsFontBK);
  p.Events = ArrangementWindowAdapterFromBgr(t.ClipFg);
  p.BevelLight = ArrangementWindowAdapterFromBgr(t.ClipTopLeft);
  p.BevelDark = ArrangementWindowAdapterFromBgr(t.ClipBottomRight);
  p.LabelBox = t.UseClipsFontBK;
  p.EventPreview = t.ShowClipEvents;
  return p;
}

// ---- adapter -------------------------------------------------------------------------------------

TArrangementWindow::TArrangementWindow(TAForm_Sequencer& form, TSequencer& seq)
    : QObject(&form), Form_(form), Seq_(seq), Painter_(std::make_unique<TArrangementPainter>(*seq.TrackMaster)) {
  // The form is the QObject parent and deletes the adapter at the latest when it goes itself. The
  // painter was built from *seq.TrackMaster, so the track master must exist, which the Attach hook
  // checks.
  setObjectName(kAdapterName);
  // The index is the TArrTimer value. Each slot captures its own copy of kind and reports it to
  // the track master.
  for (int i = 0; i < 2; ++i) {
    Timers_[i] = new QTimer(this);
    const auto kind = static_cast<TArrTimer>(i);
    connect(Timers_[i], &QTimer::timeout, this, [this, kind] { Seq_.TrackMaster->OnArrangerTimer(kind); });
  }
  // Sets the palette, the toolbar and DrawToolButton before the track master can reach this
  // window. A null gTheme selects the defaults.
  ApplyTheme(gTheme);
  TTrackMaster& tm = *Seq_.TrackMaster;
  // From here on the track master holds bare pointers to this object. The destructor takes both
  // back.
  tm.ArrangerWindow = this;
  tm.OnRepaint = [this](TTrackMaster*) { RepaintAll(); };
}

TArrangementWindow::~TArrangementWindow() {
  TTrackMaster* tm = Seq_.TrackMaster.get();
  // Clears the links only while they still point here, so an adapter that has registered since
  // keeps its own. The track master may also be gone already.
  if (tm && tm->ArrangerWindow == this) {
    tm->ArrangerWindow = nullptr;
    tm->OnRepaint = nullptr;
  }
}

TArrangementWindow* TArrangementWindow::Of(const TAForm_Sequencer& form) {
  // Searches direct children only, which matches the parent given in the constructor, and gives
  // null when there is none.
  return form.findChild<TArrangementWindow*>(kAdapterName, Qt::FindDirectChildrenOnly);
}

std::function<int32_t(const TMenuData&)>& TArrangementWindow::PopupChooser() {
  // One function for all windows. It is returned by reference so that a caller can assign or clear
  // it.
  static std::function<int32_t(const TMenuData&)> chooser;
  return chooser;
}

std::function<bool(std::type_index)>& TArrangementWindow::DialogAvailability() {
  // Empty until someone assigns it. CommandAvailable then lets every dialog through.
  static std::function<bool(std::type_index)> available;
  return available;
}

void TArrangementWindow::SetStatusText(const std::string& text) {
  Status_ = QString::fromStdString(text);
  Form_.ClientArea()->setStatusTip(Status_);
  Form_.ClientArea()->setToolTip(Status_);
}

void TArrangementWindow::SetCursor(TArrCursor kind) { Form_.ClientArea()->setCursor(Shape(kind)); }

// Shows the menu and waits for the choice. The answer is the chosen item's tag, or -1 for an empty
// menu, a dismissed one or an action without a tag.
int32_t TArrangementWindow::PopupMenu(const TMenuData& menu, TArrPoint clientPoint) {
  if (menu.Empty()) return -1;
  if (PopupChooser()) return PopupChooser()(menu);
  QMenu m(Form_.ClientArea());
  m.setToolTipsVisible(true);
  const TTrackMaster* tm = Seq_.TrackMaster.get();
  // Compares addresses: only the track master's own popup has tags that ActionOf may look up.
  // Another menu is passed with null and skips the availability check, since its tags could match
  // unrelated actions.
  ArrangementWindowAdapterAddItems(m, menu.Items, tm && &menu == &tm->PopupMenu.Menu ? tm : nullptr);
  const TArrPoint g = ClientToScreen(clientPoint);
  // exec runs its own event loop, so timers and repaints go on while the menu is open.
  QAction* chosen = m.exec(QPoint(g.X, g.Y));
  if (!chosen || !chosen->data().isValid()) return -1;
  return chosen->data().toInt();
}

TArrPoint TArrangementWindow::ClientToScreen(TArrPoint clientPoint) {
  const QPoint g = Form_.ClientArea()->mapToGlobal(QPoint(clientPoint.X, clientPoint.Y));
  return {g.x(), g.y()};
}

void TArrangementWindow::StartTimer(TArrTimer kind, int32_t intervalMs) {
  const int i = static_cast<int>(kind);
  // Keeps the index inside the two-element array. Other kinds are ignored here and in StopTimer.
  if (i < 0 || i > 1) return;
  // An interval of 5 ms runs at 16. Starting a timer that is already running restarts it with the
  // new interval.
  Timers_[i]->start(std::max(kMinTimerMs, intervalMs));
}

void TArrangementWindow::StopTimer(TArrTimer kind) {
  const int i = static_cast<int>(kind);
  if (i >= 0 && i <= 1) Timers_[i]->stop();
}

bool TArrangementWindow::TimerActive(TArrTimer kind) const {
  const int i = static_cast<int>(kind);
  return i >= 0 && i <= 1 && Timers_[i]->isActive();
}

void TArrangementWindow::Invalidate(const TArrRect& rect) {
  // The whole buffer is rendered again whatever the rectangle. The rectangle only limits the part
  // of the window that is repainted, and an empty one stands for all of it.
  Dirty_ = true;
  if (rect.IsEmpty())
    Form_.ClientArea()->update();
  else
    Form_.ClientArea()->update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TArrangementWindow::RepaintAll() {
  Dirty_ = true;
  Form_.ClientArea()->update();
}

void TArrangementWindow::Paint(QPainter& p) {
  const QSize size = Form_.ClientArea()->size();
  const QImage& buffer = Painter_->BackBuffer();
  // The size test also catches a resize that reached the paint before Resized set Dirty_.
  if (Dirty_ || buffer.size() != size) {
    Painter_->Render(size.width(), size.height());
    Dirty_ = false;
  }
  // The cursor is the buffer's column inverted, as DrawPlayCursor's inversion
  // gives it: an inverting fill of a tall column goes to the raster engine's
  // thread pool, and waking its threads at every move cost more than the copy.
  const QImage& image = Painter_->BackBuffer();
  // Read after the rendering above, so that it belongs to the buffer being shown.
  const QRect cursor = Painter_->PlayCursorRect();
  BlitExposed(p, Form_.ExposedRegion(), image, [&](const QRect& r) {
    if (const QRect c = cursor.intersected(r); !c.isEmpty()) {
      // Inverts a copy and leaves the buffer without a cursor, so a moved cursor needs no new
      // rendering, just a fresh copy of the column it left.
      QImage column = image.copy(c);
      column.invertPixels();
      p.drawImage(c.topLeft(), column);
    }
  });
}

void TArrangementWindow::PositionMoved() {
  const TArrangementPainter::TCursorMove move = Painter_->UpdatePlayCursor(Seq_.SongPosition(), Seq_.IsPlaying());
  // A paged move makes the whole buffer stale. Without one Dirty_ stays as it is and the next
  // paint can reuse the buffer.
  if (move.Paged) {
    RepaintAll();
    return;
  }
  // The buffer is still good: only the old and new cursor columns change.
  for (const QRect& r : move.Columns) Form_.ClientArea()->update(r);
}

void TArrangementWindow::Resized() {
  const QSize size = Form_.ClientArea()->size();
  // The track master needs the new bounds before the repaint, as the next rendering draws its
  // layout.
  Seq_.TrackMaster->SetBounds({0, 0, size.width(), size.height()});
  RepaintAll();
}

void TArrangementWindow::Mouse(QMouseEvent& e, int kind) {
  TTrackMaster& tm = *Seq_.TrackMaster;
  const QPoint at = e.position().toPoint();
  const uint32_t shift = ShiftState(e);
  switch (kind) {
    case 0:
      // The press acts on what is under it, even when no move came first.
      tm.MouseMove(shift & (TTrackMaster::ssShift | TTrackMaster::ssAlt | TTrackMaster::ssCtrl), at.x(), at.y());
      // Gets the full state, buttons included. The move before it was given the modifier keys
      // alone, so that it counts as hovering and not as a drag.
      tm.MouseDown(ButtonIndex(e.button()), shift, at.x(), at.y());
      break;
    case 1:
      tm.MouseMove(shift, at.x(), at.y());
      break;
    // Any kind other than 0 and 1 is handled as a release.
    default:
      tm.MouseUp(ButtonIndex(e.button()), shift, at.x(), at.y());
      break;
  }
}

void TArrangementWindow::ApplyTheme(const TSeqTheme* theme) {
  Painter_->Palette = theme ? ArrangementPaletteFromTheme(*theme) : TArrPalette{};
  // The painter can do with a default palette, but the toolbar needs a theme object. The window's
  // own is made once and kept as a member, so it stays valid for the toolbar built from it.
  if (!theme) {
    if (!OwnTheme_) OwnTheme_ = std::make_unique<TSeqTheme>();
    theme = OwnTheme_.get();
  }
  // Built anew for each theme. TPQN source and snap grid are set before RenderButtons so that the
  // first images already use them.
  Toolbar_ = std::make_unique<TDCToolbar>(Brushes_, *theme);
  Toolbar_->TpqnSource = [this] { return Seq_.TPQN; };
  Toolbar_->SetSnap(Seq_.TrackMaster->SnapGrid);
  Toolbar_->RenderButtons();
  // Goes through the Toolbar_ member at every call, so it draws with the toolbar of the moment.
  // The painter belongs to this object, so the captured pointer lasts as long as the callback.
  Painter_->DrawToolButton = [this](QPainter& p, int index, const QRect& r, bool active) {
    Toolbar_->SetSnap(Seq_.TrackMaster->SnapGrid);  // renders again only when the grid changed
    p.drawImage(r, active ? Toolbar_->ActiveImage(index) : Toolbar_->NormalImage(index));
  };
  RepaintAll();
}

// ---- hooks -----------------------------------------------------------------------------------------

TSeqTheme* ArrangementTheme() { return gTheme; }

void InstallArrangementWindow(TSeqTheme* theme) {
  // Installing the same theme again adds no second pair of listeners and only fills the hooks
  // anew.
  if (gTheme != theme) {
    gTheme = theme;
    if (theme) {
      // Every open arrangement follows the theme; an earlier listener still hears it.
      auto previous = theme->OnChange;
      theme->OnChange = [previous](TSeqTheme& t) {
        if (previous) previous(t);
        // The listener stays on a theme after another has been installed. This test keeps the old
        // theme from recolouring the windows.
        if (gTheme != &t) return;
        for (QWidget* w : QApplication::allWidgets())
          if (auto* form = qobject_cast<TAForm_Sequencer*>(w))
            if (TArrangementWindow* a = TArrangementWindow::Of(*form)) a->ApplyTheme(&t);
      };
      // The owner may free it first (a song's theme): the windows go back to their own.
      auto previousDestroy = theme->OnDestroy;
      theme->OnDestroy = [previousDestroy](TSeqTheme& t) {
        if (previousDestroy) previousDestroy(t);
        if (gTheme != &t) return;
        // Cleared before the windows are updated, so that nothing picks up the dying theme again.
        gTheme = nullptr;
        for (QWidget* w : QApplication::allWidgets())
          if (auto* form = qobject_cast<TAForm_Sequencer*>(w))
            if (TArrangementWindow* a = TArrangementWindow::Of(*form)) a->ApplyTheme(nullptr);
      };
    }
    // Open windows take the new theme now, not at its next change.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* form = qobject_cast<TAForm_Sequencer*>(w))
        if (TArrangementWindow* a = TArrangementWindow::Of(*form)) a->ApplyTheme(theme);
  }
  TSequencerWindowHooks& h = SequencerWindowHooks();
  h.Attach = [](TAForm_Sequencer& form, TSequencer& seq) {
    // Without a track master there is nothing to show, and a second adapter on the same form would
    // compete for the track master's callbacks.
    if (!seq.TrackMaster || TArrangementWindow::Of(form)) return;
    // Owned by the form as its QObject child. Detach may delete it earlier.
    new TArrangementWindow(form, seq);
  };
  // Of may give null here, and deleting null does nothing.
  h.Detach = [](TAForm_Sequencer& form, TSequencer&) { delete TArrangementWindow::Of(form); };
  h.Paint = [](TAForm_Sequencer& form, TSequencer&, QPainter& p) {
    if (TArrangementWindow* a = TArrangementWindow::Of(form)) a->Paint(p);
  };
  h.DrawPositionCursor = [](TAForm_Sequencer& form, TSequencer&) {
    if (TArrangementWindow* a = TArrangementWindow::Of(form)) a->PositionMoved();
  };
  // The rectangle passed in is not used: Resized reads the client area's size itself.
  h.SetViewRect = [](TAForm_Sequencer& form, TSequencer&, const QRect&) {
    if (TArrangementWindow* a = TArrangementWindow::Of(form)) a->Resized();
  };
  // A press in the song sends the on-screen keyboard's notes to the current track (when "Auto" is on).
  h.KeyboardFollowsTrack = [](TSequencer&) { SetKeyboardAutoDestination(kKeyboardToTrack); };
  // Makes one handler per event kind. The kind is captured by value because the handlers outlive
  // this call.
  auto mouse = [](int kind) {
    return [kind](TAForm_Sequencer& form, TSequencer&, QMouseEvent& e) {
      if (TArrangementWindow* a = TArrangementWindow::Of(form)) a->Mouse(e, kind);
    };
  };
  h.MouseDown = mouse(0);
  h.MouseMove = mouse(1);
  h.MouseUp = mouse(2);
}
