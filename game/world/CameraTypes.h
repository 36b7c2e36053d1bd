// The one registration of the camera helpers' scene-facing types.
#pragma once

/// Registers the orbit camera, the mirroring camera and the wall clip with the type table.
void RegisterCameraTypes();
