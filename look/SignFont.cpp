#include "look/SignFont.h"

#include "look/Fonts.h"

namespace corandel::look
{
namespace
{
    // Cap height of the sign face as a share of its font height.
    constexpr float kSignCapRatio = 0.693f;
} // namespace

juce::Font signFont (float size)
{
    const float height = size / kSignCapRatio;

    if (signFace() == nullptr)
        return juce::Font (height, juce::Font::plain);

    return juce::Font (signFace()).withHeight (height);
}
} // namespace corandel::look
