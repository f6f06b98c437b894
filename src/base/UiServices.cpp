/*
 * Routes user interaction through one installed UiServices object and implements the headless one.
 * The free functions at the end forward to Ui(), which falls back to a built-in headless object
 * when none is installed. The headless object logs a call, then answers from the front of a queue
 * or from a default, without waiting for anyone. Its queues and log share Lock_, which is taken
 * afresh for each short step. Answers must therefore be queued before the code that asks for them
 * runs.
 */
#include "base/UiServices.h"
#include "base/UiMessageCount.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {
// Built on first use, so Ui() also works during the static initialisation of other units.
HeadlessUiServices& BuiltInHeadless() {
  static HeadlessUiServices services;
  return services;
}
std::atomic<UiServices*> g_installed{nullptr};
}  // namespace

UiServices& Ui() {
  // Acquire pairs with the release in InstallUiServices: a thread that sees the pointer also sees
  // the object fully built.
  UiServices* s = g_installed.load(std::memory_order_acquire);
  return s ? *s : BuiltInHeadless();
}

void InstallUiServices(UiServices* services) { g_installed.store(services, std::memory_order_release); }

// Takes Lock_ itself, so callers must not hold it: std::mutex isn't recursive. That is why the
// methods below call Record first and lock afterwards for their queues.
void HeadlessUiServices::Record(TCallKind kind, const std::string& text) {
  std::lock_guard<std::mutex> g(Lock_);
  Calls_.push_back({kind, text});
  if (EchoToStderr && (kind == TCallKind::Error || kind == TCallKind::Info))
    std::fprintf(stderr, "%s\n", text.c_str());
}

// False means nothing was queued, which differs from a queued empty text; InputQuery answers the
// two cases differently.
bool HeadlessUiServices::TakeText(std::string& out) {
  std::lock_guard<std::mutex> g(Lock_);
  if (Texts_.empty()) return false;
  out = Texts_.front();
  Texts_.pop_front();
  return true;
}

void HeadlessUiServices::ShowErrorMessage(const std::string& text) { Record(TCallKind::Error, text); }
void HeadlessUiServices::ShowInfoMessage(const std::string& text) { Record(TCallKind::Info, text); }

bool HeadlessUiServices::ConfirmYesNo(const std::string& text) {
  Record(TCallKind::Confirm, text);
  std::lock_guard<std::mutex> g(Lock_);
  if (YesNo_.empty()) return DefaultYesNo;
  bool a = YesNo_.front();
  YesNo_.pop_front();
  return a;
}

TUiAnswer HeadlessUiServices::AskYesNoCancel(const std::string& text) {
  Record(TCallKind::YesNoCancel, text);
  std::lock_guard<std::mutex> g(Lock_);
  if (YesNoCancel_.empty()) return DefaultYesNoCancel;
  TUiAnswer a = YesNoCancel_.front();
  YesNoCancel_.pop_front();
  return a;
}

bool HeadlessUiServices::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  Record(TCallKind::Input, caption + ": " + prompt);
  std::string t;
  // With no text queued, value keeps its default and the answer is OK. A queued "" is a cancel,
  // and a queued "Bass" replaces value.
  if (!TakeText(t)) return true;  // accept the default value
  if (t.empty()) return false;
  value = t;
  return true;
}

bool HeadlessUiServices::OpenFileDialog(const std::string& title, const std::string&, std::string& fileName) {
  Record(TCallKind::OpenFile, title);
  std::string t;
  // Unlike InputQuery, an empty queue cancels here, as there is no default file to accept.
  // fileName is then left as it was. The save and folder dialogs follow the same rule.
  if (!TakeText(t) || t.empty()) return false;
  fileName = t;
  return true;
}

bool HeadlessUiServices::SaveFileDialog(const std::string& title, const std::string&, std::string& fileName) {
  Record(TCallKind::SaveFile, title);
  std::string t;
  if (!TakeText(t) || t.empty()) return false;
  fileName = t;
  return true;
}

bool HeadlessUiServices::ChooseFolder(const std::string& title, std::string& folder) {
  Record(TCallKind::Folder, title);
  std::string t;
  if (!TakeText(t) || t.empty()) return false;
  folder = t;
  return true;
}

void HeadlessUiServices::ShowProgress(int position, const std::string& caption, const std::string& task,
                                      const std::string& status, int) {
  Record(TCallKind::ShowProgress, caption + "|" + task + "|" + status + "|" + std::to_string(position));
  std::lock_guard<std::mutex> g(Lock_);
  ++ProgressDepth_;
}

void HeadlessUiServices::SetProgressText(int position, const std::string& text) {
  Record(TCallKind::SetProgress, std::to_string(position) + "|" + text);
}

void HeadlessUiServices::HideProgress() {
  Record(TCallKind::HideProgress, "");
  std::lock_guard<std::mutex> g(Lock_);
  // An unmatched hide leaves the depth at 0 instead of making it negative, so the next show still
  // counts as 1.
  if (ProgressDepth_ > 0) --ProgressDepth_;
}

bool HeadlessUiServices::ProgressCancelled() { return Cancelled; }

