/*
 * Holds the registered prompts in one atomic pointer, so any thread may swap or read them without
 * a lock.
 */
#include "engine/RestorePrompts.h"

#include <atomic>

namespace {

std::atomic<RestorePrompts*> registered{nullptr};

}  // namespace

RestorePrompts* RestorePrompts::Register(RestorePrompts* prompts)
{
    return registered.exchange(prompts);
}

RestorePrompts* RestorePrompts::Current()
{
    return registered.load();
}
