#pragma once
// The main window's side of a logic- or protocol-analyzer page's ribbon.

class VirtualSubWindow;
class WYNMainWindow;

// When the page is a logic- or protocol-analyzer page: its ribbon's file, page, option,
// help and language buttons reach the window's actions, its open-file menu
// lists the window's recent files, and the window knows while it captures.
void linkLaPageRibbon(WYNMainWindow *win, VirtualSubWindow *page);

// The device list dialog behind the Connect button of every logic-analyzer page.
void installLaDeviceDialog();
