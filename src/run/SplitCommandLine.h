#pragma once
// Splitting a viewer's command line belongs to the launcher that starts the program it names; the
// run's callers keep this name for it.
#include "platform/Launcher.h"
