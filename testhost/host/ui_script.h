// The dialect of the ui-script language (testhost/ui/ui_script.h) that
// torquel-host speaks to a filter's dialogs: the shared verbs, and the
// mouse, window and dialog checks of its own. `expect-value` takes the
// dialog's parameter names ("Line Width", case and blanks ignored).
#pragma once

#include "testhost/ui/ui_script.h"

const UiDialect& HostDialect();
