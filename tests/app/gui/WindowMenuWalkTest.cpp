// The menu walk of every other window: the windows the main window opens
// (rack, sampler, wave editor) and, in turn, every window an item of theirs
// opens (card editors, the designer's windows, composers...), each kind once.
// Every enabled item of a window's menus and of every card's menu is triggered
// once on a fresh state; an item that opens nothing, asks nothing and changes
// neither the song, the rack, a setting, the clipboard nor the window fails and
// names itself. Disabled and hidden items are listed with their status tips.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "../StartedSystem.h"
#include "MainWindowTestSupport.h"
#include "MenuWalkSupport.h"
#include "app/AudioDeviceMenu.h"
#include "app/DeltaApplication.h"
#include "app/EngineLink.h"
#include "app/MenuCommands.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "engine/gui/SoundSetupDialogs.h"
#include "rack/Synth.h"
#include "rack/gui/RackView.h"
#include "rack/gui/RackWindow.h"
#include "views/gui/SamplerWindow.h"
#include "app/HelpTopics.h"
#include "dialogs/gui/DialogConventions.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "audio/AudioTestSupport.h"
#include "audio/PeakFile.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveEffectLink.h"
#include "audio/WaveFile.h"
#include "cards/base/CardRegistrar.h"
#include "cards/voices/SynthCardSeq64Synth.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "song/SongAudioPool.h"
#include "synthesis/StepComposer.h"
#include "synthesis/gui/ComposeDialogs.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"
#include "ui/gui/SpeedButtonX.h"
#include "views/gui/AudioFilePoolWindow.h"
#include "views/gui/WaveEditorWindow.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;
using namespace menuwalk;

