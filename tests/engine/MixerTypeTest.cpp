/*
 * Checks that mixerTypeName names values 0 to 2 and clamps the rest: -1 reads as 0, 7 as 2.
 */
#include "engine/MixerParams.h"

#include <gtest/gtest.h>

TEST (MixerTypeName, NamesClampToTheThreeModels)
{
    EXPECT_STREQ (corandel::mixerTypeName (0), "CLASSIC");
    EXPECT_STREQ (corandel::mixerTypeName (1), "ROTARY");
    EXPECT_STREQ (corandel::mixerTypeName (2), "TUBO");
    EXPECT_STREQ (corandel::mixerTypeName (-1), "CLASSIC");
    EXPECT_STREQ (corandel::mixerTypeName (7), "TUBO");
}
