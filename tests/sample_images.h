#pragma once
// Small valid images for covers and illustrations in the tests and the demo site.

#include <string>

namespace qorel::testing {

// A valid grey baseline JPEG of `blocks` x `blocks` 8-pixel blocks.
std::string sample_jpeg(int blocks = 1);
// A valid 1x1 grey PNG.
std::string sample_png();

}  // namespace qorel::testing