namespace {

class TWindowWalkUrls : public QObject {
  Q_OBJECT
 public:
  int Opened = 0;
 public slots:
  void Open(const QUrl&) { ++Opened; }
};

const char* const kWalkSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Items whose effect the walk cannot see, each with why.
const std::map<QString, QString> kUnseenEffects = {
    {"Redraw Panel", "draws the panel again: a panel that shows what it holds looks the same after"},
    {"Recreate Graphic Data", "builds the wave's drawing data again from its samples: data that was right draws the same"},
};

TSequencer& ProjectSequencer() {
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
  return *project->Sequencer();
}

QString Hash(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A window's menus the user opens: its menu bar's and its own popups (not submenus).
struct TRoot {
  QString Name;
  QPointer<QMenu> Menu;
  std::function<void()> Prepare;  // before it opens (a card menu is made for its card)
};

std::vector<TRoot> RootMenus(QWidget* w) {
  std::vector<TRoot> roots;
  std::set<QMenu*> seen;
  for (QMenuBar* bar : w->findChildren<QMenuBar*>())
    for (QAction* a : bar->actions())
      if (QMenu* m = a->menu(); m && seen.insert(m).second && a->isVisible() && a->isEnabled())
        roots.push_back({a->text(), m, {}});
  for (QMenu* m : w->findChildren<QMenu*>()) {
    if (qobject_cast<QMenu*>(m->parent()) || seen.count(m)) continue;
    bool overflow = false;  // a narrow menu bar's own popup repeats the bar's menus
    for (QObject* p = m->parent(); p && p != w; p = p->parent())
      if (qobject_cast<QMenuBar*>(p)) overflow = true;
    if (overflow) continue;
    bool sub = false;  // a submenu made elsewhere and added
    for (QMenu* other : w->findChildren<QMenu*>())
      if (other != m && other->actions().contains(m->menuAction())) sub = true;
    for (QMenuBar* bar : w->findChildren<QMenuBar*>())
      if (bar->actions().contains(m->menuAction())) sub = true;
    if (sub) continue;
    seen.insert(m);
    roots.push_back({m->objectName().isEmpty() ? m->title() : m->objectName(), m, {}});
  }
  return roots;
}

// Events handled, and the objects let go on the way deleted: inside a window's own loop the walk's
// processing would keep them to the end (a menu rebuilt at every look would pile up).
void Settle() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What is open now: the visible windows.
std::set<QWidget*> VisibleWindows() {
  std::set<QWidget*> out;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible()) out.insert(t);
  return out;
}

// A button as the user reads it: its caption, or its tip when it shows a picture.
QString ButtonName(const QWidget* w) {
  const auto* b = qobject_cast<const QAbstractButton*>(w);
  QString name = b && !b->text().isEmpty() ? b->text() : w->toolTip();
  return name.remove('&');
}

bool IsButton(const QWidget* w) { return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const TSpeedButtonX*>(w); }

QWidget* FindButton(QWidget* w, const QString& name) {
  for (QWidget* b : w->findChildren<QWidget*>())
    if (IsButton(b) && b->isVisible() && ButtonName(b) == name) return b;
  return nullptr;
}

// The push buttons of a dialog (its own and its button box's).
QList<QWidget*> PushButtons(QWidget* w) {
  QList<QWidget*> out;
  for (QPushButton* b : w->findChildren<QPushButton*>()) out << b;
  return out;
}

// The picture buttons of the wave editor's tool bar, left to right.
QList<QWidget*> ToolBarButtons(QWidget* w) {
  QList<QWidget*> out;
  for (TSpeedButtonX* b : w->findChildren<TSpeedButtonX*>()) out << b;
  std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  return out;
}

// The tool bar's winding buttons act while they are held down.
const std::set<QString> kHeldButtons = {"Rewind", "Fast-forward"};

// A click as the user gives it; a winding button is held until what it changes has changed (or a limit).
void PressButton(QWidget* b, const std::function<std::string()>& state) {
  if (auto* push = qobject_cast<QAbstractButton*>(b)) {
    push->click();
    return;
  }
  const QPoint centre = b->rect().center();
  if (!kHeldButtons.count(ButtonName(b))) {
    QTest::mouseClick(b, Qt::LeftButton, {}, centre);
    return;
  }
  const std::string before = state ? state() : std::string();
  QTest::mousePress(b, Qt::LeftButton, {}, centre);
  WaitFor([&] {
    QApplication::processEvents();
    return state && state() != before;
  }, 5000);
  QTest::mouseRelease(b, Qt::LeftButton, {}, centre);
}

// The wave an editor window shows.
TWaveFileObject* WaveOf(QWidget* w) {
  auto* editor = qobject_cast<TWaveEditorWindow*>(w);
  return editor ? editor->View()->ViewPort()->Panel()->Wave() : nullptr;
}

// The wave as an item may change it: its samples (when still), selection, loop, play state, undo and file.
std::string WaveState(QWidget* w) {
  TWaveFileObject* wave = WaveOf(w);
  if (!wave) return {};
  std::string s = std::to_string(wave->FrameCount()) + "/" + std::to_string(wave->Channels()) + "/" +
                  std::to_string(wave->BitsPerSample()) + "/" + std::to_string(wave->Info.Format.SamplesPerSec) +
                  "|sel " + std::to_string(wave->SelStart) + "-" + std::to_string(wave->SelEnd) + "|pos " +
                  std::to_string(wave->PlayPosition) + "|play " + std::to_string(wave->Playing()) +
                  std::to_string(wave->Recording()) + std::to_string(wave->Paused) + std::to_string(wave->PlayMode) +
                  "|vol " + std::to_string(wave->Volume) + "|undo " + std::to_string(wave->Undo.CurrentIndex) + "/" +
                  std::to_string(wave->Undo.Count()) + "|mod " + std::to_string(wave->Modified) + "|style " +
                  std::to_string(wave->DrawStyle) + std::to_string(wave->WaveWidth);
  for (const TSampleLoop& l : wave->Info.Loops) s.append(reinterpret_cast<const char*>(&l), sizeof l);
  // Read while nothing plays: the player's read-ahead owns the stream then.
  if (!wave->Playing() && !wave->Recording() && wave->FrameCount() > 0) {
    std::vector<float> frames(size_t(wave->FrameCount()) * 2);
    wave->ReadStereoFloatBlock(frames.data(), wave->FrameCount(), 0);
    s += Hash(QByteArray(reinterpret_cast<const char*>(frames.data()), qsizetype(frames.size() * sizeof(float))))
             .toStdString();
  }
  if (const TWaveEditorOptions* o = WaveEditorOptions()) {
    const TWaveEditorValues& v = o->Values();
    for (int64_t x : {int64_t(v.BackgroundColor), int64_t(v.FontColor), int64_t(v.DragSelection),
                      int64_t(v.GraphicRes), int64_t(v.AllowFade), int64_t(v.FadeColor), int64_t(v.MarkerLineColor),
                      int64_t(v.PCMDirect), int64_t(v.AudioUndoEnabled), int64_t(v.AudioUndoLimit),
                      int64_t(v.OfflineBits), int64_t(v.MajorLineColor), int64_t(v.WaveColor),
                      int64_t(v.MinorLineColor), int64_t(v.DrawInterpolation), int64_t(v.PlayInterpolation),
                      int64_t(v.RecordMode), int64_t(v.NewFormat.Channels), int64_t(v.NewFormat.SamplesPerSec),
                      int64_t(v.NewFormat.BitsPerSample), int64_t(v.NewFormat.FormatTag)})
      s += "," + std::to_string(x);
  }
  if (const IWaveEffectHost* fx = WaveEffectOf(*wave)) s += "|effect " + fx->CardName();
  std::error_code e;
  const auto peaks = [](const std::string& f) { return f.empty() ? f : PeakFileName(f); };
  for (const std::string& f : {wave->Filename, wave->WorkFileName, peaks(wave->Filename), peaks(wave->WorkFileName),
                               WaveFileFolders().ClipboardFile})
    if (!f.empty() && fs::exists(f, e))
      s += "|" + f + " " + std::to_string(fs::file_size(f, e)) + " " +
           std::to_string(fs::last_write_time(f, e).time_since_epoch().count());
  return s;
}

// The card a card window shows: its programs' names, the current one and its values.
std::string CardWindowState(QWidget* w) {
  auto* window = qobject_cast<TAAForm_InternalPlugin*>(w);
  TDSPPLuginX* card = window ? window->Card() : nullptr;
  if (!card) return {};
  std::vector<std::string> names;
  card->FillProgramList(0, names);
  std::string s = std::to_string(card->GetCurrentProgram());
  for (const std::string& n : names) s += "|" + n;
  for (int32_t i = 0; i < card->ParamCount(); ++i) s += "," + std::to_string(card->GetParamNormalized(i));
  return s;
}

class WindowMenuWalk : public ::testing::Test {
 protected:
  void SetUp() override { InstallWalkProgramServices(); }
  void TearDown() override { RemoveWalkProgramServices(); }

  void Trigger(const QString& path) {
    QAction* a = FindAlong(Main->menuBar()->actions(), path.split('/'));
    ASSERT_NE(a, nullptr) << path.toStdString();
    ASSERT_TRUE(a->isEnabled()) << path.toStdString();
    a->trigger();
    QApplication::processEvents();
  }

  TSynth& Rack() { return *dynamic_cast<TSynth*>(ProjectSequencer().Synth); }