bool HeadlessUiServices::OpenUrl(const std::string& url) {
  Record(TCallKind::Url, url);
  return true;
}

std::string HeadlessUiServices::SelectFoundFile(const std::vector<std::string>& hits) {
  std::string joined;
  for (const auto& h : hits) joined += (joined.empty() ? "" : "|") + h;
  Record(TCallKind::FoundFiles, joined);
  std::string t;
  if (!TakeText(t)) return "";
  return t;
}

std::string DialogTypeName(std::type_index type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the raw
  // type name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

bool HeadlessUiServices::RunDialog(std::type_index type, void* fields) {
  const std::string name = DialogTypeName(type);
  Record(TCallKind::Dialog, name);
  std::function<void(void*)> apply;
  {
    std::lock_guard<std::mutex> g(Lock_);
    // Counted before the queue is looked at, so a cancelled or mismatched dialog still shows up in
    // AskedCount.
    Asked_.push_back(type);
    if (TypedDialogs_.empty()) return false;
    TDialogAnswer answer = std::move(TypedDialogs_.front());
    // Removed before the type check, so a mismatched answer is used up even though the call
    // throws.
    TypedDialogs_.pop_front();
    if (answer.Type != type)
      throw std::logic_error("the dialog " + name + " was asked, but the answer queued is for " +
                             DialogTypeName(answer.Type));
    // Moved out so that it can run after the lock is released. An edit that queues another answer
    // or calls these services would otherwise block on Lock_.
    apply = std::move(answer.Apply);
  }
  // An empty function is a queued Cancel; fields stay untouched.
  if (!apply) return false;
  apply(fields);
  return true;
}

void HeadlessUiServices::QueueDialogAnswer(std::type_index type, std::function<void(void*)> apply) {
  std::lock_guard<std::mutex> g(Lock_);
  TypedDialogs_.push_back({type, std::move(apply)});
}

size_t HeadlessUiServices::AskedCount(std::type_index type) const {
  std::lock_guard<std::mutex> g(Lock_);
  size_t n = 0;
  for (const std::type_index& t : Asked_) n += t == type;
  return n;
}

void HeadlessUiServices::QueueYesNo(bool answer) {
  std::lock_guard<std::mutex> g(Lock_);
  YesNo_.push_back(answer);
}
void HeadlessUiServices::QueueYesNoCancel(TUiAnswer answer) {
  std::lock_guard<std::mutex> g(Lock_);
  YesNoCancel_.push_back(answer);
}
void HeadlessUiServices::QueueText(const std::string& text) {
  std::lock_guard<std::mutex> g(Lock_);
  Texts_.push_back(text);
}

std::vector<HeadlessUiServices::TCall> HeadlessUiServices::Calls() const {
  std::lock_guard<std::mutex> g(Lock_);
  return Calls_;
}

std::vector<std::string> HeadlessUiServices::Texts(TCallKind kind) const {
  std::lock_guard<std::mutex> g(Lock_);
  std::vector<std::string> out;
  for (const auto& c : Calls_)
    if (c.Kind == kind) out.push_back(c.Text);
  return out;
}

size_t HeadlessUiServices::Count(TCallKind kind) const { return Texts(kind).size(); }

// Empties the log and the queues and resets Cancelled, but keeps DefaultYesNo, DefaultYesNoCancel
// and EchoToStderr as the host set them.
void HeadlessUiServices::Clear() {
  std::lock_guard<std::mutex> g(Lock_);
  Calls_.clear();
  YesNo_.clear();
  YesNoCancel_.clear();
  Texts_.clear();
  TypedDialogs_.clear();
  Asked_.clear();
  ProgressDepth_ = 0;
  Cancelled = false;
}

// Ui() is asked before the new object is installed. If nothing was installed, Previous_ is the
// built-in object's address rather than null, and putting that back has the same effect. Scopes
// must end in reverse order of their start, as they do for locals.
ScopedHeadlessUi::ScopedHeadlessUi() : Previous_(&Ui()) { InstallUiServices(&Ui_); }
ScopedHeadlessUi::~ScopedHeadlessUi() { InstallUiServices(Previous_); }

namespace {
uint64_t g_errorsShown = 0;
}
void ShowErrorMessage(const std::string& text) {
  // Only errors shown through this function count; a direct Ui().ShowErrorMessage does not. A
  // caller compares the count before and after a step: 4 and then 5 means the step has already
  // spoken.
  ++g_errorsShown;
  Ui().ShowErrorMessage(text);
}
uint64_t ErrorMessagesShown() { return g_errorsShown; }
void ShowInfoMessage(const std::string& text) { Ui().ShowInfoMessage(text); }
bool ConfirmYesNo(const std::string& text) { return Ui().ConfirmYesNo(text); }
void ShowProgress(int position, const std::string& caption, const std::string& task, const std::string& status,
                  int refreshIntervalMs) {
  Ui().ShowProgress(position, caption, task, status, refreshIntervalMs);
}
void SetProgressText(int position, const std::string& text) { Ui().SetProgressText(position, text); }
void HideProgress() { Ui().HideProgress(); }
bool ProgressCancelled() { return Ui().ProgressCancelled(); }
