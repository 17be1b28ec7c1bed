/*
 * Holds the conversion target behind a mutex as a shared constant block, so a reader's block
 * outlives a change.
 */
#include "picture/colour_target.h"

#include <mutex>

namespace vizorel {

namespace {

std::mutex targetMutex;
std::shared_ptr<const ProfileBytes> target = std::make_shared<const ProfileBytes>();

}  // namespace

void setScreenProfile(ProfileBytes bytes)
{
    auto next = std::make_shared<const ProfileBytes>(std::move(bytes));
    const std::lock_guard lock(targetMutex);
    // Equal bytes keep the old pointer, because colourTransformFor() matches kept transforms by
    // pointer.
    if (*next != *target)
        target = std::move(next);
}

std::shared_ptr<const ProfileBytes> screenProfile()
{
    const std::lock_guard lock(targetMutex);
    return target;
}

}  // namespace vizorel
