#include "plugin/host/module_state.h"

void* ModuleInstance = nullptr;
int32_t ShowDialogRequest = 0;
int32_t ProcessedPlanes = 3;
int32_t ProcessedDepth = 8;
int16_t RunResult = 0;
RenderContext& ModuleEngine = *new RenderContext;
