#pragma once
// Help: the table of topic names by context number, the application's help
// handler, and the help component that owns the viewer. Pages are local HTML
// files: data root + "help/html/<Topic>.htm" (any letter case); "Contents" is
// the table of contents. A page missing there comes from the pages the program
// ships (source tree, installed data folder); a topic with no page anywhere
// opens the contents. The viewer window itself is the GUI's (installed as a
// factory); headless runs have none and a request only checks the page.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Topic table: pairs in registration order; lookup takes the first match.
void RegisterHelpTopic(const std::string& name, int32_t context);
// The program's 448 topics (start-up step).
void RegisterHelpTopics();
void ClearHelpTopics();
size_t HelpTopicCount();
// The topic registered for the context, or "" when none is.
std::string FindHelpTopic(int32_t context);

// What a help request (command, data) asks for: nothing (not a help command
// this handler takes), the table of contents, or one topic.
struct THelpRequest {
  bool Handled = false;
  std::string Topic;  // "Contents" for the table of contents
};
THelpRequest ResolveHelpRequest(int command, int data);

// The folders of the shipped pages, in search order, each ending in "/":
// beside the program (../share/zarvo/help/html), the install prefix's, the
// source tree's. Tests replace them.
std::vector<std::string> ShippedHelpFolders();
void SetShippedHelpFolders(std::vector<std::string> folders);
void ResetShippedHelpFolders();

// Where the page of a topic should be in the program folder, and where it is
// (any letter case of folders and file; the program folder first, then the
// shipped pages); FindHelpPage answers "" when it is nowhere.
std::string HelpPageFileName(const std::string& dataRoot, const std::string& topic);
std::string FindHelpPage(const std::string& dataRoot, const std::string& topic);
// The box shown when neither the page nor the contents exists, naming the page.
std::string MissingHelpPageText(const std::string& dataRoot, const std::string& topic);

// The window that shows pages; made at the first request that has a page.
class THelpViewer {
 public:
  virtual ~THelpViewer() = default;
  virtual void ShowPage(const std::string& fileName, const std::string& topic) = 0;
};
void SetHelpViewerFactory(std::function<std::unique_ptr<THelpViewer>()> factory);
// The viewer while it exists (null before the first page and after the release).
THelpViewer* HelpViewer();

// The help component: counted; the first acquire creates it, the last release
// frees it with its viewer. Requests while it does not exist answer false.
void AcquireHelpComponent();
void ReleaseHelpComponent();
int HelpComponentUseCount();
// The application's help handler. True when the request was a help command
// (a missing page then shows its box through the UI services).
bool ApplicationHelp(int command, int data);
// Help for a window's help context (command 1).
bool ShowHelpContext(int context);
