/*
 * Keeps the tour request in one process-wide provider, whose notifier starts at false: no tour
 * asked for.
 */
#include "app/app/tour_request.h"

namespace sorel::app {

const Provider<StateNotifier<bool>>& tourRequestProvider()
{
    static const Provider<StateNotifier<bool>> provider(QStringLiteral("tourRequest"),
                                                        [](Ref&) { return std::make_shared<StateNotifier<bool>>(false); });
    return provider;
}

} // namespace sorel::app
