/*
 * Keeps an editable box of preset names in step with the records of one preset folder. The box is
 * sorted and may be filtered by operation code, so a box index is not a record index and records
 * are found by name through Find. Refill emits the box's change signals unless the caller blocks
 * them.
 */
#include "dialogs/gui/PresetBar.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

#include "base/DataFolderTree.h"

namespace {

std::string g_root;

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

}  // namespace

std::string SeqPresetFolder(const TPresetKind& kind) {
  std::string root = g_root.empty() ? DataFolders().DataRoot : g_root;
  if (!root.empty() && root.back() != '/') root += '/';
  return root + kind.Folder;
}

void SetSeqPresetRoot(const std::string& root) { g_root = root; }

// The folder is fixed here, so SetSeqPresetRoot affects only bars built after it. NoInsert keeps
// Enter from adding typed text as an item without a record.
TPresetBar::TPresetBar(const TPresetKind& kind, QComboBox* box) : File(kind, SeqPresetFolder(kind)), Box(box) {
  Box->setEditable(true);
  Box->setInsertPolicy(QComboBox::NoInsert);
}

void TPresetBar::Reload() {
  File.Clear();
  File.LoadFolder();
  Refill();
}

void TPresetBar::Refill() {
  QStringList names;
  for (size_t i = 0; i < File.Records.size(); ++i)
    if (OpCode < 0 || File.OpCode(i) == OpCode) names << QString::fromStdString(File.Name(i));
  names.sort(Qt::CaseInsensitive);
  Box->clear();
  Box->addItems(names);
  // Adding items to an empty box selects the first one, so the selection is undone.
  Box->setCurrentIndex(-1);
  Box->setEditText(QString());
}

std::string TPresetBar::Text() const { return Trim(Box->currentText().toStdString()); }

int TPresetBar::Find(const std::string& name) const {
  const QString n = QString::fromStdString(name);
  for (size_t i = 0; i < File.Records.size(); ++i) {
    if (OpCode >= 0 && File.OpCode(i) != OpCode) continue;
    if (QString::fromStdString(File.Name(i)).compare(n, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

int TPresetBar::RecordForSave(bool& added) {
  added = false;
  const std::string name = Text();
  if (name.empty()) return -1;
  int i = Find(name);
  if (i < 0) {
    // The new record has no name yet; the caller's edit has to write it.
    File.Records.emplace_back(File.Kind().RecordSize, 0);
    i = static_cast<int>(File.Records.size()) - 1;
    added = true;
  }
  return i;
}

bool TPresetBar::DeleteNamed() {
  const std::string name = Text();
  if (name.empty()) return false;
  // Read before Refill resets it to -1.
  const int selected = Box->currentIndex();
  if (!File.DeletePreset(name, OpCode)) return false;
  {
    QSignalBlocker quiet(Box);
    Refill();
  }
  if (Box->count() == 0) return true;
  const int next = selected > 0 ? selected - 1 : 0;
  // Outside the blocker, so the change signal loads the new selection. Deleting index 3 selects 2;
  // deleting index 0, or a typed name with index -1, selects 0.
  Box->setCurrentIndex(std::min(next, Box->count() - 1));
  return true;
}

void TPresetBar::RefillKeepingText() {
  const QString text = Box->currentText();
  QSignalBlocker quiet(Box);
  Refill();
  Box->setEditText(text);
}
