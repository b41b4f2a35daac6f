/*
 * Holds the single definitions of the shared render state, with their starting values.
 */
#include "plugin/engine/render_driver.h"

#include "plugin/host/plugin_interface.h"

int32_t InvocationCounter = 0;
JHost* CurrentJHost = nullptr;
int32_t PreviewResetRequest = 1;
int32_t UndoStepFlag = 0;

int16_t RenderEffect(FilterRun& run) {
    (void)run;
    return noErr;
}
