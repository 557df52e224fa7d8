// What a top-level window needs before it is shown for the first time.
#pragma once

class wxTopLevelWindow;

// Under a window manager the toolkit holds back the first show of a window until the window manager
// has told the size of its frame, and meanwhile realises the window two pixels wide: a tool bar laid
// out in that width fills standard error with complaints, and the position the window was given never
// reaches the window manager. Giving the window its own size first lets both go right. The window is
// laid out, the pages of its books too. Does nothing for a window already realised.
void PrepareFirstShow(wxTopLevelWindow* window);
