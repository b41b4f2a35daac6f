// For tests: the plug-in module's resource description, compiled for one
// architecture. The test target defines TORQUEL_HOST_RESOURCES_DESCRIPTION,
// the description's path.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generators/pipl/resource_description.h"

inline std::vector<CompiledResource> CompiledHostResources(ModuleArch arch) {
    std::ifstream in(TORQUEL_HOST_RESOURCES_DESCRIPTION, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<CompiledResource> resources;
    std::string error;
    EXPECT_TRUE(CompileResourceDescription(text.str(), arch, resources, error)) << error;
    return resources;
}
