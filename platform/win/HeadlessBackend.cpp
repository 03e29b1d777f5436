/*
 * Appends injected steps straight to the window system's input queue.
 */
#include "platform/win/HeadlessBackend.h"

#include "platform/win/WindowSystem.h"

void HeadlessBackend::Inject(const RawInput& input) {
    WindowSystem::Get().input.push_back(input);
}
