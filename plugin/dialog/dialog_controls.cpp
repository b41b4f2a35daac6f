/*
 * Reads and writes dialog controls by index through one bounds check, At, whose null result turns
 * a bad index into 0 or into no action.
 */
#include "plugin/dialog/dialog_controls.h"

#include "toolkit/jelement.h"

JElement* DialogControls::At(int element) const {
    // The table's fixed size is checked besides its count.
    if (!context_ || element < 0 || element >= context_->count || element >= kMaxElements)
        return nullptr;
    return context_->elements[element];
}

int32_t DialogControls::GetValue(int element) {
    JElement* control = At(element);
    return control ? control->GetValue() : 0;
}

void DialogControls::SetValue(int element, int32_t value) {
    if (JElement* control = At(element)) control->SetValue(value);
}
