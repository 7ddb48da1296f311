#pragma once

namespace quorvik {

// Window sizes and positions are given in twips: 15 to a pixel.
constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}

} // namespace quorvik
