/*
 * Asks for a song position and returns it in ticks, through one of two editors chosen once, in the
 * constructor. With a song link the form builds a bar and beat editor; without one it builds a
 * plain number field. The other pointer stays null, and Load and Ticks test teTime to tell which
 * form they have.
 */
#include "dialogs/gui/GetTicksDialog.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/gui/DialogControls.h"
#include "ui/gui/TimeEdit.h"

TAForm_GetTicks* AForm_GetTicks = nullptr;

namespace {
TSongTimeLink* g_link = nullptr;
}

void SetGetTicksSongLink(TSongTimeLink* link) { g_link = link; }
TSongTimeLink* GetTicksSongLink() { return g_link; }

TAForm_GetTicks::TAForm_GetTicks(TSongTimeLink* link) : TSeqDialog("049", "Get Time", 1063), Link_(link) {
  setObjectName("AForm_GetTicks");
  auto* v = new QVBoxLayout(this);
  if (Link_) {
    teTime = new TQuickTimeEdit(this);
    teTime->setObjectName("teTime");
    teTime->SetTimeEditType(tetNormal);
    teTime->setMinimumSize(180, 24);
    teTime->SetSequencer(Link_);
    v->addWidget(teTime);
  } else {
    auto* grid = new QGridLayout();
    aeTicks = MakeValueEdit(this, "aeTicks", aekInteger);
    aeTicks->SetMinValue(0);
    AddLabelledRow(grid, "Ticks", aeTicks);
    v->addLayout(grid);
  }
  AddButtonRow(v);
}

TAForm_GetTicks::~TAForm_GetTicks() {
  // The time edit is a child widget, destroyed only later by the base class, so it lets go of the
  // link here first.
  if (teTime) teTime->SetSequencer(nullptr);
}

void TAForm_GetTicks::Load(int64_t ticks) {
  // Ticks travel as 64 bits but the editors take 32, so -5 becomes 0 and 3000000000 becomes
  // 2147483647.
  const int32_t t = static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, INT32_MAX));
  if (teTime) {
    TTimePosition rec;
    Link_->TicksToBarBeatTick(t, rec);
    teTime->SetPosition(rec);
  } else {
    aeTicks->SetValue(t);
  }
}

int64_t TAForm_GetTicks::Ticks() const { return teTime ? teTime->GetTicks() : aeTicks->IntValue(); }

bool ExecGetTicksDialog(TSongTimeLink* link, int64_t& ticks) {
  // A factory is passed because the constructor needs the link to choose its editor; this link is
  // the caller's, not the one kept in g_link.
  return RunDialogLauncher(
      AForm_GetTicks, [link] { return new TAForm_GetTicks(link); }, [&](TAForm_GetTicks& d) { d.Load(ticks); },
      [&](TAForm_GetTicks& d) { ticks = d.Ticks(); });
}
