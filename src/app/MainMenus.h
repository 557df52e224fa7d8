// The main window's menu bar and tool bar, built from fixed tables of their items: every label, help
// text, kind and image of a command is written down once, in MainMenus.cpp.
#pragma once

class wxMenu;
class wxMenuBar;
class wxToolBar;

// A new menu bar with the six menus "&Actions", "&Edit", "&View", "&Flags", "Fav&orites" and "&Help",
// each filled before it is appended under its title. The bar is not set on any frame; the caller owns
// it until it does. The favorites menu is handed back through favoritesMenu holding only its two fixed
// items; the favorites themselves go behind them later. "C&heck for updates..." starts disabled.
wxMenuBar* BuildMainMenuBar(wxMenu** favoritesMenu);

// Adds the nineteen tools and three separators of the main window to an empty tool bar, then realises
// it. Each tool has its image and no disabled image.
void FillMainToolBar(wxToolBar* toolBar);
