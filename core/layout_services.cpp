/*
 * Holds one process-wide crossing counter, null until one is registered; setting it returns the
 * previous one, for putting back.
 */
#include "core/layout_services.h"

namespace core {

namespace {
CrossingCounter registeredCounter = nullptr;
}

CrossingCounter crossingCounter() { return registeredCounter; }

CrossingCounter setCrossingCounter(CrossingCounter counter) {
    CrossingCounter previous = registeredCounter;
    registeredCounter = counter;
    return previous;
}

}  // namespace core
