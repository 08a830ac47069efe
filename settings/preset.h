// A named parameter set, and a named assignment of one.
#pragma once

#include <string>

#include "engine/param_set.h"

struct Preset {
    std::string name;
    ParamSet values;
};

struct PresetReference {
    std::string name;
    const Preset* target;  // an entry of the store's preset list
};
