/*
 * Every edit works on its own copy of the list and returns it. addKey and replaceKey both insert
 * through place, and moveKey is replaceKey with only the time altered. Of these, only addKey sorts
 * first, by way of setKeys; place's binary search needs ascending times, so replaceKey and moveKey
 * rely on a list that is already in order.
 */
#include "core/models/template_editor/keyframes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorel {

int keyTime(double ms)
{
    // NaN fails the comparison and becomes 0, as negative infinity does. The clamp has to precede
    // the int conversion, which is undefined for values out of range.
    if (!std::isfinite(ms))
        return ms > 0 ? motion_limits::maxKeyMs : 0;
    return int(std::clamp(std::round(ms), 0.0, double(motion_limits::maxKeyMs)));
}

std::vector<MotionKey> setKeys(std::vector<MotionKey> keys)
{
    for (MotionKey& key : keys)
        key.atMs = keyTime(key.atMs);
    std::stable_sort(keys.begin(), keys.end(), [](const MotionKey& a, const MotionKey& b) { return a.atMs < b.atMs; });
    return keys;
}

namespace {

// Inserts after the keys whose time is not later, so a key arriving at a shared time comes last among them.
int place(std::vector<MotionKey>& keys, const MotionKey& key)
{
    const auto at = std::upper_bound(keys.begin(), keys.end(), key.atMs,
                                     [](int t, const MotionKey& k) { return t < k.atMs; });
    // Taken before the insertion, which may reallocate and invalidate the iterator.
    const auto index = int(at - keys.begin());
    keys.insert(at, key);
    return index;
}

} // namespace

KeyEdit addKey(std::vector<MotionKey> keys, MotionKey key)
{
    key.atMs = keyTime(key.atMs);
    keys = setKeys(std::move(keys));
    std::erase_if(keys, [&](const MotionKey& k) { return k.atMs == key.atMs; });
    const int index = place(keys, key);
    return {std::move(keys), index};
}

KeyEdit replaceKey(std::vector<MotionKey> keys, int index, MotionKey key)
{
    if (index < 0 || index >= int(keys.size()))
        return {std::move(keys), -1};
    key.atMs = keyTime(key.atMs);
    if (key.atMs == keys[std::size_t(index)].atMs) {
        keys[std::size_t(index)] = key;
        return {std::move(keys), index};
    }
    // Erasing first makes the new index count without the old key: with times 0, 100, 200, moving
    // index 0 to 100 gives index 1.
    keys.erase(keys.begin() + index);
    const int placed = place(keys, key);
    return {std::move(keys), placed};
}

KeyEdit moveKey(std::vector<MotionKey> keys, int index, double atMs)
{
    if (index < 0 || index >= int(keys.size()))
        return {std::move(keys), -1};
    MotionKey key = keys[std::size_t(index)];
    key.atMs = keyTime(atMs);
    return replaceKey(std::move(keys), index, key);
}

std::vector<MotionKey> removeKey(std::vector<MotionKey> keys, int index)
{
    if (index >= 0 && index < int(keys.size()))
        keys.erase(keys.begin() + index);
    return keys;
}

MotionKey keyAt(const std::vector<MotionKey>& keys, bool loop, double atMs)
{
    const int t = keyTime(atMs);
    const MotionPose pose = keyPose(keys, loop, t);
    MotionKey key;
    key.atMs = t;
    key.dx = pose.dx;
    key.dy = pose.dy;
    key.scale = pose.scale;
    // The pose holds radians, the key degrees.
    key.rotation = pose.rotation * 180 / std::numbers::pi;
    key.opacity = pose.opacity;
    key.ease = MotionEase::easeInOut;
    return key;
}

} // namespace sorel
