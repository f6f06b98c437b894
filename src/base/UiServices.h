#pragma once
// The one door through which model code talks to the user: message boxes,
// questions, input queries, the progress window and file dialogs.
// The Qt program installs a windowed implementation; tests and zarvo-batch
// install HeadlessUiServices, which records every call and answers from presets.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

enum class TUiAnswer { Yes, No, Cancel };

// A typed model dialog's fields are a plain struct declared beside the command
// that asks for it; the windowed program knows the dialog by that type. Its
// readable name ("TFreezeTracksFields"), for logs and failures.
std::string DialogTypeName(std::type_index type);

// Threads: every method is for the GUI thread (the windowed implementation
// opens widgets); never call one from the audio, timer or MIDI threads. The
// headless implementation may be called from any thread and answers at once.
// "Blocks" below means: waits until the user answers (a modal window).
class UiServices {
 public:
  virtual ~UiServices() = default;

  // Modal message boxes: block until closed.
  virtual void ShowErrorMessage(const std::string& text) = 0;
  virtual void ShowInfoMessage(const std::string& text) = 0;
  // Blocks; true for Yes.
  virtual bool ConfirmYesNo(const std::string& text) = 0;
  // Yes / No / Cancel question (save prompts and the like). Blocks.
  virtual TUiAnswer AskYesNoCancel(const std::string& text) = 0;
  // Blocks. Returns false when cancelled; value holds the default on entry.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // Block; false when cancelled. filter uses the "Name (*.ext *.ext2)" form, ";;"-separated.
  virtual bool OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) = 0;
  virtual bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) = 0;
  virtual bool ChooseFolder(const std::string& title, std::string& folder) = 0;

  // The progress window (nested shows stack): these do not block, they let pending events
  // run; position in per cent (0-100), refresh interval in ms.
  virtual void ShowProgress(int position, const std::string& caption, const std::string& task,
                            const std::string& status, int refreshIntervalMs) = 0;
  virtual void SetProgressText(int position, const std::string& text) = 0;
  virtual void HideProgress() = 0;
  // True once the user pressed the progress window's cancel button. Does not block.
  virtual bool ProgressCancelled() = 0;
  // Lets the host handle pending events during long operations. Does not block.
  virtual void ProcessMessages() {}
  // The found-files dialog: the user picks one of several hits; "" when cancelled. Blocks.
  virtual std::string SelectFoundFile(const std::vector<std::string>& hits) { (void)hits; return ""; }
  // The hourglass cursor around searches. Does not block.
  virtual void SetBusyCursor(bool busy) { (void)busy; }
  // The shared progress window: made once at start-up, freed at shut-down.
  virtual void CreateProgressWindow() {}
  virtual void FreeProgressWindow() {}
  // Opens a web or mail link in the desktop's handler; false when it could not. Does not wait for it.
  virtual bool OpenUrl(const std::string& url) { (void)url; return false; }
  // The typed model dialog of the fields' struct: blocks; true on OK with the
  // fields as the user left them, false on Cancel (fields unchanged).
  template <class TFields>
  bool Ask(TFields& fields) {
    static_assert(std::is_copy_assignable_v<TFields>, "a dialog's fields are a plain struct");
    return RunDialog(typeid(TFields), &fields);
  }
  // What Ask runs: fields points at an object of the type. Services that show no
  // dialogs (the fuzzers' quiet ones) answer Cancel.
  virtual bool RunDialog(std::type_index type, void* fields) {
    (void)type, (void)fields;
    return false;
  }
};

// The installed services; a HeadlessUiServices until a host installs its own. Any thread.
UiServices& Ui();
// Installs services (not owned); nullptr restores the built-in headless one. Any thread,
// but install before other threads may call Ui() and keep the object alive while installed.
void InstallUiServices(UiServices* services);

// Records every call and answers from preset queues, else from the defaults.
class HeadlessUiServices : public UiServices {
 public:
  enum class TCallKind { Error, Info, Confirm, YesNoCancel, Input, OpenFile, SaveFile, Folder,
                         ShowProgress, SetProgress, HideProgress, FoundFiles, Url, Dialog };
  struct TCall {
    TCallKind Kind;
    std::string Text;
  };

