#include "testhost/host/ui_script.h"

#include "settings/parameters.h"

namespace {

int32_t ParameterByName(const char* name) { return FindParameter(name); }

}  // namespace

const UiDialect& HostDialect() {
    static const UiDialect dialect = [] {
        UiDialect d;
        d.verbs = SharedUiVerbs();
        for (UiVerb own : {UiVerb::WaitRender, UiVerb::WaitAnalysis, UiVerb::WaitRefined, UiVerb::Move, UiVerb::Press, UiVerb::Release, UiVerb::DoubleClick,
                           UiVerb::Drag, UiVerb::SideButton, UiVerb::Window, UiVerb::ExpectField,
                           UiVerb::ExpectValue, UiVerb::ExpectCaption, UiVerb::ExpectClient,
                           UiVerb::ExpectCentred, UiVerb::ExpectHint})
            d.verbs.push_back(own);
        d.findParameter = ParameterByName;
        return d;
    }();
    return dialect;
}
