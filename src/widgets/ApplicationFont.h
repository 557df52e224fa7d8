// The user's "Application font" for dialogs and sheets.
#pragma once

class wxWindow;

// Gives the window the font that "Application font" describes (a native font description such as
// "Sans Bold 11"). False when the setting is empty or unusable, or there is no configuration.
bool ApplyApplicationFont(wxWindow* window);
