// Registration of the camera helpers.
#include "world/CameraTypes.h"

#include "engine/reflect_codec.h"
#include "world/MouseOrbitImproved.h"

void RegisterCameraTypes() { eng::RegisterType<MouseOrbitImproved>(); }
