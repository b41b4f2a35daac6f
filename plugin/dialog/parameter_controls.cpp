#include "plugin/dialog/parameter_controls.h"

#include "toolkit/jselector.h"
#include "toolkit/jslider.h"

namespace {

// Skin pictures.
constexpr int kThumb = 121;
constexpr int kCheckStrip = 128;
constexpr int kModeStrip = 250;

// Where the value and caption texts go beside a control (packed words).
constexpr uint32_t kValueOffset = 0x806d8007;
constexpr uint32_t kSliderCaptionOffset = 0x800a8014;
constexpr uint32_t kToggleCaptionOffset = 0x80158000;

// The slider styles: plain, and with a mark at the centre.
constexpr int32_t kSliderStyle = 4;
constexpr int32_t kCentreMarkedSliderStyle = 5;

}  // namespace

void AddParameterControls(JContext& context, JElement* controls[kParameterCount]) {
    for (const ParameterInfo& p : kParameters) {
        const RECT& place = kParameterPlaces[p.index];
        if (p.control == ControlKind::Toggle) {
            const int strip = p.index == Mode ? kModeStrip : kCheckStrip;
            controls[p.index] = new JSelector(&context, place, strip, kToggleCaptionOffset, p.label, 0, -3,
                                              p.hint, kToggleId, 0, nullptr);
        } else {
            const int32_t style = p.centreMark ? kCentreMarkedSliderStyle : kSliderStyle;
            controls[p.index] = new JSlider(&context, kThumb, place, style, kValueOffset, p.label,
                                            kSliderCaptionOffset, p.hint, kSliderId);
        }
    }
}