  void ShowErrorMessage(const std::string& text) override;
  void ShowInfoMessage(const std::string& text) override;
  bool ConfirmYesNo(const std::string& text) override;
  TUiAnswer AskYesNoCancel(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override;
  bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override;
  bool ChooseFolder(const std::string& title, std::string& folder) override;
  void ShowProgress(int position, const std::string& caption, const std::string& task,
                    const std::string& status, int refreshIntervalMs) override;
  void SetProgressText(int position, const std::string& text) override;
  void HideProgress() override;
  bool ProgressCancelled() override;
  // Records the hits joined by "|"; answers from the text queue ("" cancels; none queued cancels).
  std::string SelectFoundFile(const std::vector<std::string>& hits) override;
  bool OpenUrl(const std::string& url) override;
  // Records the dialog's type name (Texts(Dialog)) and answers from the front
  // queued answer; none queued is a Cancel. A queued answer of another dialog
  // throws std::logic_error naming both: the test queued the wrong dialog.
  bool RunDialog(std::type_index type, void* fields) override;

  // The user's answer to the next typed dialog: OK with these fields.
  template <class TFields>
  void QueueDialog(const TFields& answer) {
    QueueDialogAnswer(typeid(TFields), [answer](void* f) { *static_cast<TFields*>(f) = answer; });
  }
  // OK after edit, made on the fields as the command filled them (what the user changed).
  template <class TFields>
  void QueueDialogEdit(std::type_identity_t<std::function<void(TFields&)>> edit) {
    QueueDialogAnswer(typeid(TFields), [edit](void* f) { edit(*static_cast<TFields*>(f)); });
  }
  template <class TFields>
  void QueueDialogCancel() {
    QueueDialogAnswer(typeid(TFields), nullptr);
  }
  // How often the typed dialog of the struct was asked.
  template <class TFields>
  size_t Asked() const {
    return AskedCount(typeid(TFields));
  }

  // Presets: each call of the matching kind takes the front answer.
  void QueueYesNo(bool answer);
  void QueueYesNoCancel(TUiAnswer answer);
  void QueueText(const std::string& text);  // input queries and file dialogs; "" cancels
  bool DefaultYesNo = false;
  TUiAnswer DefaultYesNoCancel = TUiAnswer::No;
  bool Cancelled = false;
  // Prints errors and information to stderr as they come (zarvo-batch).
  bool EchoToStderr = false;

  std::vector<TCall> Calls() const;
  std::vector<std::string> Texts(TCallKind kind) const;
  size_t Count(TCallKind kind) const;
  void Clear();

 private:
  void Record(TCallKind kind, const std::string& text);
  bool TakeText(std::string& out);
  // apply null: a Cancel.
  void QueueDialogAnswer(std::type_index type, std::function<void(void*)> apply);
  size_t AskedCount(std::type_index type) const;
  struct TDialogAnswer {
    std::type_index Type;
    std::function<void(void*)> Apply;
  };

  mutable std::mutex Lock_;
  std::vector<TCall> Calls_;
  std::deque<bool> YesNo_;
  std::deque<TUiAnswer> YesNoCancel_;
  std::deque<std::string> Texts_;
  std::deque<TDialogAnswer> TypedDialogs_;
  std::vector<std::type_index> Asked_;
  int ProgressDepth_ = 0;
};

// Installs a fresh HeadlessUiServices for a scope and restores the previous services after.
class ScopedHeadlessUi {
 public:
  ScopedHeadlessUi();
  ~ScopedHeadlessUi();
  ScopedHeadlessUi(const ScopedHeadlessUi&) = delete;
  ScopedHeadlessUi& operator=(const ScopedHeadlessUi&) = delete;
  HeadlessUiServices& operator*() { return Ui_; }
  HeadlessUiServices* operator->() { return &Ui_; }

 private:
  HeadlessUiServices Ui_;
  UiServices* Previous_;
};

// The program's message-box and progress routines; they go through Ui().
void ShowErrorMessage(const std::string& text);
void ShowInfoMessage(const std::string& text);
bool ConfirmYesNo(const std::string& text);
void ShowProgress(int position, const std::string& caption, const std::string& task,
                  const std::string& status, int refreshIntervalMs);
void SetProgressText(int position, const std::string& text);
void HideProgress();
bool ProgressCancelled();
