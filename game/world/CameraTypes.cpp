// Registration of the camera helpers.
#include "world/CameraTypes.h"

#include "engine/reflect_codec.h"
#include "world/CameraInverter.h"
#include "world/MouseOrbitImproved.h"
#include "world/WallClip.h"

void RegisterCameraTypes() {
  eng::RegisterType<MouseOrbitImproved>();
  eng::RegisterType<CameraInverter>();
  eng::RegisterType<WallClip>();
}
