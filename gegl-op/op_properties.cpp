#include "gegl-op/op_properties.h"

#include <cctype>
#include <vector>

namespace {

std::vector<OpProperty> MakeProperties() {
    std::vector<OpProperty> list;
    for (const ParameterInfo& p : kParameters) {
        if (p.index == Preview) continue;
        OpProperty o;
        o.parameter = p.index;
        o.name = GeglPropertyName(p.name);
        o.label = p.label[0] ? p.label : p.name;
        o.description = p.hint;
        o.boolean = p.control == ControlKind::Toggle;
        o.minimum = o.boolean ? 0 : p.minimum;
        o.maximum = o.boolean ? 1 : p.maximum;
        int32_t defaults[kParameterCount];
        DefaultParameters(defaults);
        o.defaultValue = PropertyValueOf(o, defaults[p.index]);
        list.push_back(o);
    }
    return list;
}

}  // namespace

const OpProperty& OpPropertyAt(int i) {
    static const std::vector<OpProperty> properties = MakeProperties();
    return properties.at(size_t(i));
}

std::string GeglPropertyName(const char* parameterName) {
    std::string name;
    for (const char* c = parameterName; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (std::isupper(u) && !name.empty()) name += '-';
        name += static_cast<char>(std::tolower(u));
    }
    return name;
}

int32_t ParameterValueOf(const OpProperty& property, int value) {
    if (property.boolean) return value ? 2 : 0;
    return value;
}

int PropertyValueOf(const OpProperty& property, int32_t parameterValue) {
    if (property.boolean) return parameterValue != 0 ? 1 : 0;
    return int(parameterValue);
}

void RenderValues(const int propertyValues[kOpPropertyCount], int32_t out[kParameterCount]) {
    DefaultParameters(out);
    for (int i = 0; i < kOpPropertyCount; ++i) {
        const OpProperty& p = OpPropertyAt(i);
        out[p.parameter] = ParameterValueOf(p, propertyValues[i]);
    }
}
