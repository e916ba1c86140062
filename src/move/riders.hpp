#pragma once
// A rider's offset in its mount's frame, turned into the arena frame.
#include "fixed/vec2.hpp"

namespace kobrant {

// The offset's +y axis goes onto the facing (a direction of length 256), its +x axis onto the
// facing turned a quarter clockwise; each division truncates toward zero.
Vec2 offset_in_mount_frame(Vec2 offset, Vec2 facing);

}  // namespace kobrant