  TAForm_Synth* RackWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* r = qobject_cast<TAForm_Synth*>(w)) return r;
    return nullptr;
  }

  // The rack as its file stores it (cards, places, wires, parameters) and its window's choices.
  std::string RackState() {
    TSynth& synth = Rack();
    const std::vector<uint8_t> body = synth.SaveSynthStream();
    std::string s(body.begin(), body.end());
    s += "|active " + std::to_string(synth.ActiveCardId) + " " + std::to_string(int(synth.ActiveInstrumentsOnly)) +
         " " + std::to_string(int(synth.AutoCreateTracks)) + " chan " + std::to_string(synth.PCKeyboardChannel);
    return Hash(QByteArray::fromStdString(s)).toStdString();
  }

  // The sampler's banks as their lists show them.
  std::string SamplerState() {
    auto* engine = dynamic_cast<TSamplerEngine*>(ProjectSequencer().SamplerEngine);
    if (!engine) return {};
    std::string s;
    for (int b = 0; b < engine->Banks.Count(); ++b) {
      const TSamplerBank* bank = engine->Banks.Get(b);
      s += "|bank " + std::to_string(bank->Modified);
      for (int i = 0; i < bank->Presets.Count(); ++i) s += "/" + bank->Presets.Get(i)->Name;
      for (int i = 0; i < bank->Instruments.Count(); ++i) {
        const TSBInstrument& inst = *bank->Instruments.Get(i);
        s += "/" + inst.Name + ":" + std::to_string(inst.Count());
        for (int z = 0; z < inst.Count(); ++z)
          if (const TSBInstrumentZone* zone = inst.Get(z)) {
            s += "," + zone->Name;
            s.append(reinterpret_cast<const char*>(&zone->Generators), sizeof(zone->Generators));
          }
      }
      for (int i = 0; i < bank->Samples.Count(); ++i) s += "/" + bank->Samples.Get(i)->Name();
    }
    return Hash(QByteArray::fromStdString(s)).toStdString();
  }

  std::string ClipboardState() {
    const QMimeData* d = QApplication::clipboard()->mimeData();
    QByteArray all;
    if (d)
      for (const QString& f : d->formats()) all += f.toUtf8() + d->data(f);
    return Hash(all).toStdString();
  }

  // Every check mark and enabled state a window's menus show (a copy enables its paste).
  QString MenuMarks(const std::vector<TRoot>& roots) {
    QStringList out;
    std::function<void(QMenu*, const QString&)> marks = [&](QMenu* m, const QString& path) {
      emit m->aboutToShow();
      for (QAction* a : m->actions()) {
        if (a->menu())
          marks(a->menu(), path + a->text() + "/");
        else
          out << path + a->text() + (a->isCheckable() ? (a->isChecked() ? "=1" : "=0") : "") +
                     (a->isEnabled() ? "" : " off");
      }
    };
    for (const TRoot& r : roots)
      if (r.Menu) {
        if (r.Prepare) r.Prepare();
        marks(r.Menu, r.Name + "/");
      }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out.join('\n');
  }

  // A kind of window and the way to it.
  struct TWindowWay {
    QString Name;                          // the path the user takes
    std::function<QWidget*()> Open;        // shows it (again), or null
    std::function<std::vector<TRoot>(QWidget*)> Roots = RootMenus;
    std::function<QList<QWidget*>(QWidget*)> Buttons = {};  // walked after the menus
    std::function<void(QWidget*)> Fresh = {};               // the state each item starts from
    // What one item needs beyond that to have something to act on (a playing wave for Stop).
    std::function<void(QWidget*, const QString&)> Ready = {};
    std::function<std::string(QWidget*)> State = {};                 // what its items change beyond the rest
    QString StateName = {};
  };

  // Closes what is open beyond the windows kept.
  void CloseOthers(const std::set<QWidget*>& keep) {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && !keep.count(t) && !Held.count(t)) t->close();
    QApplication::processEvents();
  }

  // The rack back to the cards it had: new cards go, deleted ones come back.
  void RestoreRack(const std::map<int32_t, std::string>& cards) {
    TSynth& synth = Rack();
    std::vector<int32_t> extra;
    for (int32_t i = 0; i < synth.CardCount(); ++i)
      if (!cards.count(synth.SlotAt(i).Id)) extra.push_back(synth.SlotAt(i).Id);
    for (int32_t id : extra) synth.DeleteCard(id);
    for (const auto& [id, module] : cards)
      if (!synth.SlotById(id)) synth.AddSynthCard(module, 10, 10, id, false);
    if (TAForm_Synth* r = RackWindow()) r->SongLoaded();
  }

  // The rack's card of the module, added when the rack has none.
  int32_t CardOf(TAForm_Synth& rack, const std::string& module) {
    TSynth& s = Rack();
    for (int32_t i = 0; i < s.CardCount(); ++i)
      if (s.SlotAt(i).ModuleName == module) return s.SlotAt(i).Id;
    const int32_t id = s.NewCardId();
    if (!s.AddSynthCard(module, 400, 400, id, false)) return -1;
    rack.SongLoaded();
    return id;
  }

  // The wire menu's point on the rack's first wire.
  static void PointAtWire(TAForm_Synth& rack) {
    TRackView& view = *rack.View();
    TSynth& synth = rack.Synth();
    view.Refresh();
    // A rack with no wire gets one: its first card into the master.
    if (view.Snapshot().Wires.empty() && synth.MasterSlot)
      for (int32_t i = 0; i < synth.CardCount(); ++i)
        if (synth.SlotAt(i).Id != synth.MasterSlot->Id) {
          synth.ConnectCards(synth.SlotAt(i).Id, 0, synth.MasterSlot->Id, 0, 0, false);
          view.Refresh();
          break;
        }
    if (view.Snapshot().Wires.empty() || !view.ShowWireMenu) return;
    const TRackWire w = view.Snapshot().Wires.front();
    for (int i = 0; i + 1 < w.PathCount; ++i) {
      const QPoint p = (w.Path[i] + w.Path[i + 1]) / 2;
      if (view.WireAt(p.x(), p.y()).Valid()) {
        view.ShowWireMenu(p);
        rack.pmHotSpots->hide();
        return;
      }
    }
  }

  std::map<int32_t, std::string> RackCards() {
    std::map<int32_t, std::string> out;
    TSynth& synth = Rack();
    for (int32_t i = 0; i < synth.CardCount(); ++i) out[synth.SlotAt(i).Id] = synth.SlotAt(i).ModuleName;
    return out;
  }

  // Walks one window's menus; the windows its items open are queued, each kind once.
  void WalkWindow(const TWindowWay& way, std::deque<TWindowWay>& queue) {
    QWidget* win = way.Open();
    if (!win) return;  // the item opens no window of its own
    std::vector<TRoot> roots = way.Roots(win);
    QStringList shape;
    for (const TRoot& r : roots) {
      if (r.Prepare) r.Prepare();
      std::vector<TWalkItem> items;
      if (r.Menu) CollectActions(r.Menu, {r.Name}, items);
      for (const TWalkItem& i : items) shape << i.Name;
    }
    if (way.Buttons)
      for (QWidget* b : way.Buttons(win)) shape << ButtonName(b) + (b->isVisibleTo(win) ? "" : " (hidden)");
    const QString kind = QString(win->metaObject()->className()) + "\n" + shape.join('\n');
    if (!Kinds.insert(kind).second) return;
    Walked << "== " + way.Name + " (" + win->metaObject()->className() + ")";

    // No command, on or off, says its window is missing: the whole program has every window.
    for (QAction* a : win->findChildren<QAction*>())
      EXPECT_FALSE(SaysWindowMissing(a->statusTip()))
          << way.Name.toStdString() << ": " << a->text().toStdString() << ": " << a->statusTip().toStdString();

    std::vector<std::pair<int, TWalkItem>> items;  // root index, item
    for (size_t r = 0; r < roots.size(); ++r) {
      if (roots[r].Prepare) roots[r].Prepare();
      std::vector<TWalkItem> found;
      QStringList off;
      if (roots[r].Menu) CollectActions(roots[r].Menu, {way.Name + "/" + roots[r].Name}, found, &off);
      for (const QString& o : off) {
        Disabled << o;
        EXPECT_FALSE(o.endsWith("): ")) << "off without a reason: " << o.toStdString();
      }
      for (TWalkItem& i : found) items.push_back({int(r), std::move(i)});
    }
    // The buttons after the menus (root -1), each found again by its name.
    if (way.Buttons)
      for (QWidget* b : way.Buttons(win)) {
        const QString name = ButtonName(b);
        if (!b->isVisible() || !b->isEnabled()) {
          Disabled << way.Name + "/" + name + (b->isVisible() ? " (disabled)" : " (hidden)") + ": " + b->statusTip();
          EXPECT_FALSE(b->statusTip().isEmpty()) << "off without a reason: " << Disabled.back().toStdString();
        }
        else
          items.push_back({-1, TWalkItem{way.Name + "/" + name, {way.Name, name}, {}}});
      }
    const std::map<int32_t, std::string> cards = RackCards();
    const QRect screen = Main->screen()->availableGeometry();
    // A card's window changes its card, which need not be in the rack (the wave editor's effect).
    std::function<std::string(QWidget*)> stateOf = way.State;
    QString stateName = way.StateName;
    if (!stateOf && qobject_cast<TAAForm_InternalPlugin*>(win)) {
      stateOf = CardWindowState;
      stateName = "card";
    }
    for (const auto& [root, item] : items) {
      // The VST menu's libraries are the system's own plug-ins: a test loads none of them.
      if (item.Path.size() > 2 && item.Path[1] == "VST") {
        Walked << item.Name + ": not walked (a plug-in library of the system)";
        continue;
      }
      if (!win || !win->isVisible()) {
        CloseOthers({Main.get()});
        win = way.Open();
        if (!win) {
          Failures.insert(item.Name + " (the window did not open again)");
          continue;
        }
        roots = way.Roots(win);
      }
      std::set<QWidget*> keep = {Main.get(), win};
      for (QWidget* p = win->parentWidget(); p; p = p->parentWidget()) keep.insert(p->window());
      CloseOthers(keep);
      RestoreRack(cards);
      TSequencer& seq = ProjectSequencer();
      if (seq.Playing || seq.Recording) seq.Stop();
      // The banks as a sort or a naming finds them: presets out of the order the item sorts
      // them into, zones without names.
      if (auto* e = dynamic_cast<TSamplerEngine*>(seq.SamplerEngine))
        for (int b = 0; b < e->Banks.Count(); ++b) {
          TSamplerBank& bank = *e->Banks.Get(b);
          if (item.Path.back() == "Sort Presets By Name")
            bank.Presets.SortByBankAndProgram();
          else
            bank.Presets.SortByName();
          for (int i = 0; i < bank.Instruments.Count(); ++i)
            for (int z = 0; z < bank.Instruments.Get(i)->Count(); ++z)
              if (TSBInstrumentZone* zone = bank.Instruments.Get(i)->Get(z)) zone->Name.clear();
        }
      if (way.Fresh) way.Fresh(win);
      if (way.Ready) way.Ready(win, item.Path.back());
      // A card window's program has a name, so a copy to an empty slot has a program to copy
      // (an empty current program is itself the empty slot, and copying it changes nothing).
      if (auto* cw = qobject_cast<TAAForm_InternalPlugin*>(win); cw && cw->Card()) {
        TDSPPLuginX& card = *cw->Card();
        if (card.GetProgramName(card.GetCurrentProgram()).empty()) card.SetProgramName(card.GetCurrentProgram(), "Walk");
      }
      Settle();
      const TRoot none;
      QWidget* button = root < 0 ? FindButton(win, item.Path.back()) : nullptr;
      if (root < 0 && (!button || !button->isEnabled())) continue;
      if (root >= 0 && (size_t(root) >= roots.size() || !roots[size_t(root)].Menu)) continue;
      const TRoot& r = root < 0 ? none : roots[size_t(root)];
      QAction* action = nullptr;
      if (!button) {
        if (r.Prepare) r.Prepare();
        emit r.Menu->aboutToShow();
        action = FindAlong(r.Menu->actions(), item.Path.mid(1));
        if (!action || !action->isEnabled()) continue;
        // The choice a group shows already: choosing it again changes nothing.
        if (action->isCheckable() && action->isChecked() && action->actionGroup() &&
            (action->data().isValid() || action->actionGroup()->isExclusive())) {
          Walked << item.Name + ": the current choice";
          continue;
        }
      }

      const std::set<QWidget*> before = VisibleWindows();
      const int dialogs = Answerer->Closed.size(), shown = Answerer->Shown, links = Links->Opened;
      const std::string song = SongState(seq), rack = RackState(), clip = ClipboardState(), bank = SamplerState();
      const QString marks = MenuMarks(roots);
      const std::string state = stateOf ? stateOf(win) : std::string();
      const QImage picture = win->grab().toImage();
      const int undone = seq.UndoManager ? seq.UndoManager->CurrentIndex : -1;
      QPointer<QWidget> watched = win;

      // The menu shows its items afresh as it opens: the item is found again just before.
      if (button) {
        PressButton(button, [&way, watched] { return watched && way.State ? way.State(watched) : std::string(); });
      } else {
        if (r.Prepare) r.Prepare();
        action = FindAlong(r.Menu->actions(), item.Path.mid(1));
        if (!action) continue;
        action->trigger();
      }
      QApplication::processEvents();
      Settle();

      QStringList effects;
      for (QWidget* t : QApplication::topLevelWidgets()) {
        if (!t->isVisible() || before.count(t)) continue;
        effects << QString("window ") + t->metaObject()->className();
        const QRect g = t->frameGeometry();
        EXPECT_TRUE(screen.contains(g)) << item.Name.toStdString() << " opens " << t->metaObject()->className()
                                        << " off-screen";
        if (!qobject_cast<QDialog*>(t) && !button) {
          const QString cls = t->metaObject()->className();
          const QString title = t->windowTitle();
          const TWindowWay parent = way;
          const QStringList path = item.Path.mid(1);
          const int rootIndex = root;
          queue.push_back({way.Name + "/" + item.Path.mid(1).join('/'), [this, parent, path, rootIndex, cls]() -> QWidget* {
                             QWidget* p = parent.Open();
                             if (!p) return nullptr;
                             std::vector<TRoot> rs = parent.Roots(p);
                             if (size_t(rootIndex) >= rs.size() || !rs[size_t(rootIndex)].Menu) return nullptr;
                             if (rs[size_t(rootIndex)].Prepare) rs[size_t(rootIndex)].Prepare();
                             emit rs[size_t(rootIndex)].Menu->aboutToShow();
                             QAction* a = FindAlong(rs[size_t(rootIndex)].Menu->actions(), path);
                             if (!a || !a->isEnabled()) return nullptr;
                             a->trigger();
                             QApplication::processEvents();
                             for (QWidget* t : QApplication::topLevelWidgets())
                               if (t->isVisible() && t->metaObject()->className() == cls) return t;
                             return nullptr;
                           }});
        }
      }
      if (!watched || !watched->isVisible()) effects << "closed";
      if (Answerer->Closed.size() > dialogs)
        effects << "dialog " + Answerer->Closed.back();
      else if (Answerer->Shown > shown)
        effects << "dialog";
      if (Links->Opened != links) effects << "link";
      if (SongState(seq) != song) effects << "song";
      if (RackState() != rack) effects << "rack";
      if (ClipboardState() != clip) effects << "clipboard";
      if (SamplerState() != bank) effects << "bank";
      if (watched && stateOf && stateOf(watched) != state) effects << stateName;
      if (watched && watched->isVisible()) {
        if (MenuMarks(roots) != marks) effects << "marks";
        if (watched->grab().toImage() != picture) effects << "picture";
      }
      if (effects.isEmpty() && kUnseenEffects.count(item.Path.back()))
        effects << "unseen: " + kUnseenEffects.at(item.Path.back());
      if (effects.isEmpty()) Failures.insert(item.Name);
      Walked << item.Name + ": " + effects.join(", ");
      if (seq.UndoManager && seq.UndoManager->CurrentIndex > undone) seq.Undo();
      // A setting ticked on or off is set back, so the next items meet the window as it was.
      if (watched && watched->isVisible() && effects.contains("marks") && !button) {
        if (r.Prepare) r.Prepare();
        emit r.Menu->aboutToShow();
        if (QAction* again = FindAlong(r.Menu->actions(), item.Path.mid(1));
            again && again->isCheckable() && !again->actionGroup() && again->isEnabled()) {
          again->trigger();
          QApplication::processEvents();
        }
      }
      if (seq.Playing || seq.Recording) seq.Stop();
      win = watched;
    }
    CloseOthers({Main.get()});
    RestoreRack(cards);
  }

  // The program with a song of two tracks, every dialog answered and every link caught.
  void Start() {
    Headless = std::make_unique<ScopedHeadlessUi>();
    Main = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(Main->InitWholeSystem());
    Main->show();
    QApplication::processEvents();
    (*Headless)->QueueText(std::string(ZARVO_TEST_DATA) + "/midi/twotracks.mid");
    Main->FindAction("File/Import MIDI...")->trigger();
    QApplication::processEvents();
    ASSERT_GE(AllClips(ProjectSequencer()).size(), 2u);
    GlobalApp->Options.MDIMainWindows = false;  // each window its own, as the walk finds them
    Rack().AutoCreateTracks = false;           // a new card asks nothing of its track

    QtUi = std::make_unique<QtUiServices>();
    InstallUiServices(QtUi.get());
    Answerer = std::make_unique<TDialogAnswerer>();
    Links = std::make_unique<TWindowWalkUrls>();
    for (const char* scheme : {"http", "https", "mailto", "file"})
      QDesktopServices::setUrlHandler(scheme, Links.get(), "Open");
  }

  void RunQueue(std::deque<TWindowWay>& queue) {
    while (!queue.empty()) {
      TWindowWay way = std::move(queue.front());
      queue.pop_front();
      WalkWindow(way, queue);
    }
  }

  // Writes what was walked and what is off, and closes the program's windows.
  void Finish(const QString& outputName) {
    ::testing::Test::RecordProperty("walked", Walked.join("\n").toStdString());
    QDir().mkpath(ZARVO_TEST_OUTPUT);
    QFile out(QString(ZARVO_TEST_OUTPUT) + "/" + outputName);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      QTextStream text(&out);
      text << Walked.join('\n') << "\n\n== disabled or hidden\n" << Disabled.join('\n') << "\n";
    }
    CloseOthers({Main.get()});
    for (const char* scheme : {"http", "https", "mailto", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    Answerer.reset();
    QtUi->FreeProgressWindow();  // a window of the program's own goes before the program
    InstallUiServices(&**Headless);
    ProjectSequencer().Modified = 0;
    Main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main.reset();
    QtUi.reset();
    Headless.reset();
  }

  void EndProgram() {
    ShutdownSequence();
    FinalizeUnits();
    QStringList list;
    for (const QString& f : Failures) list << f;
    EXPECT_TRUE(Failures.empty()) << "enabled with no effect:\n  " << list.join("\n  ").toStdString();
  }

  // A window that runs its own loop (the wave editor, a settings dialog) is walked from inside that loop: a
  // timer starts the walk once the window shows, the answerer leaves that window to the walk, and the windows
  // under it stay open. An item that closes it finds it shown again: its loop ends only as the walk returns.
  void WalkModal(const TWindowWay& way, const QString& className, std::deque<TWindowWay>& queue) {
    Answerer->Spared = className;
    bool reached = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* w = nullptr;
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->metaObject()->className() == className) w = t;
      if (!w || reached) return;
      reached = true;
      timer.stop();
      for (QWidget* t : VisibleWindows())
        if (t != w) Held.insert(t);
      QPointer<QWidget> shown = w;
      TWindowWay inside = way;
      inside.Open = [shown]() -> QWidget* {
        if (shown && !shown->isVisible()) {
          shown->show();
          QApplication::processEvents();
        }
        return shown.data();
      };
      WalkWindow(inside, queue);
      // The windows its items opened (an effect's editor) are walked while its loop still runs.
      RunQueue(queue);
      if (shown && way.Fresh) way.Fresh(shown);
      if (shown) shown->close();
    });
    timer.start();
    way.Open();  // returns as the window's loop ends
    timer.stop();
    Answerer->Spared.clear();
    Held.clear();
    CloseOthers({Main.get()});
    if (!reached) Failures.insert(way.Name + " (the window did not open)");
  }

  TProgramHome Home;
  std::set<QWidget*> Held;  // windows under a modal one that the walk leaves open
  std::unique_ptr<ScopedHeadlessUi> Headless;
  std::unique_ptr<TAAForm_Main> Main;
  std::unique_ptr<QtUiServices> QtUi;
  std::unique_ptr<TDialogAnswerer> Answerer;
  std::unique_ptr<TWindowWalkUrls> Links;
  std::set<QString> Kinds, Failures;
  std::vector<TCatalogueEntry> CardKinds;
  QStringList Walked, Disabled;
};

}  // namespace

