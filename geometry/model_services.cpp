/*
 * Hands the molecule model its InChI binding through a single installer call.
 */
#include "geometry/model_services.h"

#include "geometry/inchi_binding.h"

namespace geometry {

void installModelServices() { installInChIBinding(); }

}  // namespace geometry
