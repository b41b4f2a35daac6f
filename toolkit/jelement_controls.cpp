/*
 * Reads and sets element values by table index; a missing context or an index outside the
 * registered elements reads as 0 and makes a set do nothing.
 */
#include "toolkit/jelement_controls.h"

#include "toolkit/jelement.h"

JElement* JElementControls::At(int element) const {
    if (!context_ || element < 0 || element >= context_->count || element >= kMaxElements)
        return nullptr;
    return context_->elements[element];
}

int32_t JElementControls::GetValue(int element) {
    JElement* control = At(element);
    return control ? control->GetValue() : 0;
}

void JElementControls::SetValue(int element, int32_t value) {
    if (JElement* control = At(element)) control->SetValue(value);
}