TEST_F(WindowMenuWalk, EveryEnabledItemOfEveryWindowHasAnEffect) {
  {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::deque<TWindowWay> queue;
    // The rack window, with the menu of every kind of card the catalogue makes.
    queue.push_back({"Synth", [this]() -> QWidget* {
                       Trigger("View/Synth");
                       return RackWindow();
                     },
                     [this](QWidget* w) {
                       auto* rack = qobject_cast<TAForm_Synth*>(w);
                       std::vector<TRoot> roots = RootMenus(w);
                       std::erase_if(roots, [rack](const TRoot& r) { return r.Menu == rack->pmSynthCards; });
                       // The wire menu opens on a wire, as a right click there opens it.
                       for (TRoot& r : roots) {
                         if (r.Menu == rack->pmHotSpots) r.Prepare = [rack] { PointAtWire(*rack); };
                         // A card dragged out of the view, as "Ensure all plugins in view" finds one.
                         if (r.Menu == rack->pmSynths)
                           r.Prepare = [this] {
                             TSynth& s = Rack();
                             if (s.CardCount() > 0) s.SlotAt(s.CardCount() - 1).PanelLeft = 5000;
                           };
                       }
                       if (CardKinds.empty()) {
                         // One card of each kind of card menu the catalogue makes.
                         std::set<QString> shapes;
                         for (const TCatalogueEntry& e : RackCatalogue()) {
                           const int32_t id = CardOf(*rack, e.ModuleId);
                           if (id < 0) continue;
                           rack->PrepareCardMenu(id);
                           QStringList shape;
                           std::vector<TWalkItem> items;
                           CollectActions(rack->pmSynthCards, {}, items);
                           for (const TWalkItem& i : items) shape << i.Name;
                           if (shapes.insert(shape.join('\n')).second) CardKinds.push_back(e);
                         }
                       }
                       for (const TCatalogueEntry& e : CardKinds)
                         roots.push_back({"Card " + QString::fromStdString(e.Caption), rack->pmSynthCards,
                                          [this, rack, module = e.ModuleId] {
                                            const int32_t id = CardOf(*rack, module);
                                            if (id < 0) return;
                                            // Panned off the middle, as "Center Pan" finds a card in use.
                                            if (TDSPPLuginX* c = Rack().CardObject(id); c && c->IsParamIndex(1))
                                              c->SetParamNormalized(1, 0.25);
                                            rack->PrepareCardMenu(id);
                                          }});
                       return roots;
                     }});
    // Every other window the View menu opens.
    {
      std::vector<TWalkItem> views;
      CollectActions(FindAlong(Main->menuBar()->actions(), {"View"})->menu(), {"View"}, views);
      for (const TWalkItem& v : views) {
        if (v.Name == "View/Synth") continue;
        queue.push_back({v.Name, [this, path = v.Name]() -> QWidget* {
                           const std::set<QWidget*> before = VisibleWindows();
                           QAction* a = FindAlong(Main->menuBar()->actions(), path.split('/'));
                           if (!a || !a->isEnabled()) return nullptr;
                           a->trigger();
                           QApplication::processEvents();
                           for (QWidget* t : QApplication::topLevelWidgets())
                             if (t->isVisible() && !before.count(t) && !qobject_cast<QDialog*>(t)) {
                               // The sampler's commands work on a bank with samples: the walk opens one.
                               if (auto* sampler = qobject_cast<TSamplerWindow*>(t)) {
                                 QMenu* bank = t->findChild<QMenu*>("pmSampler");
                                 emit bank->aboutToShow();
                                 QAction* save = FindAlong(bank->actions(), {"Save Bank"});
                                 if (save && !save->isEnabled()) {
                                   EXPECT_TRUE(sampler->OpenBank(kWalkSoundFont));
                                 }
                                 QApplication::processEvents();
                               }
                               return t;
                             }
                           return nullptr;
                         }});
      }
    }
    RunQueue(queue);
    Finish("window-menu-walk.txt");
  }
  EndProgram();
}

