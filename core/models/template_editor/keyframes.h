// Editing an element's keyframe list: every edit keeps the keys in ascending time and answers where the edited
// key went, so a caller that goes on editing the same key (a card, a drag on the timeline) follows it by that
// index rather than by the one it had before the list was sorted again. Keys sharing a time keep the order in
// which they arrived there. Pure functions on values.
#pragma once

#include "core/models/templates/motion.h"

#include <vector>

namespace sorel {

// The bounds of the motion controls, shared by the motion tab and the timeline's drags.
namespace motion_limits {
inline constexpr int minDurationMs = 100;
inline constexpr int maxDurationMs = 5000;
inline constexpr int maxDelayMs = 8000;
inline constexpr int minPeriodMs = 300;
inline constexpr int maxPeriodMs = 30000;
inline constexpr int maxLoopDelayMs = 10000;
inline constexpr int maxKeyMs = 600000;
} // namespace motion_limits

// A time in ms rounded to a whole number and clamped to 0 … maxKeyMs.
int keyTime(double ms);

// The list and the index at which the edited key now lies (-1 when nothing was edited).
struct KeyEdit {
    std::vector<MotionKey> keys;
    int index = -1;
};

// The keys in ascending time, each time clamped; equal times keep their order.
std::vector<MotionKey> setKeys(std::vector<MotionKey> keys);
// `key` added at its clamped time, replacing every key already there.
KeyEdit addKey(std::vector<MotionKey> keys, MotionKey key);
// The key at `index` moved to the clamped time `atMs`, after the keys already there; a key that keeps its time
// keeps its place. An index outside the list leaves it unchanged.
KeyEdit moveKey(std::vector<MotionKey> keys, int index, double atMs);
// The key at `index` replaced by `key` (its time clamped), then placed as `moveKey` places it.
KeyEdit replaceKey(std::vector<MotionKey> keys, int index, MotionKey key);
// Without the key at `index`; an index outside the list leaves it unchanged.
std::vector<MotionKey> removeKey(std::vector<MotionKey> keys, int index);
// The key that freezes the pose the keyframes give at `atMs` (clamped), eased in and out.
MotionKey keyAt(const std::vector<MotionKey>& keys, bool loop, double atMs);

} // namespace sorel
