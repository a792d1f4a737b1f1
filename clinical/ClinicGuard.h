#pragma once
// Runs a window's event handler and shows what it throws as the error box of the event.
#include "platform/ui/DialogService.h"

#include <exception>

template <class F>
void Guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