// The windows that run their own loop, each reached as the user reaches it: the wave editor from the Audio Files
// window's "Edit" on a file of the song, and the Marp's and a Seq64's compose settings from a card panel's
// "Compose" menu. Each is walked from inside its loop.
TEST_F(WindowMenuWalk, EveryEnabledItemOfTheModalWindowsHasAnEffect) {
  {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::deque<TWindowWay> queue;

    // A sine of four seconds (more than the widest zoom item shows) in the song's audio files, as the
    // window's "Import File..." adds one.
    const std::string file = Home.Path + "walk-sine.wav";
    audiotest::WriteBytes(file, audiotest::PcmWave16(audiotest::Sine16(4 * 44100, 2, 440, 44100), 2, 44100));
    TSongAudioPool* pool = ProjectSequencer().AudioFiles.get();
    ASSERT_NE(pool, nullptr);
    ASSERT_GT(pool->AddFile(file), 0);
    TWindowWay editor{"View/Audio Files/Edit", [this]() -> QWidget* {
                        Trigger("View/Audio Files");
                        for (QWidget* t : QApplication::topLevelWidgets())
                          if (auto* w = qobject_cast<TAForm_AudioFilePool*>(t); w && w->isVisible()) {
                            if (auto* grid = w->findChild<QTableWidget*>()) grid->setCurrentCell(grid->rowCount() - 1, 0);  // the row under the heading
                            if (auto* edit = qobject_cast<QAbstractButton*>(FindButton(w, "Edit"))) edit->click();  // its loop runs here
                          }
                        return nullptr;
                      },
                      [](QWidget* w) {
                        // The view's zoom button builds its menu as it opens: the walk's copy is built alike.
                        auto* editor = qobject_cast<TWaveEditorWindow*>(w);
                        auto* zoom = w->findChild<QMenu*>("Zoom");
                        if (!zoom) {
                          zoom = new QMenu(w);
                          zoom->setObjectName("Zoom");
                        }
                        std::vector<TRoot> roots = RootMenus(w);
                        for (TRoot& r : roots) {
                          // The tool bar's "Command menu" button refreshes the popup as it opens it.
                          if (r.Menu == editor->Popup()) {
                            r.Name = "Command menu";
                            r.Prepare = [editor] { editor->RefreshPopup(); };
                          }
                          if (r.Menu == zoom)
                            r.Prepare = [editor, zoom] {
                              zoom->clear();
                              editor->View()->ViewPort()->BuildZoomMenu(*zoom);
                            };
                        }
                        return roots;
                      }};
    // Each item meets the wave still, unedited, with a stretch selected and the play position inside it.
    auto options = std::make_shared<std::optional<TWaveEditorValues>>();
    editor.Fresh = [options](QWidget* w) {
      TWaveFileObject* wave = WaveOf(w);
      if (!wave) return;
      // The editor's options as the walk found them.
      if (TWaveEditorOptions* o = WaveEditorOptions()) {
        if (!*options) *options = o->Values();
        o->SetValues(**options);
      }
      if (wave->Recording()) wave->StopRecording();
      if (wave->Playing()) wave->StopPlayback();
      wave->Paused = false;
      while (wave->Undo.CanUndo())
        if (!wave->UndoEdit()) break;
      wave->SetSelection(4000, 12000);
      wave->SetPlayPosition(6000);
      // The view zoomed in (three frames a pixel, no zoom item's) at the start, the selection out of sight.
      TWaveViewPort* view = qobject_cast<TWaveEditorWindow*>(w)->View()->ViewPort();
      view->ZoomToFramesPerPixel(3);
      view->HorzBar()->setValue(0);
      QApplication::processEvents();
    };
    editor.State = WaveState;
    editor.StateName = "wave";
    // The tool bar's buttons after the menus; Stop and Pause meet the wave playing.
    editor.Buttons = ToolBarButtons;
    editor.Ready = [](QWidget* w, const QString& item) {
      auto* window = qobject_cast<TWaveEditorWindow*>(w);
      TWaveFileObject* wave = WaveOf(w);
      if (!window || !wave || (item != "Stop" && item != "Pause")) return;
      window->Button("Play")->Click();
      EXPECT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return wave->Playing();
      })) << "the wave does not play for " << item.toStdString();
    };
    WalkModal(editor, "TWaveEditorWindow", queue);

    // The same editor on a sample of a bank, from the sampler window's Samples › Edit (a bank the
    // user may write: a copy of the sound font). Closing it after edits asks whether they go back
    // into the sample: the walk says No, so the bank keeps its sample.
    const std::string bankFile = Home.Path + "walk-bank.sf2";
    std::error_code copied;
    ASSERT_TRUE(fs::copy_file(kWalkSoundFont, bankFile, copied)) << copied.message();
    fs::permissions(bankFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    TWindowWay sample = editor;
    sample.Name = "View/Sampler/Samples/Edit";
    sample.Open = [this, bankFile]() -> QWidget* {
      Trigger("View/Sampler");
      for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* sampler = qobject_cast<TSamplerWindow*>(t); sampler && sampler->isVisible()) {
          if (!sampler->Model().HasBank()) {
            EXPECT_TRUE(sampler->OpenBank(bankFile));
          }
          sampler->ShowPage(1);
          sampler->ChooseSample(0);
          QMenu* samples = t->findChild<QMenu*>("pmSamples");
          if (!samples) return nullptr;
          emit samples->aboutToShow();
          QAction* edit = FindAlong(samples->actions(), {"Edit"});
          EXPECT_TRUE(edit && edit->isEnabled()) << "Samples/Edit";
          if (edit && edit->isEnabled()) edit->trigger();  // its loop runs here
        }
      return nullptr;
    };
    Answerer->Replies["Save the changes back to the sampler sample?"] = QMessageBox::No;
    WalkModal(sample, "TWaveEditorWindow", queue);
    Answerer->Replies.clear();

    // The compose settings of a Sorvane6 card, from its panel's Marp page and first Seq64 page.
    for (const auto& [page, dialog] : {std::pair{"Marp", "TfrmMarpCompose"}, std::pair{"Seq64x1", "TfrmSeq64Compose"}}) {
      TWindowWay compose{QString("Synth/Card Sorvane6/Panel/Seq/") + page + "/Compose/Settings",
                         [this, page = std::string(page)]() -> QWidget* {
                           Trigger("View/Synth");
                           TAForm_Synth* rack = RackWindow();
                           if (!rack) return nullptr;
                           const int32_t id = CardOf(*rack, CardModuleIdOf("Sorvane6"));
                           TDSPPLuginX* card = Rack().CardObject(id);
                           if (!card) return nullptr;
                           rack->PrepareCardMenu(id);
                           for (QAction* a : rack->pmSynthCards->actions())
                             if (a->objectName() == "miSynthCardPanel") a->trigger();
                           QApplication::processEvents();
                           TAAForm_InternalPlugin* panel = CardWindowOf(*card);
                           if (!panel || !panel->EditorPanel()->Body()) return nullptr;
                           TSPThemeGUIBody* body = CardEditorTree(*panel->EditorPanel()->Body());
                           if (!body) return nullptr;
                           // The panel's "Seq" page, then the sequencer's own page on it.
                           for (const std::string& tab : {std::string("Seq"), page})
                             for (TSPThemeGUINotebookButton* b : mainwindowtest::ShownControls<TSPThemeGUINotebookButton>(body, tab))
                               b->Click(Qt::LeftButton, Qt::NoModifier);
                           const auto buttons = mainwindowtest::ShownControls<TSPThemeGUIPopupButton>(body, "Compose");
                           EXPECT_EQ(buttons.size(), 1u) << page;
                           if (buttons.size() != 1) return nullptr;
                           buttons[0]->Click(Qt::LeftButton, Qt::NoModifier);
                           auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                           if (!menu) return nullptr;
                           QAction* settings = FindAlong(menu->actions(), {"Settings"});
                           menu->hide();
                           EXPECT_TRUE(settings && settings->isEnabled()) << page << ": Compose/Settings";
                           if (settings && settings->isEnabled()) settings->trigger();  // its loop runs here
                           return nullptr;
                         },
                         [](QWidget*) { return std::vector<TRoot>{}; }};
      compose.Buttons = PushButtons;
      // A setting the user changed, so "Defaults" has one to put back.
      compose.Fresh = [](QWidget* w) {
        if (auto* d = qobject_cast<TfrmComposeBase*>(w))
          if (QSpinBox* chance = d->Spin("Step Chance")) chance->setValue(chance->value() == 3 ? 4 : 3);
      };
      WalkModal(compose, dialog, queue);
    }
    RunQueue(queue);
    Finish("window-menu-walk-modal.txt");
  }
  EndProgram();
}

#include "WindowMenuWalkTest.moc"
