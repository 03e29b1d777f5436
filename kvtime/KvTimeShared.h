// The module-wide shared instances of the time service. One converter and one settings object
// serve every holder: the first holder creates the instance through its class factory, later
// holders add a reference, each holder gives its reference back once, and the instance is
// forgotten when the last holder has given it back. The holder counts are atomic; everything
// else runs on the user-interface thread.
#pragma once

#include "kvtime/IKvTimeConverter.h"
#include "kvtime/IKvTimeSettings.h"

class KvTimeShared {
public:
    // The shared instance with one reference added for the caller, or null when it cannot be
    // created: a message box "KvTime control not registered" is shown and the count stays.
    static IKvTimeConverter* AcquireConverter();
    static IKvTimeSettings* AcquireSettings();

    // Gives back a reference taken by Acquire and sets the pointer to null; nothing for null.
    static void ReleaseConverter(IKvTimeConverter*& converter);
    static void ReleaseSettings(IKvTimeSettings*& settings);

    // Current numbers of holders.
    static long ConverterHolders();
    static long SettingsHolders();
};
