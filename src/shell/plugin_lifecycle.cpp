// The host's life-cycle callbacks of the plug-in. Start-up and shutdown of the shell's services
// hang off these three.
#include "shell/plugin_main.h"

ASBool PluginImportReplaceAndRegister() {
    return true;
}

ASBool PluginInit() {
    return true;
}

ASBool PluginUnload() {
    return true;
}
