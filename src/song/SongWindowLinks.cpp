/*
 * Keeps the installed window link and arrangement menus in two plain pointers, with a do-nothing
 * object standing in while no menus are installed.
 */
#include "song/SongWindowLinks.h"

namespace {
TSongWindowLink* gWindowLink = nullptr;
TArrangementUi* gArrangementUi = nullptr;
TArrangementUi gNoArrangementUi;
}  // namespace

void SetSongWindowLink(TSongWindowLink* link) { gWindowLink = link; }
TSongWindowLink* SongWindowLink() { return gWindowLink; }
void SetArrangementUi(TArrangementUi* ui) { gArrangementUi = ui; }
TArrangementUi& ArrangementUi() { return gArrangementUi ? *gArrangementUi : gNoArrangementUi; }
