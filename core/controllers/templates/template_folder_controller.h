// The folder the template list shows, one per mode (templates, announcements): none for every template, "" for
// those outside any folder, else a folder's name. It lives with the profile's providers, so it survives leaving
// and reopening the editor and starts again at none with another profile; nothing stores it.
#pragma once

#include "core/app/state_notifier.h"

#include <QString>

#include <optional>

namespace sorel {

class TemplateFolderController : public StateNotifier<std::optional<QString>> {
public:
    using StateNotifier::StateNotifier;
};

} // namespace sorel
