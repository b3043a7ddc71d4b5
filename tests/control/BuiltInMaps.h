#pragma once

#include "control/ControllerMap.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace corandel::builtin
{

// A built-in map parsed from its embedded resource.
inline ControllerMap builtIn (const char* resource)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resource, size);
    ControllerMap map;
    juce::String error;
    EXPECT_TRUE (data != nullptr && ControllerMap::parseText (juce::String::fromUTF8 (data, size), map, error)) << resource << error;
    return map;
}

// The first input binding a message of that key reaches; null when none.
inline const Binding* bound (const ControllerMap& map, int type, int channel, int number)
{
    auto found = map.index.find (ControllerMap::dispatchKey (type, channel, number));
    return found == map.index.end() || found->second.empty() ? nullptr : &map.bindings[(size_t) found->second.front()];
}

} // namespace corandel::builtin
