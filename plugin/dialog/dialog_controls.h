// Lets the settings code read and write the dialog's controls by element
// index without knowing about windows: entry i of the context's table is
// the control of parameter i.
#pragma once

#include "settings/settings_record.h"
#include "toolkit/jcontext.h"

class DialogControls : public ParameterControls {
public:
    explicit DialogControls(JContext* context) : context_(context) {}
    // 0 for an index that names no registered element.
    int32_t GetValue(int element) override;
    // Ignored for an index that names no registered element.
    void SetValue(int element, int32_t value) override;

private:
    JElement* At(int element) const;
    JContext* context_;
};
